// The viewer's core logic: busy guard, device registry, messages, version text, connection log,
// platform checks and the frame copy of KOR910Device against a simulated camera.

#include "core/ConnectionLog.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/Platform.h"
#include "core/VersionText.h"
#include "viewer_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>

using namespace kor910;

Q_DECLARE_METATYPE(std::vector<NetAdapter>)

namespace {

// Parent folders are made first so that nested paths such as net/eth0/type can be written into an
// empty temporary root. A failed open is recorded by QVERIFY, which returns from this helper only,
// so the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Counts ShowImg signals on the test's thread (queued from the library's stream thread).
class FrameCounter : public QObject {
    Q_OBJECT
public:
    // Atomic so that the test's polling macros can read the counts while the slots bump them.
    std::atomic<int> frames{0};
    std::atomic<int> lost{0};
public slots:
    void onShowImg(KOR910Device*) { ++frames; }
    void onDisconnected(int) { ++lost; }
};

}  // namespace

// Each private slot is one test case, and a slot ending in _data fills the rows that its partner
// reads with QFETCH. The device tests need the simulated camera from startCamera() and a working
// loopback.
class CoreTest : public QObject {
    Q_OBJECT

private slots:
    // ---- busyState ----
    void busyState_data();
    void busyState();
    void busyRefusalShowsItsMessage_data();
    void busyRefusalShowsItsMessage();

    // ---- messages ----
    void messageTable_data();
    void messageTable();
    void unknownLanguageKeepsMessages();

    // ---- version and serial number ----
    void versionText_data();
    void versionText();
    void serialNumberText();

    // ---- platform ----
    void hardwareCheck_data();
    void hardwareCheck();
    void bandwidthCheck_data();
    void bandwidthCheck();
    void linkFromSysfs();
    void memoryFromProc();
    void realPlatformAnswers();

    // ---- connection log ----
    void connectionLog();

    // ---- ROI pixel look-up ----
    void roiPixel_data();
    void roiPixel();

    // ---- devices against the simulator ----
    void removingTheOnlyDeviceLeavesNone();
    void removingOneOfSeveralMakesTheLastCurrent();
    void switchDevice();
    void connectFailureStoresNothing();
    void fullDepthFramesReachTheCopy();
};

// ---- busyState ----------------------------------------------------------------------------------

void CoreTest::busyState_data() {
    // The bits of mask work out from the rows as follows: 0x01 guards the missing device, 0x02
    // continuous, 0x08 recording, 0x10 firmware and 0x20 point-cloud storage, while 0x04 guards
    // nothing. The expected code is 1, 2, 4, 5 or 6 for the first guarded reason found, and 255
    // when nothing is refused.
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<bool>("pointCloud");
    QTest::addColumn<int>("expected");

    // Order: missing device, continuous, recording, firmware, point-cloud storage.
    QTest::newRow("all busy, 0xFF: no device first") << 0xFF << false << true << true << true << true << 1;
    // 0xFE is 0xFF without 0x01, so the missing device is no longer checked and continuous (2) is
    // the first refusal.
    QTest::newRow("all busy, 0xFE: continuous next") << 0xFE << false << true << true << true << true << 2;
    QTest::newRow("all busy, 0xFC: recording next") << 0xFC << false << true << true << true << true << 4;
    // 0xF4 clears 0x01, 0x02 and 0x08 (device, continuous, recording), so firmware (5) is
    // reported.
    QTest::newRow("all busy, 0xF4: firmware next") << 0xF4 << false << true << true << true << true << 5;
    QTest::newRow("all busy, 0xE4: point cloud last") << 0xE4 << false << true << true << true << true << 6;
    // 0xC4 also drops 0x10 and 0x20, which leaves only 0x04 and 0x80, and neither guards any of
    // the five states.
    QTest::newRow("all busy, 0xC4: nothing guarded") << 0xC4 << false << true << true << true << true << 255;
    QTest::newRow("bit 0x04 guards nothing") << 0x04 << false << true << true << true << true << 255;
    QTest::newRow("idle with device, 0xFF") << 0xFF << true << false << false << false << false << 255;
    QTest::newRow("0xFD lets continuous run") << 0xFD << true << true << false << false << false << 255;
    QTest::newRow("0xFD still needs a device") << 0xFD << false << true << false << false << false << 1;
    QTest::newRow("0xF7 lets recording run") << 0xF7 << true << false << true << false << false << 255;
    QTest::newRow("0xF1 allows continuous and recording") << 0xF1 << true << true << true << false << false << 255;
    QTest::newRow("0xF1 refuses firmware") << 0xF1 << true << true << true << true << false << 5;
    // 0xF9 clears 0x02 and 0x04, so continuous may run but recording (0x08) is still refused with
    // 4.
    QTest::newRow("0xF9 refuses recording") << 0xF9 << true << true << true << false << false << 4;
    QTest::newRow("0xDF allows point-cloud storage") << 0xDF << true << false << false << false << true << 255;
    QTest::newRow("0xD9 refuses firmware before storage") << 0xD9 << true << true << false << true << true << 5;
    // 0xFB clears only 0x04, which shows that 0x04 is not the point-cloud bit: 0x20 is still set
    // and storage gives 6.
    QTest::newRow("0xFB refuses point-cloud storage") << 0xFB << true << false << false << false << true << 6;
}

void CoreTest::busyState() {
    QFETCH(int, mask);
    QFETCH(bool, device);
    QFETCH(bool, continuous);
    QFETCH(bool, recording);
    QFETCH(bool, firmware);
    QFETCH(bool, pointCloud);
    QFETCH(int, expected);

    GlobalParams params;
    if (device) {
        params.addDevice(new KOR910Device);  // never connected: only "a current device exists"
    }
    params.setContinuousRunning(continuous);
    params.setDataRecording(recording);
    params.setFirmwareUpgrading(firmware);
    params.setPointCloudStoring(pointCloud);
    // The mask goes in as uint8_t, and the answer is widened to int so that QCOMPARE can match the
    // int column.
    QCOMPARE(int(params.busyState(static_cast<uint8_t>(mask))), expected);
}

void CoreTest::busyRefusalShowsItsMessage_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("1") << 1 << QString("设备未连接!") << QString("Device not connected!");
    QTest::newRow("2") << 2 << QString("请先停止连续测量!") << QString("Stop continuous measure!");
    QTest::newRow("4") << 4 << QString("请先停止数据记录!") << QString("Stop data recording !");
    QTest::newRow("5") << 5 << QString("请先等待固件升级完成!") << QString("Wait for completing!");
    QTest::newRow("6") << 6 << QString("请先停止点云存储!") << QString("Stop pointcloud storage !");
}

void CoreTest::busyRefusalShowsItsMessage() {
    QFETCH(int, code);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    GlobalParams params;
    // params takes ownership through the unique_ptr. The raw pointer is kept only to read the
    // recorded notices, and it stays usable while params lives.
    auto* notices = new RecordingNotifier;
    params.setNotifier(std::unique_ptr<Notifier>(notices));

    // No language has been set yet, so this first notice uses the default Chinese text and title.
    params.showBusy(static_cast<uint8_t>(code));
    params.setLanguage(QStringLiteral("EN"));
    params.showBusy(static_cast<uint8_t>(code));
    params.showBusy(255);  // idle: nothing to say

    // Two notices only: showBusy(255) adds nothing. The warning icon is checked once, on the
    // Chinese notice.
    QCOMPARE(notices->notices.size(), 2);
    QCOMPARE(notices->notices[0].title, QString("警告"));
    QCOMPARE(notices->notices[0].body, zh);
    QCOMPARE(notices->notices[0].icon, QString(":/image/resources/warning.png"));
    QCOMPARE(notices->notices[1].title, QString("Warning"));
    QCOMPARE(notices->notices[1].body, en);
}

// ---- messages -----------------------------------------------------------------------------------

void CoreTest::messageTable_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("0") << 0 << QString("设备未连接!") << QString("Device not connected!");
    QTest::newRow("6") << 6 << QString("所需内存不足，请减少记录帧数!") << QString("Not enough memory required !");
    QTest::newRow("7") << 7 << QString("读取数据失败，请重试!") << QString("Read failed, please try again!");
    QTest::newRow("8") << 8 << QString("写入数据失败，请重试!") << QString("Write failed, please try again!");
    QTest::newRow("9") << 9 << QString("参数设置错误，请重试!") << QString("Parameter setting error !");
    QTest::newRow("10") << 10 << QString("设备信息获取失败，请重试!") << QString("Device information get failed!");
    QTest::newRow("11") << 11 << QString("计算机配置过低，请更换!") << QString("Computer configuration low!");
    QTest::newRow("12") << 12 << QString("设置成功!") << QString("Write Successfully!!");
    QTest::newRow("13") << 13 << QString("数据存储已完成!") << QString("Data storage is complete!!");
    // Index 14 and index -1 both give an empty string in either language rather than a
    // neighbouring entry.
    QTest::newRow("past the end") << 14 << QString() << QString();
    QTest::newRow("negative") << -1 << QString() << QString();
}

void CoreTest::messageTable() {
    QFETCH(int, entry);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    GlobalParams params;
    // A fresh GlobalParams starts in ZH. The titles follow the language together with the message
    // table.
    QCOMPARE(params.language(), QString("ZH"));
    QCOMPARE(params.message(entry), zh);
    QCOMPARE(params.warningTitle(), QString("警告"));
    QCOMPARE(params.promptTitle(), QString("提示"));
    params.setLanguage(QStringLiteral("EN"));
    QCOMPARE(params.message(entry), en);
    QCOMPARE(params.warningTitle(), QString("Warning"));
    QCOMPARE(params.promptTitle(), QString("Prompt"));
    // Switching back to ZH restores the Chinese text, so one language switch does not lose the
    // other table.
    params.setLanguage(QStringLiteral("ZH"));
    QCOMPARE(params.message(entry), zh);
}

void CoreTest::unknownLanguageKeepsMessages() {
    GlobalParams params;
    params.setLanguage(QStringLiteral("EN"));
    // An unknown code is stored as given, but the message table stays English, the last table that
    // was chosen.
    params.setLanguage(QStringLiteral("FR"));
    QCOMPARE(params.language(), QString("FR"));
    QCOMPARE(params.message(MessageId::WriteSuccess), QString("Write Successfully!!"));
    QVERIFY(!params.isChinese());
}

// ---- version and serial number ------------------------------------------------------------------

void CoreTest::versionText_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    // The six bytes are read as year after 2000, month, day, major, minor and revision. For
    // example, 0x16=22 gives 2022, then 2-8, then V1.0 and Rev:5, all without zero padding.
    QTest::newRow("no padding") << QByteArray("\x16\x02\x08\x01\x00\x05", 6) << QString("2022-2-8 V1.0 Rev:5");
    QTest::newRow("two digits") << QByteArray("\x15\x0c\x1f\x0a\x0b\x0c", 6) << QString("2021-12-31 V10.11 Rev:12");
    // Every byte is printed at its full range with no check: 0x63=99 gives year 2099, and 0xFF
    // gives 255 in each of the other fields.
    QTest::newRow("bytes at their top") << QByteArray("\x63\xff\xff\xff\xff\xff", 6)
                                        << QString("2099-255-255 V255.255 Rev:255");
}

void CoreTest::versionText() {
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    uint8_t version[6];
    std::memcpy(version, record.constData(), 6);
    QCOMPARE(kor910::versionText(version), expected);
}

void CoreTest::serialNumberText() {
    const char dashed[] = "KOR-3D910-0001";
    // sizeof counts the terminating zero (15 bytes). The dashes are dropped and every other
    // character is kept.
    QCOMPARE(kor910::serialNumberText(dashed, sizeof(dashed)), QString("KOR3D9100001"));
    // No terminating zero within the buffer: read no further than its end.
    const char unterminated[4] = {'A', '-', 'B', 'C'};
    QCOMPARE(kor910::serialNumberText(unterminated, sizeof(unterminated)), QString("ABC"));
}

// ---- platform -----------------------------------------------------------------------------------

void CoreTest::hardwareCheck_data() {
    QTest::addColumn<quint64>("memory");
    QTest::addColumn<uint>("cpus");
    QTest::addColumn<bool>("tooLow");
    // The threshold is compared inclusively: exactly this many bytes with two processors passes,
    // and one byte less fails.
    const quint64 least = 3584ULL * 1044480ULL;
    QTest::newRow("exactly enough") << least << 2U << false;
    QTest::newRow("one byte short") << least - 1 << 2U << true;
    QTest::newRow("one processor") << least * 4 << 1U << true;
    QTest::newRow("plenty") << 32ULL * 1024 * 1024 * 1024 << 8U << false;
    // A memory size of 0, as a failed read would give, counts as too low even with many
    // processors.
    QTest::newRow("unknown memory") << quint64(0) << 8U << true;
}

void CoreTest::hardwareCheck() {
    QFETCH(quint64, memory);
    QFETCH(uint, cpus);
    QFETCH(bool, tooLow);
    QCOMPARE(hardwareTooLow(memory, cpus), tooLow);
}

void CoreTest::bandwidthCheck_data() {
    QTest::addColumn<QString>("camera");
    QTest::addColumn<std::vector<NetAdapter>>("adapters");
    QTest::addColumn<bool>("sufficient");
    // The fields are listed in aggregate order: name, hardware address, ethernet flag, link speed
    // in Mb/s (-1 when unknown) and the IPv4 address list.
    const NetAdapter gigabit{"eth0", "00:11:22:33:44:55", true, 1000, {"192.168.30.10"}};
    const NetAdapter fast{"eth1", "00:11:22:33:44:56", true, 100, {"192.168.30.11"}};
    const NetAdapter wifi{"wlan0", "00:11:22:33:44:57", false, 1000, {"192.168.30.12"}};
    const NetAdapter unknownSpeed{"eth2", "00:11:22:33:44:58", true, -1, {"192.168.30.13"}};
    const NetAdapter loopback{"lo", "", false, -1, {"127.0.0.1"}};
    const NetAdapter tenGig{"eth3", "00:11:22:33:44:59", true, 10000, {"10.0.0.2", "192.168.30.14"}};
    // The loopback adapter in front is passed over, and the gigabit adapter on 192.168.30.x gives
    // the answer.
    QTest::newRow("gigabit on the subnet") << "192.168.30.202" << std::vector<NetAdapter>{loopback, gigabit} << true;
    // Any of an adapter's addresses may match the camera's subnet, not only the first.
    QTest::newRow("second address matches") << "192.168.30.202" << std::vector<NetAdapter>{tenGig} << true;
    QTest::newRow("100 Mb/s only") << "192.168.30.202" << std::vector<NetAdapter>{fast} << false;
    QTest::newRow("wireless is not Ethernet") << "192.168.30.202" << std::vector<NetAdapter>{wifi} << false;
    QTest::newRow("link speed unknown") << "192.168.30.202" << std::vector<NetAdapter>{unknownSpeed} << false;
    QTest::newRow("other subnet") << "192.168.31.202" << std::vector<NetAdapter>{gigabit} << false;
    QTest::newRow("no adapters") << "192.168.30.202" << std::vector<NetAdapter>{} << false;
    QTest::newRow("loopback camera") << "127.0.0.1" << std::vector<NetAdapter>{loopback, gigabit} << false;
    // 030 and 30 name the same subnet, so the parts are compared as numbers, not as text.
    QTest::newRow("leading zeros name the same subnet") << "192.168.030.202" << std::vector<NetAdapter>{gigabit}
                                                         << true;
    // A three-part address has no subnet to compare, so even a gigabit adapter does not help.
    QTest::newRow("malformed address") << "192.168.30" << std::vector<NetAdapter>{gigabit} << false;
}

void CoreTest::bandwidthCheck() {
    QFETCH(QString, camera);
    QFETCH(std::vector<NetAdapter>, adapters);
    QFETCH(bool, sufficient);
    QCOMPARE(bandwidthSufficient(camera, adapters), sufficient);
}

void CoreTest::linkFromSysfs() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString net = root.filePath("net");
    // The files copy the kernel's sysfs layout: net/<name>/type holds the link type and
    // net/<name>/speed holds Mb/s.
    writeFile(net + "/eth0/type", "1\n");
    writeFile(net + "/eth0/speed", "1000\n");
    writeFile(net + "/wlan0/type", "1\n");
    writeFile(net + "/wlan0/speed", "866\n");
    // A wireless subfolder marks wlan0 as not Ethernet even though its type is 1. Its speed is
    // still read (866).
    QDir().mkpath(net + "/wlan0/wireless");
    writeFile(net + "/lo/type", "772\n");
    writeFile(net + "/eth1/type", "1\n");
    writeFile(net + "/eth1/speed", "");  // link down: the kernel refuses the read
    writeFile(net + "/veth0/type", "1\n");
    writeFile(net + "/veth0/speed", "-1\n");

    // The platform is given the fake proc and net roots instead of the system's, so readLink reads
    // only the files written above.
    const LinuxPlatform platform(root.filePath("proc"), net);
    struct Row {
        const char* name;
        bool ethernet;
        int64_t speed;
    };
    // Type 772 (lo) is not Ethernet. An empty or -1 speed file, and a missing folder, all leave
    // the speed at -1.
    const Row rows[] = {{"eth0", true, 1000}, {"wlan0", false, 866}, {"lo", false, -1},
                        {"eth1", true, -1},   {"veth0", true, -1},   {"missing0", false, -1}};
    for (const Row& row : rows) {
        NetAdapter adapter;
        adapter.name = QString::fromLatin1(row.name);
        platform.readLink(adapter);
        QVERIFY2(adapter.ethernet == row.ethernet, row.name);
        QVERIFY2(adapter.speedMbps == row.speed, row.name);
    }
}

void CoreTest::memoryFromProc() {
    QTemporaryDir root;
    // Only the MemTotal line counts, and MemFree is ignored.
    writeFile(root.filePath("proc/meminfo"), "MemTotal:       16318480 kB\nMemFree:         1000000 kB\n");
    const LinuxPlatform platform(root.filePath("proc"), root.filePath("net"));
    // The kB figure is scaled by 1024: 16318480 kB gives 16710123520 bytes.
    QCOMPARE(platform.totalPhysicalMemory(), quint64(16318480ULL * 1024ULL));
}

void CoreTest::realPlatformAnswers() {
    // The default roots read the running system, so this test expects at least one adapter holding
    // 127.0.0.1.
    const LinuxPlatform platform;
    QVERIFY(platform.totalPhysicalMemory() > 0);
    QVERIFY(platform.processorCount() >= 1);
    QVERIFY(platform.freeDiskSpace(QDir::tempPath()).has_value());
    // A folder that does not exist yields no value instead of 0, so "unknown" stays apart from
    // "full".
    QVERIFY(!platform.freeDiskSpace(QStringLiteral("/no/such/folder/at/all")).has_value());
    bool sawLoopback = false;
    for (const NetAdapter& adapter : platform.adapters()) {
        // The loopback address marks the lo adapter, which must never count as Ethernet.
        if (adapter.ipv4.contains(QStringLiteral("127.0.0.1"))) {
            sawLoopback = true;
            QVERIFY(!adapter.ethernet);
        }
    }
    QVERIFY(sawLoopback);
}

// ---- connection log -----------------------------------------------------------------------------

void CoreTest::connectionLog() {
    QTemporaryDir base;
    // The log lives in a log folder under the given base, which the next line checks.
    const ConnectionLog log{QDir(base.path())};
    QCOMPARE(log.filePath(), base.filePath("log/log.txt"));
    QVERIFY(log.ensureExists());
    QVERIFY(log.ensureExists());  // once only
    QVERIFY(log.append(QStringLiteral("GetDeviceSN: Error")));

    QFile file(log.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // ^ and $ pin the whole file to exactly two lines. The first is the "3D910 Log" header written
    // by ensureExists and the second is the appended entry. Each line carries a millisecond
    // timestamp, a colon and CRLF.
    const QRegularExpression line(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}:3D910 Log\\r\\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}:GetDeviceSN: Error\\r\\n$"));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

// ---- ROI pixel look-up --------------------------------------------------------------------------

void CoreTest::roiPixel_data() {
    QTest::addColumn<QByteArray>("ids");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("roi");
    QTest::addColumn<int>("value");
    // Blocks (see roiPixel): 0 = (10,20)-(19,29), 1 = (15,25)-(40,30), 2 = (0,0)-(639,479),
    // 3 = malformed (right < left). Each pixel holds roi * 10000 + its index inside the ROI.
    QTest::newRow("inside ROI 0") << QByteArray("\x00", 1) << 1 << 12 << 21 << true << 0 << (0 * 10000 + 1 * 10 + 2);
    // For ROI 0, at (12,21) the index is (21-20)*10 + (12-10) = 12, because the ROI is 10 pixels
    // wide. At the top-left corner the index is 0.
    QTest::newRow("top-left corner") << QByteArray("\x00", 1) << 1 << 10 << 20 << true << 0 << 0;
    // The bottom-right corner is inclusive: (29-20)*10 + (19-10) = 99.
    QTest::newRow("bottom-right corner") << QByteArray("\x00", 1) << 1 << 19 << 29 << true << 0 << 99;
    // Both ROIs hold (16,26), and the later id in the list wins. ROI 1 is 26 wide: (26-25)*26 +
    // (16-15) = 27, giving 10027.
    QTest::newRow("overlap: last listed wins") << QByteArray("\x00\x01", 2) << 2 << 16 << 26 << true << 1
                                               << (1 * 10000 + 1 * 26 + 1);
    // With the order reversed, ROI 0 wins: (26-20)*10 + (16-10) = 66.
    QTest::newRow("overlap, other order") << QByteArray("\x01\x00", 2) << 2 << 16 << 26 << true << 0
                                          << (0 * 10000 + 6 * 10 + 6);
    // A miss reports roi 99 and value 0.
    QTest::newRow("outside every ROI") << QByteArray("\x00\x01", 2) << 2 << 100 << 100 << false << 99 << 0;
    // count 1 limits the search to the first id, so full-frame ROI 2, listed second, is never
    // checked.
    QTest::newRow("listed but not counted") << QByteArray("\x00\x02", 2) << 1 << 100 << 100 << false << 99 << 0;
    // Ids of 8 or more are skipped, even though ROI 0 would hold the pixel.
    QTest::newRow("id 8 and up skipped") << QByteArray("\x08\xff", 2) << 2 << 12 << 21 << false << 99 << 0;
    // A count of 200 is clamped to 8 slots. Id 2 covers the whole 640x480 frame: 20000 + 479*640 +
    // 639 = 327199, which wraps to 327199 mod 65536 in the uint16 value.
    QTest::newRow("count above 8 clamped") << QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8) << 200 << 639 << 479
                                           << true << 2 << (2 * 10000 + 479 * 640 + 639) % 65536;
    // ROI 3 has right 3 < left 9, so it is skipped instead of yielding a negative width.
    QTest::newRow("malformed rectangle skipped") << QByteArray("\x03", 1) << 1 << 5 << 5 << false << 99 << 0;
}

void CoreTest::roiPixel() {
    QFETCH(QByteArray, ids);
    QFETCH(int, count);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, found);
    QFETCH(int, roi);
    QFETCH(int, value);

    // Only the first four blocks are filled, and the rest stay default. The header never lists ids
    // that point to those empty blocks.
    std::array<RoiBlock, kRoiCount> blocks;
    // Each rect is left, top, right, bottom, all inclusive.
    const std::array<std::array<uint16_t, 4>, 4> rects{{{10, 20, 19, 29}, {15, 25, 40, 30}, {0, 0, 639, 479}, {9, 0, 3, 9}}};
    for (size_t r = 0; r < rects.size(); ++r) {
        blocks[r].rect = rects[r];
        blocks[r].distance.assign(kImagePixels, 0);
        for (size_t i = 0; i < blocks[r].distance.size(); ++i) {
            // Each block holds r*10000 + index, cast to uint16, so large indices wrap just as the
            // expected value in the data does.
            blocks[r].distance[i] = static_cast<uint16_t>(r * 10000 + i);
        }
    }
    RoiFrameHeader header;
    // At most kRoiCount ids are copied, whatever the length of the data row.
    for (int i = 0; i < ids.size() && i < kRoiCount; ++i) {
        header.ids[static_cast<size_t>(i)] = static_cast<uint8_t>(ids[i]);
    }
    header.count = static_cast<uint8_t>(count);

    const RoiPixelHit hit = locateRoiPixel(blocks, header, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    QCOMPARE(hit.found, found);
    QCOMPARE(int(hit.roi), roi);
    QCOMPARE(int(hit.value), value);
}

// ---- devices against the simulator --------------------------------------------------------------

void CoreTest::removingTheOnlyDeviceLeavesNone() {
    // camera is declared before params, so params is destroyed first and its devices let go of the
    // link while the simulator still runs.
    auto camera = startCamera();
    QVERIFY(camera);
    GlobalParams params;
    auto* device = new KOR910Device;
    // On success Connect gives the device its handle. removeDevice below finds the device by that
    // handle.
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    params.addDevice(device);
    QCOMPARE(params.currentDevice(), device);
    QVERIFY(params.hasDevice());

    QCOMPARE(int(params.removeDevice(device->handle())), int(KOR3D_OK));
    QCOMPARE(params.deviceCount(), 0);
    QCOMPARE(params.currentDevice(), nullptr);
    // 99 is the id reported when no device is current.
    QCOMPARE(int(params.currentDeviceId()), 99);
    QVERIFY(!params.hasDevice());
    QTRY_VERIFY_WITH_TIMEOUT(!camera->clientConnected(), 5000);  // the link was closed
    // Removing from an empty registry, or removing an unknown handle, gives KOR3D_FAILED.
    QCOMPARE(int(params.removeDevice(0)), int(KOR3D_FAILED));
}

void CoreTest::removingOneOfSeveralMakesTheLastCurrent() {
    // cameras comes before params so that it outlives the devices, which params drops first when
    // the test ends.
    std::vector<std::unique_ptr<kor3d::sim::Camera>> cameras;
    GlobalParams params;
    std::vector<uint8_t> handles;
    for (int i = 0; i < 3; ++i) {
        cameras.push_back(startCamera());
        QVERIFY(cameras.back());
        auto* device = new KOR910Device;
        QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), cameras.back()->port())), int(KOR3D_OK));
        params.addDevice(device);
        handles.push_back(device->handle());
    }
    QCOMPARE(params.deviceCount(), 3);
    // The device added last becomes current.
    QCOMPARE(params.currentDeviceId(), handles[2]);

    // The current one is removed: the last remaining one becomes current.
    QCOMPARE(int(params.removeDevice(handles[2])), int(KOR3D_OK));
    QCOMPARE(params.currentDeviceId(), handles[1]);
    QCOMPARE(params.currentDevice()->handle(), handles[1]);

    // A device that is not current is removed: still the last remaining one.
    params.switchDevice(handles[0]);
    // switchDevice takes a handle, not a list index.
    QCOMPARE(params.currentDeviceId(), handles[0]);
    QCOMPARE(int(params.removeDevice(handles[0])), int(KOR3D_OK));
    QCOMPARE(params.currentDeviceId(), handles[1]);
    // findDeviceIndex answers 255 for a handle that is no longer held, and gives the list position
    // otherwise. handles[1] has moved to position 0.
    QCOMPARE(params.findDeviceIndex(handles[0]), uint8_t(255));
    QCOMPARE(params.findDeviceIndex(handles[1]), uint8_t(0));

    QCOMPARE(int(params.removeDevice(handles[1])), int(KOR3D_OK));
    // Removing the last device clears the current id back to 99.
    QCOMPARE(int(params.currentDeviceId()), 99);
    QCOMPARE(params.currentDevice(), nullptr);
}

void CoreTest::switchDevice() {
    std::vector<std::unique_ptr<kor3d::sim::Camera>> cameras;
    GlobalParams params;
    for (int i = 0; i < 2; ++i) {
        cameras.push_back(startCamera());
        QVERIFY(cameras.back());
        auto* device = new KOR910Device;
        QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), cameras.back()->port())), int(KOR3D_OK));
        params.addDevice(device);
    }
    // The handles are read back from list positions instead of being assumed to be 0 and 1.
    const uint8_t first = params.deviceAt(0)->handle();
    const uint8_t second = params.deviceAt(1)->handle();
    params.switchDevice(first);
    QCOMPARE(params.currentDeviceId(), first);
    params.switchDevice(3);  // not connected: nothing changes
    QCOMPARE(params.currentDeviceId(), first);
    params.switchDevice(second);
    QCOMPARE(params.currentDevice(), params.deviceAt(1));
    params.switchDevice(4);  // 4 and up: no current device
    QCOMPARE(params.currentDevice(), nullptr);
    QCOMPARE(int(params.currentDeviceId()), 99);
    QCOMPARE(params.deviceCount(), 2);
    // With no current device, averageDistance reports 65535.
    QCOMPARE(params.averageDistance(), uint16_t(65535));
}

void CoreTest::connectFailureStoresNothing() {
    // A port on 127.0.0.1 where nothing listens: a camera that was just stopped.
    uint16_t port = 0;
    {
        // The simulator is stopped at the end of this block, so its port is free and nothing
        // answers there.
        auto camera = startCamera();
        QVERIFY(camera);
        port = camera->port();
    }
    KOR910Device device;
    // A failed Connect leaves handle 99, an empty ip and port 0, so nothing of the attempt is
    // kept.
    QCOMPARE(int(device.Connect(QStringLiteral("127.0.0.1"), port)), int(KOR3D_FAILED));
    QCOMPARE(int(device.handle()), 99);
    QVERIFY(device.ip().isEmpty());
    QCOMPARE(int(device.port()), 0);
}

void CoreTest::fullDepthFramesReachTheCopy() {
    auto camera = startCamera();
    QVERIFY(camera);
    auto device = std::make_unique<KOR910Device>();
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    // RegisterOutput comes before the run starts, so that streamed frames reach this device and
    // its ShowImg signal.
    QCOMPARE(int(device->RegisterOutput()), int(KOR3D_OK));
    FrameCounter counter;
    // The device emits from the library's stream thread, so the signal is queued. The QTRY macros
    // below spin the event loop that delivers it.
    connect(device.get(), &KOR910Device::ShowImg, &counter, &FrameCounter::onShowImg);

    QCOMPARE(int(device->SetOutputDataType(KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));
    device->setCurveRecording(true);
    device->setCurveSource(2);  // the selected pixel
    device->setSelectedPixel(100, 50);
    QCOMPARE(int(device->SetRunMode(true)), int(KOR3D_OK));
    QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3, 10000);
    QCOMPARE(int(device->SetRunMode(false)), int(KOR3D_OK));
    // Once the run stops, the test waits until the newest frame is the last one published, so that
    // no frame is still being copied during the checks below.
    QTRY_COMPARE_WITH_TIMEOUT(device->latestFrame()->sequence, device->framesPublished(), 2000);

    const kor910::FramePtr frame = device->latestFrame();
    // Full depth reads back as output type 1.
    QCOMPARE(device->outputDataType(), 1U);
    // The distance buffer is row-major with 640 columns, so (100,50) sits at 50*640 + 100 = 32100.
    const uint16_t pixel = frame->distance[50 * 640 + 100];
    QCOMPARE(device->selectedValue(), pixel);
    QCOMPARE(frame->selectedValue, pixel);
    QVERIFY(pixel != 0);
    // curveSamples and newSampleCount are read under dataMutex, which the stream thread's copy
    // shares.
    QMutexLocker lock(&device->dataMutex());
    QCOMPARE(device->curveSamples().size(), size_t(KOR910Device::kCurveLength));
    QVERIFY(device->newSampleCount() >= 3);
    // Curve samples hold the pixel divided by 1000, so a reading of 1234 appears as 1.234.
    QCOMPARE(device->curveSamples().back(), pixel / 1000.0);
    // The lock is released before curveSnapshot, which the test calls without holding dataMutex.
    lock.unlock();
    const KOR910Device::CurveSnapshot curve = device->curveSnapshot();
    QCOMPARE(curve.samples.size(), size_t(KOR910Device::kCurveLength));
    QCOMPARE(curve.samples.back(), pixel / 1000.0);
    QVERIFY(device->takeFrameCount() >= 3);
    // takeFrameCount resets its count, so a second call straight after returns 0.
    QCOMPARE(device->takeFrameCount(), 0U);
}

// The test runs with no GUI: only a core application and event loop, which the queued signals
// need.
QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
