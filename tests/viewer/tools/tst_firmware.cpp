// Firmware packages and their transfer: the body checksum, the file check, the 128-byte frames,
// the upgrade worker's progress and verdicts against a recording link, and a whole upgrade of a
// simulated camera on 127.0.0.1 read back through the version it reports afterwards.
#include "FirmwareLink.h"
#include "FirmwarePackage.h"
#include "ToolTexts.h"
#include "UpdataThread.h"

#include "KOR3D_SDK.h"
#include "link/packet.h"
#include "sim/camera.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace kor910;
using firmware::PackageInfo;

// Checks the firmware package functions and the upgrade worker, first without a device and then
// against a simulated camera. The pure functions are tested on their own: the checksum,
// checkPackage's verdicts and refusal texts, the build and version labels, progressView, and
// framesOf's 128-byte cutting. UpdataThread runs on its own QThread, as Worker sets up. Each case
// gives it a link and a firmware type, starts Updata through a queued call, and reads its
// runProgressBar reports with a QSignalSpy until a code other than ERR_CODE_PROGRESS arrives.
// RecordingLink records what reached the link, and SdkFirmwareLink carries a real transfer to the
// simulator.
Q_DECLARE_METATYPE(PackageInfo::Verdict)

namespace {

// Gives the same bytes for the same seed: byte i is seed + 31*i cut to 8 bits, so seed 7 starts 7,
// 38, 69, 100, 131, and since 31 is odd the pattern repeats only every 256 bytes.
std::vector<uint8_t> bodyOf(size_t n, uint8_t seed = 7) {
    std::vector<uint8_t> body(n);
    for (size_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(seed + i * 31);
    return body;
}

// Returns the path, or an empty string when the file cannot be opened; the QFile closes on return,
// so the bytes are on disk before a caller uses the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// Remembers every call; answers as told.
struct RecordingLink : FirmwareLink {
    // Answers for announce and overwrite; a case sets one of them false to make the worker meet a
    // refusal at that step.
    bool acceptAnnounce = true;
    bool acceptOverwrite = true;
    // Each announce as a (format, size) pair, in call order.
    std::vector<std::pair<uint8_t, uint32_t>> announcements;
    // Each frame copied as passed, so a case can compare payloads byte by byte with the body.
    std::vector<std::vector<uint8_t>> frames;
    int overwrites = 0, heartbeatStops = 0, heartbeatRecoveries = 0;

    bool announce(uint8_t format, uint32_t size) override {
        announcements.emplace_back(format, size);
        return acceptAnnounce;
    }
    // Always accepts, so in these cases a failure can come only from announce or overwrite.
    bool writeFrame(const uint8_t* data, int length) override {
        frames.emplace_back(data, data + length);
        return true;
    }
    bool overwrite() override {
        ++overwrites;
        return acceptOverwrite;
    }
    void stopHeartbeat() override { ++heartbeatStops; }
    // Counted because each case expects exactly one recovery, on success and on each failure path.
    void recoverHeartbeat() override { ++heartbeatRecoveries; }
};

// The worker on a thread of its own, as in the program; stopped and joined at the end.
struct Worker {
    QThread thread;
    // Created without a parent so it can be moved to the thread; the finished connection deletes
    // it there.
    UpdataThread* updata = new UpdataThread;
    Worker() {
        updata->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, updata, &QObject::deleteLater);
        thread.start();
    }
    // Joins the thread, so no Updata run can still be using the link or emitting to the spy once
    // the Worker is gone.
    ~Worker() {
        thread.quit();
        thread.wait();
    }
    void start(const QString& path) {
        // Queued, so Updata runs on the worker thread and not the test thread; calling it by name
        // requires Updata to be a slot or invokable.
        QMetaObject::invokeMethod(updata, "Updata", Qt::QueuedConnection, Q_ARG(QString, path));
    }
};

// One runProgressBar emission: the fraction done and the code as an int.
struct Report {
    double progress;
    int code;
};

// The second argument is read as ERR_CODE_ENUM, so that type has to be known to Qt's meta-type
// system for the spy to hold it.
std::vector<Report> reportsOf(const QSignalSpy& spy) {
    std::vector<Report> out;
    for (const QList<QVariant>& args : spy)
        out.push_back({args.at(0).toDouble(), static_cast<int>(args.at(1).value<ERR_CODE_ENUM>())});
    return out;
}

// Done once the last report carries a code other than ERR_CODE_PROGRESS, the worker's verdict.
// spy.wait(100) runs the event loop so that queued emissions from the worker thread arrive; false
// if no verdict comes within timeoutMs.
bool waitForVerdict(QSignalSpy& spy, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!spy.isEmpty() && spy.last().at(1).value<ERR_CODE_ENUM>() != ERR_CODE_PROGRESS) return true;
        spy.wait(100);
    }
    return false;
}

}  // namespace

class FirmwareTest : public QObject {
    Q_OBJECT

private slots:
    void checksumUsesItsOwnTable() {
        const char abc[] = "abc";
        // The expected value for the three bytes is fixed by the test; a null pointer with length
        // 0 gives 0.
        QCOMPARE(firmware::bodyChecksum(reinterpret_cast<const uint8_t*>(abc), 3), 0xFAD63FD4u);
        QCOMPARE(firmware::bodyChecksum(nullptr, 0), 0u);
    }

    void packageCheck_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<PackageInfo::Verdict>("verdict");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<int>("storedType");
        QTest::addColumn<QString>("notice");

        auto bytes = [](const std::vector<uint8_t>& v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
        };
        // 129 bytes: one full 128-byte frame plus one byte.
        const std::vector<uint8_t> body = bodyOf(129);
        const auto pkg = [&](uint8_t format, const std::vector<uint8_t>& b) {
            return firmware::makePackage(format, b.data(), b.size());
        };
        std::vector<uint8_t> corrupted = pkg(0xAA, body);
        // One bit of the body is flipped and the header left as it is, so only the body checksum
        // can catch it.
        corrupted[firmware::kHeaderSize + 50] ^= 0x01;
        // One byte is appended after a valid package, so the file is longer than its header says.
        std::vector<uint8_t> longerThanAnnounced = pkg(0xAA, body);
        longerThanAnnounced.push_back(0);

        QTest::newRow("empty body, 108 bytes") << bytes(pkg(0xAA, {})) << PackageInfo::Verdict::Accepted
                                                << "Firmware" << 0xAA << "";
        QTest::newRow("firmware") << bytes(pkg(0xAA, body)) << PackageInfo::Verdict::Accepted << "Firmware" << 0xAA << "";
        QTest::newRow("driver AB") << bytes(pkg(0xAB, body)) << PackageInfo::Verdict::Accepted << "Driver" << 0xAB << "";
        QTest::newRow("driver AE") << bytes(pkg(0xAE, body)) << PackageInfo::Verdict::Accepted << "Driver" << 0xAE << "";
        QTest::newRow("script") << bytes(pkg(0xAD, body)) << PackageInfo::Verdict::Accepted << "Script" << 0xAD << "";
        // Format 0 passes with stored type 0 and no refusal text.
        QTest::newRow("format 0 accepted, nothing to send") << bytes(pkg(0x00, body)) << PackageInfo::Verdict::Accepted
                                                            << "Unknown" << 0 << "";
        QTest::newRow("0xAC refused") << bytes(pkg(0xAC, body)) << PackageInfo::Verdict::WrongType << "Error" << 0
                                      << "错误的固件类型!";
        // One byte short of the 108 an empty package takes, so it is refused as too short, with
        // the wrong-type text.
        QTest::newRow("107 bytes") << QByteArray(107, '\xAA') << PackageInfo::Verdict::TooShort << "Error" << 0
                                   << "错误的固件类型!";
        // Damaged and size-mismatch share one refusal text; only the verdict tells them apart.
        QTest::newRow("corrupted body") << bytes(corrupted) << PackageInfo::Verdict::Damaged << "Error" << 0
                                        << "文件已损坏!";
        QTest::newRow("body longer than announced") << bytes(longerThanAnnounced) << PackageInfo::Verdict::SizeMismatch
                                                    << "Error" << 0 << "文件已损坏!";
    }

    void packageCheck() {
        QFETCH(QByteArray, file);
        QFETCH(PackageInfo::Verdict, verdict);
        QFETCH(QString, typeText);
        QFETCH(int, storedType);
        QFETCH(QString, notice);
        const PackageInfo info =
            firmware::checkPackage(reinterpret_cast<const uint8_t*>(file.constData()), static_cast<size_t>(file.size()));
        QCOMPARE(info.verdict, verdict);
        QCOMPARE(QString::fromStdString(info.typeText), typeText);
        QCOMPARE(static_cast<int>(info.storedType), storedType);
        QCOMPARE(QString::fromStdString(firmware::refusalNotice(info)), notice);
    }

    void windowTexts() {
        // Going by the expected texts, 23, 6, 2 become 2023/06/02, and 1, 3, 12 become V1.3.12
        // with a leading space.
        const uint8_t version[6] = {23, 6, 2, 1, 3, 12};
        QCOMPARE(firmware::buildTimeText(version), QString("2023/06/02"));
        QCOMPARE(firmware::versionLabelText(version), QString(" V1.3.12"));

        const struct {
            double p;
            int code;
            int bar;
            const char* state;
            const char* notice;
            bool enabled;
        } cases[] = {{1.0, 1, 100, "升级成功", "升级成功!", true},   {0.0, 2, 0, "升级失败", "升级失败，请重试!", true},
                     {0.0, 3, 0, "固件错误", "固件错误，请重试!", true}, {0.567, 6, 56, nullptr, nullptr, false},
                     {0.5, 9, 50, "未知代码", "未知错误，请重试!", true}};
        for (const auto& c : cases) {
            const firmware::ProgressView v = firmware::progressView(c.p, c.code);
            QCOMPARE(v.barValue, c.bar);
            QCOMPARE(v.setState, c.state != nullptr);
            QCOMPARE(v.stateText, QString::fromUtf8(c.state ? c.state : ""));
            QCOMPARE(v.notice, QString::fromUtf8(c.notice ? c.notice : ""));
            QCOMPARE(v.enableButton, c.enabled);
            // Only code 1 asks for the success notice.
            QCOMPARE(v.successNotice, c.code == 1);
        }
    }

    void framesAre128BytesAndAShorterLast() {
        // An empty body gives no frames at all.
        QVERIFY(firmware::framesOf(0).empty());
        const auto frames = firmware::framesOf(129);
        QCOMPARE(frames.size(), size_t{2});
        QCOMPARE(frames[0].offset, size_t{0});
        QCOMPARE(frames[0].length, size_t{128});
        QCOMPARE(frames[1].offset, size_t{128});
        QCOMPARE(frames[1].length, size_t{1});
        // 256 bytes split into exactly two full frames, with no empty third one.
        QCOMPARE(firmware::framesOf(256).size(), size_t{2});
        QCOMPARE(firmware::framesOf(256).back().length, size_t{128});
    }

    // What the worker sends and reports for a few packages, against a recording link.
    void transferAgainstRecordingLink() {
        QTemporaryDir dir;
        const std::vector<uint8_t> body = bodyOf(129);
        const QString path129 = writeFile(dir, "129.bin", firmware::makePackage(0xAA, body.data(), body.size()));
        const QString pathEmpty = writeFile(dir, "empty.bin", firmware::makePackage(0xAA, nullptr, 0));

        {   // 129 bytes: 128 + 1, progress 0, 0.5, 0.99, then success.
            Worker w;
            auto link = std::make_shared<RecordingLink>();
            w.updata->setLink(link);
            w.updata->setFirmwareType(0xAA);
            QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
            w.start(path129);
            QVERIFY(waitForVerdict(spy, 5000));
            QCOMPARE(link->announcements.size(), size_t{1});
            QCOMPARE(int(link->announcements[0].first), 0xAA);
            QCOMPARE(link->announcements[0].second, 129u);
            QCOMPARE(link->frames.size(), size_t{2});
            QCOMPARE(link->frames[0], std::vector<uint8_t>(body.begin(), body.begin() + 128));
            QCOMPARE(link->frames[1], std::vector<uint8_t>(body.begin() + 128, body.end()));
            // On success the link sees one overwrite and one heartbeat recovery.
            QCOMPARE(link->overwrites, 1);
            QCOMPARE(link->heartbeatRecoveries, 1);
            const auto r = reportsOf(spy);
            // Four reports: one per frame with the share sent before it (0/2, then 1/2), 0.99 once
            // every frame is out, and 1.0 with the success code.
            QCOMPARE(r.size(), size_t{4});
            QCOMPARE(r[0].progress, 0.0);
            QCOMPARE(r[1].progress, 0.5);
            QCOMPARE(r[2].progress, 0.99);
            QCOMPARE(r[2].code, int(ERR_CODE_PROGRESS));
            QCOMPARE(r[3].progress, 1.0);
            QCOMPARE(r[3].code, int(ERR_CODE_SUCCESS));
            // The upgrading state is cleared again once the verdict is out.
            QVERIFY(!w.updata->isUpgrading());
        }
        {   // Empty body: announcement and overwrite, no frame.
            Worker w;
            auto link = std::make_shared<RecordingLink>();
            w.updata->setLink(link);
            w.updata->setFirmwareType(0xAA);
            QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
            w.start(pathEmpty);
            QVERIFY(waitForVerdict(spy, 5000));
            QCOMPARE(link->announcements.size(), size_t{1});
            QCOMPARE(link->announcements[0].second, 0u);
            QVERIFY(link->frames.empty());
            QCOMPARE(link->overwrites, 1);
            QCOMPARE(reportsOf(spy).back().code, int(ERR_CODE_SUCCESS));
        }
        {   // Refused announcement: failure at 0 %, nothing sent, heartbeat given back.
            Worker w;
            auto link = std::make_shared<RecordingLink>();
            link->acceptAnnounce = false;
            w.updata->setLink(link);
            w.updata->setFirmwareType(0xAA);
            QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
            QSignalSpy upgrading(w.updata, &UpdataThread::upgradingChanged);
            w.start(path129);
            QVERIFY(waitForVerdict(spy, 5000));
            QVERIFY(link->frames.empty());
            QCOMPARE(link->overwrites, 0);
            QCOMPARE(link->heartbeatRecoveries, 1);
            // upgradingChanged never fires when the announce is refused, so the worker enters the
            // upgrading state only after the camera accepts.
            QCOMPARE(upgrading.count(), 0);
            const auto r = reportsOf(spy);
            QCOMPARE(r.size(), size_t{1});
            QCOMPARE(r[0].progress, 0.0);
            QCOMPARE(r[0].code, int(ERR_CODE_FAILED));
        }
        {   // Refused overwrite: failure at 99 %.
            Worker w;
            auto link = std::make_shared<RecordingLink>();
            link->acceptOverwrite = false;
            w.updata->setLink(link);
            w.updata->setFirmwareType(0xAA);
            QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
            w.start(path129);
            QVERIFY(waitForVerdict(spy, 5000));
            // A refused overwrite fails at 0.99, after every frame was sent.
            QCOMPARE(reportsOf(spy).back().progress, 0.99);
            QCOMPARE(reportsOf(spy).back().code, int(ERR_CODE_FAILED));
        }
        {   // A short file and a file damaged after it was chosen never reach the camera.
            const QString shortPath = writeFile(dir, "short.bin", std::vector<uint8_t>(100, 0xAA));
            std::vector<uint8_t> damaged = firmware::makePackage(0xAA, body.data(), body.size());
            // The last byte lies in the body, so the package keeps its length and is refused by
            // the checksum.
            damaged.back() ^= 0xFF;
            const QString damagedPath = writeFile(dir, "damaged.bin", damaged);
            // The short and missing files fail with the general failure code; only the damaged one
            // gets the firmware code. None reaches the announce, yet each gives the heartbeat
            // back.
            const std::pair<QString, int> cases[] = {{shortPath, ERR_CODE_FAILED},
                                                     {damagedPath, ERR_CODE_FIRMWARE},
                                                     {dir.filePath("missing.bin"), ERR_CODE_FAILED}};
            for (const auto& [path, code] : cases) {
                Worker w;
                auto link = std::make_shared<RecordingLink>();
                w.updata->setLink(link);
                w.updata->setFirmwareType(0xAA);
                QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
                w.start(path);
                QVERIFY(waitForVerdict(spy, 5000));
                QVERIFY2(link->announcements.empty(), qPrintable(path));
                QCOMPARE(reportsOf(spy).back().code, code);
                QCOMPARE(link->heartbeatRecoveries, 1);
            }
        }
    }

    // scripts/make-firmware-package.py: what it writes passes the viewer's check, for each type
    // and for an empty body; a missing body is an error, not an empty package.
    void packageScriptOutputIsAccepted() {
        const QString python = QStandardPaths::findExecutable("python3");
        // Skipped where no python3 is found on the path.
        if (python.isEmpty()) QSKIP("python3 not found");
        const QString script = QStringLiteral(KOR910_SOURCE_DIR "/scripts/make-firmware-package.py");
        QTemporaryDir dir;
        const std::vector<uint8_t> body = bodyOf(300);
        const QString bodyPath = writeFile(dir, "body.bin", body);
        const QString emptyPath = writeFile(dir, "empty.bin", {});
        const struct {
            QString body, type;
            int format;
            size_t length;
        } cases[] = {{bodyPath, "firmware", 0xAA, 300}, {bodyPath, "driver", 0xAB, 300},
                     {bodyPath, "script", 0xAD, 300},   {emptyPath, "firmware", 0xAA, 0}};
        for (const auto& c : cases) {
            const QString out = dir.filePath(c.type + ".pkg");
            QProcess p;
            // Arguments are the body, the output path and --type; the output is read back through
            // the same checkPackage the viewer uses.
            p.start(python, {script, c.body, out, "--type", c.type});
            QVERIFY(p.waitForFinished(20000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const PackageInfo info = firmware::checkPackage(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                            static_cast<size_t>(bytes.size()));
            // Each package must be transferable, with the asked-for stored type and body length;
            // the empty body gives length 0.
            QVERIFY2(info.transferable(), qPrintable(c.type));
            QCOMPARE(int(info.storedType), c.format);
            QCOMPARE(info.bodyLength, c.length);
        }
        QProcess p;
        // With its input missing, the script must exit with 1 and leave no output file behind.
        p.start(python, {script, dir.filePath("missing.bin"), dir.filePath("missing.pkg")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!QFile::exists(dir.filePath("missing.pkg")));
    }

    // A whole upgrade of a simulated camera through the library: every byte arrives, progress
    // reaches 100 %, and the camera then reports the version the image carries.
    void fullTransferToSimulatedCamera() {
        kor3d::sim::Options options;
        // Port 0 leaves the choice to the system; the simulator reports the port it got through
        // port().
        options.port = 0;
        options.announce = false;
        kor3d::sim::Camera camera(options);
        std::string error;
        QVERIFY2(camera.start(&error), error.c_str());

        uint8_t id = 0x63;
        // These library calls report success as 1; id goes in as 0x63 and is the handle for every
        // later call.
        QCOMPARE(int(KOR3D_ConnectByEthernet("127.0.0.1", camera.port(), &id)), 1);

        // "KOR3D910" + version 2026/12/13 V2.0.5, then the rest of the image: 1,000 bytes, 8 frames.
        std::vector<uint8_t> body = bodyOf(1000, 3);
        const uint8_t tag[] = {'K', 'O', 'R', '3', 'D', '9', '1', '0', 26, 12, 13, 2, 0, 5};
        // The tag takes the first 14 bytes; the remaining 986 keep the bodyOf pattern.
        std::copy(std::begin(tag), std::end(tag), body.begin());
        QTemporaryDir dir;
        const QString path = writeFile(dir, "fw.bin", firmware::makePackage(0xAA, body.data(), body.size()));

        // Shared with the worker; the test keeps its own reference so it can stop the heartbeat
        // before starting.
        auto link = std::make_shared<SdkFirmwareLink>(id);
        {
            Worker w;
            w.updata->setLink(link);
            w.updata->setFirmwareType(0xAA);
            QSignalSpy spy(w.updata, &UpdataThread::runProgressBar);
            link->stopHeartbeat();  // as the window does before starting
            w.start(path);
            // A longer limit than the recording cases, as every frame goes through the library to
            // the simulator.
            QVERIFY(waitForVerdict(spy, 60000));
            const auto r = reportsOf(spy);
            QCOMPARE(r.back().code, int(ERR_CODE_SUCCESS));
            // The percentage is truncated to an int, so any final progress below 1.0 would give 99
            // or less.
            QCOMPARE(int(r.back().progress * 100), 100);
            // 1000 bytes make seven full frames of 128 and one of 104, hence eight frame reports.
            QCOMPARE(r.size(), size_t{8 + 2});  // one per frame, 99 %, the verdict
        }

        const kor3d::sim::CameraState state = camera.state();
        // One overwrite, 1000 installed bytes, and a crc16 equal to the body's own show that only
        // the body arrived, whole and without header bytes.
        QCOMPARE(state.firmware.overwrites, 1u);
        QCOMPARE(state.firmware.installedSize, 1000u);
        QCOMPARE(state.firmware.installedCrc, kor3d::crc16(body.data(), body.size()));

        uint8_t version[6] = {};
        QCOMPARE(int(KOR3D_GetDeviceVersion(id, version)), 1);
        const uint8_t expected[6] = {26, 12, 13, 2, 0, 5};
        // The six version bytes equal the ones placed after the tag, so the camera reports what
        // the installed image carries.
        QVERIFY(std::equal(std::begin(expected), std::end(expected), version));
        KOR3D_DisConnect(id);
        camera.stop();
    }
};

QTEST_GUILESS_MAIN(FirmwareTest)
#include "tst_firmware.moc"
