/*
 * Keeps a plain-text connection log below base_. ensureExists() creates the folder and the file
 * once, with a heading entry. Each append() reopens the file in append mode and closes it when the
 * QFile goes out of scope, so no handle is held between entries.
 */
#include "core/ConnectionLog.h"

#include <QDateTime>
#include <QFile>

namespace kor910 {

ConnectionLog::ConnectionLog(QDir base) : base_(std::move(base)) {}

QString ConnectionLog::filePath() const {
    return base_.filePath(QStringLiteral("log/log.txt"));
}

bool ConnectionLog::ensureExists() const {
    // An existing file is left as it is; only a missing file gets the heading entry.
    if (QFile::exists(filePath())) {
        return true;
    }
    if (!base_.mkpath(QStringLiteral("log"))) {
        return false;
    }
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.close();
    // The heading goes through append(), so it is time-stamped like every later entry.
    return append(QStringLiteral("3D910 Log"));
}

bool ConnectionLog::append(const QString& text) const {
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                         QLatin1Char(':') + text + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    // The result is true only when every byte was written and the flush succeeded.
    const bool written = file.write(bytes) == bytes.size();
    return file.flush() && written;
}

}  // namespace kor910
