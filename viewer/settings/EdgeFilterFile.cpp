/*
 * Keeps the edge filter's enable flag and threshold in an INI file in "filterConfig" below a base
 * directory. load reads that file, or creates the directory and a default file when there is no
 * file, and reports how the creation went. read only reads and never creates anything. save
 * creates a missing file with the defaults and then overwrites both keys. Paths are rebuilt on
 * every call, so with an empty base a change of working directory between calls moves the file.
 */
#include "EdgeFilterFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kor910::settings {

namespace {

const QString kDirectory = QStringLiteral("filterConfig");
const QString kFile = QStringLiteral("filterConfig.ini");
const QString kEnable = QStringLiteral("EDGE_FILTER_CONFIG/ENABLE");
const QString kThreshold = QStringLiteral("EDGE_FILTER_CONFIG/THRESHOLD");

// Both values are stored as text. sync flushes them at once, so status() reports this write: a
// flush or format error gives WriteFailed.
EdgeFileStatus writeKeys(const QString& path, const QString& enable, const QString& threshold) {
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kEnable, enable);
    file.setValue(kThreshold, threshold);
    file.sync();
    return file.status() == QSettings::NoError ? EdgeFileStatus::Ok : EdgeFileStatus::WriteFailed;
}

}  // namespace

EdgeFilterFile::EdgeFilterFile(QString baseDir) : baseDir_(std::move(baseDir)) {}

QString EdgeFilterFile::directory() const {
    // An empty baseDir is resolved against the working directory at the moment of this call, not
    // at construction.
    const QDir base(baseDir_.isEmpty() ? QDir::current().canonicalPath() : baseDir_);
    return base.filePath(kDirectory);
}

QString EdgeFilterFile::path() const { return QDir(directory()).filePath(kFile); }

EdgeFileStatus EdgeFilterFile::create() const {
    // mkpath fails when a plain file of the directory's name is in the way.
    if (!QDir().mkpath(directory()) || !QFileInfo(directory()).isDir()) return EdgeFileStatus::DirectoryBlocked;
    // "1" and "300" equal a default EdgeFilterSetting, so a newly created file reads back the same
    // as a file with missing keys.
    return writeKeys(path(), QStringLiteral("1"), QStringLiteral("300"));
}

bool EdgeFilterFile::read(EdgeFilterSetting& setting) const {
    // A directory named like the file also counts as no file. The result is false and the caller's
    // setting is left untouched.
    if (!QFileInfo(path()).isFile()) return false;
    QSettings file(path(), QSettings::IniFormat);
    const EdgeFilterSetting fresh;
    setting.enable = file.value(kEnable, fresh.enable).toBool();
    bool ok = false;
    // A missing key yields fresh.threshold (300) with ok true. Text that is not an unsigned
    // number, such as "abc" or "-5", fails the conversion and reads as 0, not 300.
    const uint threshold = file.value(kThreshold, fresh.threshold).toUInt(&ok);
    setting.threshold = ok ? threshold : 0;
    return true;
}

EdgeFilterFile::Loaded EdgeFilterFile::load() const {
    Loaded loaded;
    // When create runs, loaded.setting keeps its defaults and the status tells whether the file
    // now exists.
    if (!read(loaded.setting)) loaded.status = create();
    return loaded;
}

EdgeFileStatus EdgeFilterFile::save(bool enable, const QString& thresholdText) const {
    if (!QFileInfo(path()).isFile()) {
        const EdgeFileStatus created = create();
        if (created != EdgeFileStatus::Ok) return created;
    }
    // thresholdText is written as typed with no check here, so text that read cannot convert comes
    // back as 0.
    return writeKeys(path(), enable ? QStringLiteral("1") : QStringLiteral("0"), thresholdText);
}

QString EdgeFilterFile::directoryBlockedText(bool english) {
    return english ? QStringLiteral("A file of the same name exists in the directory, please check")
                   : QStringLiteral("目录存在同名文件，请检查");
}

}  // namespace kor910::settings
