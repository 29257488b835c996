// The viewer's spine: the command worker keeps the GUI thread free while a camera that streams
// answers a bracketed command (and sends what the GUI thread would have sent, in that order);
// frames are published once and coalesced; the busy guards keep their masks; the tool-window
// registry; the meminfo reader; free space is read for the chosen folder.
#include "chrome/ToolWindows.h"
#include "core/CommandWorker.h"
#include "core/DataFiles.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/MemInfo.h"
#include "core/Platform.h"
#include "viewer_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <vector>

namespace {

// The codes and payloads the camera received, heartbeats aside.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> received(const kor3d::sim::Camera& camera) {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> out;
    for (const auto& command : camera.commands()) out.emplace_back(command.code, command.payload);
    return out;
}

// A configuration sequence as a window would hand it over: write, pause, read back.
kor910::CommandResult integTimeJob(uint8_t handle, uint32_t value, const std::function<void(int)>& pause) {
    const uint8_t set = KOR3D_SetIntegTime(handle, value);
    if (set != KOR3D_OK) return {false, set, {}};
    pause(10);
    uint32_t back = 0;
    const uint8_t get = KOR3D_GetIntegTime(handle, &back);
    return {get == KOR3D_OK && back == value, get, {}};
}

class FakePlatform : public kor910::Platform {
public:
    uint64_t totalPhysicalMemory() const override { return 8ULL << 30; }
    unsigned processorCount() const override { return 4; }
    std::optional<uint64_t> freeDiskSpace(const QString& path) const override {
        asked.append(path);
        return path == QLatin1String("/media/usb/records") ? std::optional<uint64_t>(123456789) : std::nullopt;
    }
    std::vector<kor910::NetAdapter> adapters() const override { return {}; }
    mutable QStringList asked;
};

}  // namespace

class SpineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<KOR910Device*>(); }
    void bracketedCommandLeavesGuiRunning();
    void jobsRunInOrderAndReportToLiveReceivers();
    void framesAreCoalescedPerDevice();
    void guardsKeepTheirMasks_data();
    void guardsKeepTheirMasks();
    void flagSettersSignalChanges();
    void registryOpensByName();
    void memInfoFields();
    void freeSpaceOfTheChosenFolder();
};

void SpineTest::bracketedCommandLeavesGuiRunning() {
    auto camera = startCamera();
    QVERIFY(camera);
    KOR910Device device;
    QCOMPARE(int(device.Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    QCOMPARE(int(device.RegisterOutput()), int(KOR3D_OK));
    QCOMPARE(int(device.StopHeartbeat()), int(KOR3D_OK));
    QCOMPARE(int(device.SetOutputDataType(KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));
    QCOMPARE(int(device.SetRunMode(true)), int(KOR3D_OK));
    int frames = 0;
    connect(&device, &KOR910Device::frameReady, this, [&frames] { ++frames; });
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 5000);

    // What the GUI thread itself sends for the sequence, while streaming: the reference.
    camera->clearCommands();
    QVERIFY(integTimeJob(device.handle(), 700, [](int ms) { QThread::msleep(ms); }).ok);
    const auto direct = received(*camera);
    QVERIFY(direct.size() >= 4);  // standby bracket around each command
    QCOMPARE(int(direct.front().first), 0xA3);

    // The same sequence through the worker: the GUI thread keeps ticking and drawing meanwhile.
    camera->clearCommands();
    int ticks = 0;
    int framesWhileRunning = 0;
    bool done = false;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    connect(&device, &KOR910Device::frameReady, this, [&] {
        if (!done) ++framesWhileRunning;
    });
    tick.start();
    kor910::CommandResult result;
    device.commands()->submit(
        QStringLiteral("integration time"),
        [](const kor910::CommandContext& c) {
            return integTimeJob(c.handle(), 700, [&c](int ms) { c.pause(ms); });
        },
        this, [&](const kor910::CommandResult& r) {
            result = r;
            done = true;
        });
    QVERIFY(device.commands()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(result.ok);
    QCOMPARE(result.name, QStringLiteral("integration time"));
    QVERIFY(!device.commands()->busy());
    // Two bracketed commands take more than a second: a GUI thread blocked in them ticks never.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY2(framesWhileRunning >= 1, qPrintable(QString::number(framesWhileRunning)));
    QCOMPARE(received(*camera), direct);
    device.SetRunMode(false);
}

void SpineTest::jobsRunInOrderAndReportToLiveReceivers() {
    kor910::CommandWorker worker(kor910::kNoDevice);
    QSignalSpy busy(&worker, &kor910::CommandWorker::busyChanged);
    QSignalSpy finished(&worker, &kor910::CommandWorker::finished);
    std::vector<int> ran;  // written on the worker thread, read after the last report
    QStringList reported;
    auto* gone = new QObject;
    for (int i = 0; i < 3; ++i) {
        worker.submit(
            QString::number(i),
            [&ran, i](const kor910::CommandContext& c) {
                c.pause(5);
                ran.push_back(i);
                return kor910::CommandResult{true, KOR3D_OK, {}};
            },
            i == 1 ? gone : this, [&reported](const kor910::CommandResult& r) { reported << r.name; });
    }
    delete gone;  // its answer is dropped, the others arrive
    QCOMPARE(worker.pending(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 5000);
    QCOMPARE(ran, (std::vector<int>{0, 1, 2}));
    QCOMPARE(reported, (QStringList{"0", "2"}));
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

void SpineTest::framesAreCoalescedPerDevice() {
    auto camera = startCamera();
    QVERIFY(camera);
    GlobalParams params;
    auto* device = new KOR910Device;
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    params.addDevice(device);
    QCOMPARE(int(device->RegisterOutput()), int(KOR3D_OK));
    QCOMPARE(int(device->SetOutputDataType(KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));
    std::vector<kor910::FramePtr> seen;
    connect(&params, &GlobalParams::currentFrame, this, [&seen](const kor910::FramePtr& f) { seen.push_back(f); });
    int showImg = 0;
    connect(device, &KOR910Device::ShowImg, this, [&showImg] { ++showImg; });

    // The GUI thread is kept away while the camera streams: frames pile up in the library's
    // thread, yet one delivery at most waits, and it carries the newest frame.
    QCOMPARE(int(device->SetRunMode(true)), int(KOR3D_OK));
    QVERIFY(camera->waitForFrames(camera->framesSent() + 6, std::chrono::seconds(5)));
    QThread::msleep(300);
    QCOMPARE(int(device->SetRunMode(false)), int(KOR3D_OK));  // blocks this thread 200 ms more
    const uint64_t published = device->framesPublished();
    QVERIFY(published >= 5);
    QCoreApplication::processEvents();
    QCOMPARE(int(seen.size()), 1);
    QCOMPARE(showImg, 1);
    QCOMPARE(seen.front()->sequence, published);
    QCOMPARE(seen.front(), device->latestFrame());
    QCOMPARE(seen.front()->type, kor910::kFullDepth);
    QCOMPARE(seen.front()->distance.size(), size_t(kor910::kImagePixels));
    QCOMPARE(int(seen.front()->handle), int(device->handle()));

    // Frames of a device that is not current reach nobody through the fan-out.
    params.switchDevice(kor910::kMaxDevices);
    QCOMPARE(int(device->SingleMeasure()), int(KOR3D_OK));
    QTRY_COMPARE_WITH_TIMEOUT(device->latestFrame()->sequence, published + 1, 5000);
    QCOMPARE(int(seen.size()), 1);
}

void SpineTest::guardsKeepTheirMasks_data() {
    QTest::addColumn<int>("guard");
    QTest::addColumn<int>("mask");
    QTest::newRow("everything") << int(kor910::guard::Everything.mask) << 0xFF;
    QTest::newRow("device optional") << int(kor910::guard::DeviceOptional.mask) << 0xFE;
    QTest::newRow("measuring allowed") << int(kor910::guard::MeasuringAllowed.mask) << 0xFD;
    QTest::newRow("switch allowed") << int(kor910::guard::SwitchAllowed.mask) << 0xF9;
    QTest::newRow("recording allowed") << int(kor910::guard::RecordingAllowed.mask) << 0xF7;
    QTest::newRow("measuring and recording") << int(kor910::guard::MeasuringAndRecordingAllowed.mask) << 0xF1;
    QTest::newRow("storage allowed") << int(kor910::guard::PointCloudStorageAllowed.mask) << 0xDF;
    QTest::newRow("measuring and storage") << int(kor910::guard::MeasuringAndStorageAllowed.mask) << 0xD9;
}

void SpineTest::guardsKeepTheirMasks() {
    QFETCH(int, guard);
    QFETCH(int, mask);
    QCOMPARE(guard, mask);
    // Every combination of conditions gets the same answer by name as by mask.
    for (int state = 0; state < 32; ++state) {
        GlobalParams params;
        params.setContinuousRunning(state & 1);
        params.setDataRecording(state & 2);
        params.setFirmwareUpgrading(state & 4);
        params.setPointCloudStoring(state & 8);
        QCOMPARE(params.busyState(kor910::Guard{static_cast<uint8_t>(guard)}), params.busyState(uint8_t(mask)));
    }
}

void SpineTest::flagSettersSignalChanges() {
    GlobalParams params;
    params.setNotifier(std::make_unique<RecordingNotifier>());
    QSignalSpy busy(&params, &GlobalParams::busyChanged);
    QSignalSpy roi(&params, &GlobalParams::roiStateChanged);
    params.setContinuousRunning(true);
    params.setContinuousRunning(true);  // no change, no signal
    params.setDataRecording(true);
    params.setRoiState(true);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(roi.count(), 1);
    QVERIFY(params.isBusy(kor910::BusyFlag::Continuous));
    QVERIFY(!params.idle(kor910::guard::RecordingAllowed));  // no device
    auto* notices = static_cast<RecordingNotifier*>(params.notifier());
    QVERIFY(notices->sawBody(QStringLiteral("设备未连接!")));
    QVERIFY(params.idle(kor910::Guard{0x04}));  // a mask of no condition refuses nothing
}

void SpineTest::registryOpensByName() {
    QVERIFY(!kor910::ToolWindows::add({QString(), QString(), [](const kor910::ToolWindowContext&) { return nullptr; }}));
    QVERIFY(kor910::ToolWindows::add(
        {QStringLiteral("test-window"), QStringLiteral("a plain widget"),
         [](const kor910::ToolWindowContext& c) { return new QWidget(c.parent); }}));
    QVERIFY(!kor910::ToolWindows::add(
        {QStringLiteral("test-window"), QString(), [](const kor910::ToolWindowContext&) { return nullptr; }}));
    // The connection window registers itself from its own source file.
    QVERIFY(kor910::ToolWindows::names().contains(QStringLiteral("connection")));
    QVERIFY(kor910::ToolWindows::find(QStringLiteral("no-such-window")) == nullptr);
    std::unique_ptr<QWidget> made(kor910::ToolWindows::find(QStringLiteral("test-window"))->create({}));
    QVERIFY(made != nullptr);
}

void SpineTest::memInfoFields() {
    const kor910::MemInfo info =
        kor910::parseMemInfo("MemTotal:       16318480 kB\nMemFree:  1 kB\nMemAvailable:    8000000 kB\n");
    QCOMPARE(info.totalBytes.value_or(0), quint64(16318480ULL * 1024));
    QCOMPARE(info.availableBytes.value_or(0), quint64(8000000ULL * 1024));
    QVERIFY(!kor910::parseMemInfo("MemTotal: lots\n").totalBytes.has_value());
    QVERIFY(!kor910::readMemInfo(QStringLiteral("/no/such/proc")).availableBytes.has_value());
}

void SpineTest::freeSpaceOfTheChosenFolder() {
    FakePlatform platform;
    const auto free = DataFiles::freeSpaceFor(&platform, QStringLiteral("/media/usb/records/SIM00001+run.csv"));
    QCOMPARE(platform.asked, QStringList{"/media/usb/records"});
    QCOMPARE(free.value_or(0), quint64(123456789));
    QVERIFY(!DataFiles::freeSpaceFor(nullptr, QStringLiteral("/tmp/a.csv")).has_value());
}

QTEST_MAIN(SpineTest)
#include "tst_spine.moc"
