// The edge-filter file "filterConfig/filterConfig.ini" and the nonlinear table export.
#include "EdgeFilterFile.h"
#include "NonlinearExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kor910::settings;

namespace {

// A file that cannot be opened reads as an empty string, so comparisons against expected text fail
// rather than crash when the file was never created.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll());
}

// Truncate makes the given text the whole file; a failed open records the failure and leaves this
// helper, so the calling test goes on without the file.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

// Each slot builds its own QTemporaryDir, so every case starts from an empty directory that is
// deleted when the slot returns; only fileFollowsTheWorkingDirectory touches process-wide state.
class SettingsFilesTest : public QObject {
    Q_OBJECT

private slots:
    void missingFileIsCreatedWithTheDefaults();
    void existingFileIsReadAsWritten();
    void missingKeysReadAsTheDefaults();
    void plainFileInTheWayIsReported();
    void saveCreatesTheFileWhenMissingAndReadsBack();
    void unwritableDirectoryIsReported();
    void fileFollowsTheWorkingDirectory();
    void exportPathNamesTheTime();
    void exportWrites53LinesAndReplacesAnOldFile();
    void exportToAMissingDirectoryFails();
};

// Loading creates both the folder and the file when neither exists, and writes the defaults
// (enabled, 300) in exactly three lines.
void SettingsFilesTest::missingFileIsCreatedWithTheDefaults() {
    QTemporaryDir dir;
    EdgeFilterFile file(dir.path());
    QCOMPARE(file.path(), dir.path() + "/filterConfig/filterConfig.ini");
    const EdgeFilterFile::Loaded loaded = file.load();
    QCOMPARE(loaded.status, EdgeFileStatus::Ok);
    QCOMPARE(loaded.setting, (EdgeFilterSetting{true, 300}));
    const QString text = readAll(file.path());
    QCOMPARE(text, QString("[EDGE_FILTER_CONFIG]\nENABLE=1\nTHRESHOLD=300\n"));
}

void SettingsFilesTest::existingFileIsReadAsWritten() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("filterConfig"));
    writeText(dir.filePath("filterConfig/filterConfig.ini"), "[EDGE_FILTER_CONFIG]\nENABLE=0\nTHRESHOLD=77\n");
    const EdgeFilterFile::Loaded loaded = EdgeFilterFile(dir.path()).load();
    QCOMPARE(loaded.status, EdgeFileStatus::Ok);
    QCOMPARE(loaded.setting, (EdgeFilterSetting{false, 77}));
}

// ENABLE is absent here, so it takes its default of true while the threshold key is still read.
void SettingsFilesTest::missingKeysReadAsTheDefaults() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("filterConfig"));
    writeText(dir.filePath("filterConfig/filterConfig.ini"), "[EDGE_FILTER_CONFIG]\nTHRESHOLD=-4\n");
    const EdgeFilterFile::Loaded loaded = EdgeFilterFile(dir.path()).load();
    QCOMPARE(loaded.setting, (EdgeFilterSetting{true, 0}));  // a negative threshold is no unsigned number
}

// A plain file named filterConfig stands where the folder must go; load then returns the empty
// setting instead of the defaults, and save refuses without touching that file.
void SettingsFilesTest::plainFileInTheWayIsReported() {
    QTemporaryDir dir;
    writeText(dir.filePath("filterConfig"), "not a directory");
    EdgeFilterFile file(dir.path());
    const EdgeFilterFile::Loaded loaded = file.load();
    QCOMPARE(loaded.status, EdgeFileStatus::DirectoryBlocked);
    QCOMPARE(loaded.setting, EdgeFilterSetting{});
    QCOMPARE(file.save(false, "10"), EdgeFileStatus::DirectoryBlocked);
    QCOMPARE(readAll(dir.filePath("filterConfig")), QString("not a directory"));  // left as it was
    QCOMPARE(EdgeFilterFile::directoryBlockedText(false), QString("目录存在同名文件，请检查"));
}

// save takes the threshold as text; the final read shows a single section, so a second save
// replaces the file rather than appending to it.
void SettingsFilesTest::saveCreatesTheFileWhenMissingAndReadsBack() {
    QTemporaryDir dir;
    EdgeFilterFile file(dir.path());
    QCOMPARE(file.save(false, "120"), EdgeFileStatus::Ok);
    QCOMPARE(file.load().setting, (EdgeFilterSetting{false, 120}));
    QCOMPARE(file.save(true, "450"), EdgeFileStatus::Ok);
    QCOMPARE(file.load().setting, (EdgeFilterSetting{true, 450}));
    const QString text = readAll(file.path());
    QCOMPARE(text, QString("[EDGE_FILTER_CONFIG]\nENABLE=1\nTHRESHOLD=450\n"));
}

void SettingsFilesTest::unwritableDirectoryIsReported() {
    // A directory where the file should be: the folder exists, the file cannot be written.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("filterConfig/filterConfig.ini"));
    EdgeFilterFile file(dir.path());
    // load on a missing file tries to create it, so a directory at that path makes load itself
    // report WriteFailed.
    QCOMPARE(file.load().status, EdgeFileStatus::WriteFailed);
    QCOMPARE(file.save(true, "300"), EdgeFileStatus::WriteFailed);
}

void SettingsFilesTest::fileFollowsTheWorkingDirectory() {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The current directory is restored before any check, because a failing QCOMPARE returns at
    // once and would leave later tests in the temporary directory.
    const EdgeFilterFile::Loaded loaded = EdgeFilterFile().load();
    QDir::setCurrent(before);
    QCOMPARE(loaded.status, EdgeFileStatus::Ok);
    QVERIFY(QFile::exists(dir.filePath("filterConfig/filterConfig.ini")));
}

// Every time field is zero-padded to two digits after a four-digit year, joined by underscores
// behind a fixed prefix.
void SettingsFilesTest::exportPathNamesTheTime() {
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    QCOMPARE(nonlinearExportPath("/data/out", at), QString("/data/out/KOR3D910_export_2026_03_04_05_06_07.csv"));
}

void SettingsFilesTest::exportWrites53LinesAndReplacesAnOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("table.csv");
    writeText(path, QByteArray(4000, 'x'));  // longer than the export: nothing of it may remain
    NonlinearTable table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = int64_t(i) - 10;
    QVERIFY(writeNonlinearTable(path, table));
    const QStringList lines = readAll(path).split('\n');
    QCOMPARE(lines.size(), 1 + kNonlinearExportLines + 1);  // header, 53 lines, empty tail
    QCOMPARE(lines.first(), QString("Time,Distance,"));
    QCOMPARE(lines[1], QString("0,-10,"));
    QCOMPARE(lines[53], QString("52,42,"));
    QCOMPARE(lines.last(), QString());
}

void SettingsFilesTest::exportToAMissingDirectoryFails() {
    QTemporaryDir dir;
    // The export does not create missing folders, so a path under a nonexistent directory returns
    // false.
    QVERIFY(!writeNonlinearTable(dir.filePath("missing/table.csv"), NonlinearTable{}));
}

QTEST_GUILESS_MAIN(SettingsFilesTest)
#include "tst_settings_files.moc"
