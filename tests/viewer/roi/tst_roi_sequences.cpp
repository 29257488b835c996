// The ROI command sequences against a simulated camera on 127.0.0.1: which commands reach the
// camera in which order, what the camera holds afterwards, and what the ROI tables say.
#include "RoiSequences.h"

#include "support/sdk_harness.h"
#include "sim/frames.h"
#include "sim/scene.h"

#include <QtTest>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

using namespace kor910::roi;
namespace sim = kor3d::sim;

namespace {

// "AC B1 02 E8 03": code and payload without the address byte; heartbeats left out.
std::vector<std::string> commandLines(const sim::Camera& camera) {
    std::vector<std::string> out;
    for (const auto& c : camera.commands()) {
        if (c.code == 0xBF) continue;
        // Room for " XX" and the terminating null.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", c.code);
        std::string line = buf;
        for (size_t i = 1; i < c.payload.size(); ++i) {
            std::snprintf(buf, sizeof buf, " %02X", c.payload[i]);
            line += buf;
        }
        out.push_back(line);
    }
    return out;
}

// Little-endian, low byte first: 1000 = 0x03E8 gives "E8 03" and 2000 gives "D0 07", as the camera
// receives 16-bit values in payloads.
std::string hex16(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X %02X", v & 0xFF, v >> 8);
    return buf;
}

// The commands once at least n of them arrived (run-mode commands are sent without waiting for
// an answer, so the last may still be on its way), or what arrived within two seconds.
std::vector<std::string> settledLines(const sim::Camera& camera, size_t n) {
    // Polls every 5 ms. On timeout it returns the shorter list, so the comparison then fails and
    // shows what did arrive.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto lines = commandLines(camera);
    while (lines.size() < n && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = commandLines(camera);
    }
    return lines;
}

// Joins command lines with " | " for the failure message of COMPARE_LINES.
QString joined(const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << QString::fromStdString(s);
    return l.join(QStringLiteral(" | "));
}

#define COMPARE_LINES(actual, expected)                                                                       \
    QVERIFY2((actual) == (expected),                                                                          \
             qPrintable(QStringLiteral("\n got  %1\n want %2").arg(joined(actual), joined(expected))))

// The newest solid-ROI record, taken in the output callback.
struct SolidCapture {
    // Written on the SDK's callback thread and read by the test thread.
    std::mutex mutex;
    KOR3D_SolidRoiParam records[kRoisPerGroup]{};  // guarded by mutex
    int frames = 0;                                // guarded by mutex

    // Reads the record into a local array first, so the lock is not held during the SDK call. A
    // failed read neither copies nor counts the frame.
    static void onFrame(uint8_t handle, uint8_t event, void* user) {
        if (event != EVENT_SOLID_ROI) return;
        auto* self = static_cast<SolidCapture*>(user);
        KOR3D_SolidRoiParam r[kRoisPerGroup];
        if (KOR3D_GetOutSolidRoiParam_CB(handle, r) != KOR3D_OK) return;
        std::lock_guard<std::mutex> lock(self->mutex);
        std::copy(std::begin(r), std::end(r), std::begin(self->records));
        ++self->frames;
    }
    // Waits up to two seconds for a solid-ROI frame after the given count.
    bool waitBeyond(int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (frames > count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    uint16_t average(int roi) {
        std::lock_guard<std::mutex> lock(mutex);
        return records[roi].values[solid_value::AverageDistance];
    }
};

// kOldFirmware is rejected by firmwareReadsSolidRois and kCurrentFirmware is accepted. The test
// below shows that a last byte of 5 instead of 4, or a fifth byte of 2, is also accepted.
const uint8_t kCurrentFirmware[6] = {23, 6, 12, 1, 3, 2};
const uint8_t kOldFirmware[6] = {21, 6, 9, 1, 1, 4};

}  // namespace

class RoiSequencesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { sim::Scene::instance(); }  // rendered once, before the first frame is due
    void init();
    void cleanup();
    void connectReadsBothGroupsInOrder();
    void connectOnOldFirmwareSkipsSolidReads();
    void connectFailureIsReported();
    void switchRereadsTheCurrentGroup();
    void doubleClickSendsAndMeasuresTheReference();
    void doubleClickWithAGroupTheCameraDoesNotKeep();
    void configSendStopsAtTheFirstBadRange();
    void configSendWithContinuousMeasurement();
    void configGroupChangeAndClearAll();
    void alarmCellFollowsTheCamerasAlarm();
    void drawingWindowGroupSliderAndOpen();

private:
    std::unique_ptr<sim::Camera> camera_;
    // cleanup disconnects only handles below KOR3D_MAX_DEVICES, so KOR3D_NO_DEVICE means nothing
    // to release.
    uint8_t handle_ = KOR3D_NO_DEVICE;
    std::vector<int> pauses_;
    // Sequences pause through this callable, which records each duration instead of waiting, so
    // tests can check how many pauses of which length happened.
    Pause recordPause() {
        return [this](int ms) { pauses_.push_back(ms); };
    }
};

// Each test gets a new camera at 30 fps. Commands from connecting are cleared, so the expected
// lines hold only the sequence under test.
void RoiSequencesTest::init() {
    sim::Options options;
    options.sceneStep = 0;  // the same picture in every frame
    options.fps = 30;
    camera_ = kor3d::test::startCamera(options);
    QVERIFY(camera_ != nullptr);
    handle_ = kor3d::test::connectTo(*camera_);
    QVERIFY(handle_ < KOR3D_MAX_DEVICES);
    camera_->clearCommands();
    pauses_.clear();
}

// Disconnects before the camera is destroyed.
void RoiSequencesTest::cleanup() {
    if (handle_ < KOR3D_MAX_DEVICES) KOR3D_DisConnect(handle_);
    handle_ = KOR3D_NO_DEVICE;
    camera_.reset();
}

// Per group: select it (A9), read the current group (AA), then read both configurations (A3, B3)
// of each of the 8 ROIs. A9 00 then returns the camera to group 0.
void RoiSequencesTest::connectReadsBothGroupsInOrder() {
    camera_->updateState([](sim::CameraState& s) {
        s.roiGroups[1].rois[2] = {0, true, {10, 20, 30, 40}, {}};
        s.roiGroups[0].rois[5].rect = {0, 20, 30, 40};  // a zero coordinate: not drawn
        s.roiGroups[0].solid[6].enabled = true;
    });
    RoiTables t;
    const auto r = readRoisAtConnect(handle_, kCurrentFirmware, t, recordPause());
    QVERIFY(r.ok);
    QVERIFY(r.roiState);

    std::vector<std::string> want;
    for (int g = 0; g < 2; ++g) {
        want.push_back("AC A9 0" + std::to_string(g));
        want.push_back("AC AA");
        for (int k = 0; k < 8; ++k) {
            want.push_back("AC A3 0" + std::to_string(k));
            want.push_back("AC B3 0" + std::to_string(k));
        }
        want.push_back("AC A9 00");
    }
    COMPARE_LINES(commandLines(*camera_), want);
    // Sixteen pauses of 10 ms, eight per group.
    QCOMPARE(pauses_, std::vector<int>(16, 10));

    QVERIFY(t.drawing[1][2].drawn);
    QCOMPARE(t.drawing[1][2].rect, (Rect{10, 20, 30, 40}));
    QVERIFY(!t.drawing[0][5].drawn);
    QCOMPARE(t.roiConf[1][2].enabled, uint8_t(1));
    QCOMPARE(t.solidConf[0][6].enabled, uint8_t(1));
    QCOMPARE(camera_->state().roiGroup, uint8_t(0));
}

void RoiSequencesTest::connectOnOldFirmwareSkipsSolidReads() {
    camera_->updateState([](sim::CameraState& s) { s.roiGroups[0].solid[6].enabled = true; });
    RoiTables t;
    const auto r = readRoisAtConnect(handle_, kOldFirmware, t, recordPause());
    QVERIFY(r.ok);
    QVERIFY(!r.roiState);  // only the solid ROI is enabled, and it is not read
    for (const auto& line : commandLines(*camera_)) QVERIFY2(line.rfind("AC B3", 0) != 0, line.c_str());
    // Per group: A9, AA, eight A3 reads and A9 00, so 22 lines.
    QCOMPARE(commandLines(*camera_).size(), size_t(2 * (2 + 8 + 1)));
    const uint8_t rev5[6] = {21, 6, 9, 1, 1, 5};
    const uint8_t minor2[6] = {21, 6, 9, 1, 2, 0};
    QVERIFY(firmwareReadsSolidRois(rev5));
    QVERIFY(firmwareReadsSolidRois(minor2));
    QVERIFY(!firmwareReadsSolidRois(kOldFirmware));
}

void RoiSequencesTest::connectFailureIsReported() {
    // The camera drops its replies for this call; the setting is restored before the checks.
    camera_->faults().dropReplies = -1;
    RoiTables t;
    const auto r = readRoisAtConnect(handle_, kCurrentFirmware, t, recordPause());
    camera_->faults().dropReplies = 0;
    QVERIFY(!r.ok);
    // Stopped at the first call: nothing read, nothing more sent.
    COMPARE_LINES(commandLines(*camera_), std::vector<std::string>{"AC A9 00"});
}

// The switch re-reads the camera's current group without selecting one, so no A9 line appears, and
// currentGroup follows the camera (1).
void RoiSequencesTest::switchRereadsTheCurrentGroup() {
    camera_->updateState([](sim::CameraState& s) {
        s.roiGroup = 1;
        auto& solid = s.roiGroups[1].solid[4];
        solid.enabled = true;
        solid.rect = {100, 110, 200, 210};
    });
    RoiTables t;
    t.drawing[1][0].drawn = true;  // stale
    const auto r = rereadRoisOnSwitch(handle_, t, recordPause());
    QVERIFY(r.ok);
    QVERIFY(r.roiState);
    std::vector<std::string> want{"AC AA"};
    for (int k = 0; k < 8; ++k) {
        want.push_back("AC A3 0" + std::to_string(k));
        want.push_back("AC B3 0" + std::to_string(k));
    }
    COMPARE_LINES(commandLines(*camera_), want);
    QCOMPARE(pauses_, std::vector<int>(8, 10));
    QCOMPARE(t.currentGroup, uint8_t(1));
    QVERIFY(t.drawing[1][4].drawn);
    QCOMPARE(t.drawing[1][4].rect, (Rect{100, 110, 200, 210}));
    // The stale drawn flag is replaced by what the solid ROIs say.
    QVERIFY(!t.drawing[1][0].drawn);
}

void RoiSequencesTest::doubleClickSendsAndMeasuresTheReference() {
    SolidCapture capture;
    // The capture is passed as user data, so the callback is removed at the end before it goes out
    // of scope.
    QCOMPARE(KOR3D_SetOutputCallBack(&SolidCapture::onFrame, handle_, &capture), uint8_t(KOR3D_OK));
    const Rect wall{20, 20, 120, 100};  // the back wall, left of the poster
    RoiTables t;
    t.drawing[0][2].drawn = true;
    t.drawing[0][2].rect = wall;

    SendHooks hooks;
    hooks.pause = recordPause();
    hooks.averageDistance = [&](int roi) { return capture.average(roi); };
    // The window handles events for 100 ms; here: until the frame of the single measurement is in.
    hooks.waitProcessingEvents = [&](int) { capture.waitBeyond(0); };
    // Arguments after the ROI index: range limits 0.0 and 0.0, sent as zeros in B2, and no
    // continuous measurement.
    const auto r = sendDrawnRoi(handle_, t, 2, 0.0, 0.0, false, hooks);
    QVERIFY(r.ok());
    QCOMPARE(r.group, 0);

    // What the camera measures over the rectangle (no range limit): the reference it now holds.
    const auto area = sim::roiStats(sim::Scene::instance().step(0), sim::RoiRect{20, 20, 120, 100});
    // The wall's average must differ from the provisional reference of 1000 mm sent first, or the
    // two B1 lines could not tell the measured value from the placeholder.
    QVERIFY(area.averageDistance > 3000);
    QCOMPARE(r.reference, area.averageDistance);
    const auto solid = camera_->state().roiGroups[0].solid[2];
    QVERIFY(solid.enabled);
    QCOMPARE(solid.referenceMm, area.averageDistance);
    QCOMPARE(solid.rect.left, uint16_t(20));
    QCOMPARE(solid.rect.bottom, uint16_t(100));

    // Order: read group, rectangle, provisional reference 1000, range, enable, one measurement,
    // measured reference, another measurement.
    const std::vector<std::string> want{
        "AC AA",
        "AC A1 02 " + hex16(20) + " " + hex16(20) + " " + hex16(120) + " " + hex16(100),
        "AC B1 02 " + hex16(1000),
        "AC B2 02 00 00 00 00",
        "AC B4 02 01",
        "A3 01 01",
        "AC B1 02 " + hex16(area.averageDistance),
        "A3 01 01",
    };
    // The last A3 is sent without waiting for a reply, so the lines are awaited.
    COMPARE_LINES(settledLines(*camera_, want.size()), want);
    QCOMPARE(pauses_, std::vector<int>(5, 10));

    const KOR3D_SolidRoiConf& entry = t.solidConf[0][2];
    QCOMPARE(entry.enabled, uint8_t(1));
    QCOMPARE(entry.referenceDistance, area.averageDistance);
    QCOMPARE(rectOf(entry), wall);
    QVERIFY(t.refreshRequest);
    QVERIFY(t.roiChanged);
    KOR3D_SetOutputCallBack(nullptr, handle_, nullptr);
}

void RoiSequencesTest::doubleClickWithAGroupTheCameraDoesNotKeep() {
    // Group 5 is outside the two groups the tables hold, so reading the group fails.
    camera_->updateState([](sim::CameraState& s) { s.roiGroup = 5; });
    RoiTables t;
    t.drawing[0][1].drawn = true;
    SendHooks hooks;
    hooks.pause = recordPause();
    const auto r = sendDrawnRoi(handle_, t, 1, 2.0, 0.5, true, hooks);
    QCOMPARE(int(r.failure), int(Failure::ReadFailed));
    // Continuous measurement was paused for the sequence and runs again after the failure.
    COMPARE_LINES(settledLines(*camera_, 3), (std::vector<std::string>{"A3 01 00", "AC AA", "A3 01 02"}));
    QVERIFY(!t.refreshRequest);
    // Leaves the camera in standby, since the failed sequence restarted continuous measurement.
    KOR3D_SetRunMode(handle_, KOR3D_RUN_STANDBY);
}

void RoiSequencesTest::configSendStopsAtTheFirstBadRange() {
    camera_->updateState([](sim::CameraState& s) {
        s.roiGroup = 1;
        for (int k : {1, 3, 5}) s.roiGroups[1].solid[size_t(k)].enabled = true;
    });
    RoiTables t;
    QVERIFY(readConfigTable(handle_, t));
    QCOMPARE(t.currentGroup, uint8_t(1));
    camera_->clearCommands();

    std::array<RowValues, kRoisPerGroup> rows{};
    // Fields in order: reference 0.5 m, range maximum 2.0 m, range minimum 0.29 m and alarm
    // threshold 40.
    for (auto& row : rows) row = RowValues{0.5f, 2.0f, 0.29f, 40};
    rows[3].rangeMaxM = 1.5f;  // below its minimum of 2.0
    rows[3].rangeMinM = 2.0f;
    rows[2].rangeMaxM = 0.0f;  // disabled: never looked at
    rows[2].rangeMinM = 9.0f;
    // Rows are checked while sending, so ROI 1 is fully written before ROI 3 fails. ROI 5 is never
    // sent, and no measurement follows.
    const auto r = sendConfigTable(handle_, t, rows, false, recordPause());
    QCOMPARE(int(r.failure), int(Failure::RangeCheck));
    QCOMPARE(r.roi, 3);
    // Per enabled ROI: range (B2), reference (B1), threshold (B5), enable (B4).
    COMPARE_LINES(commandLines(*camera_), (std::vector<std::string>{
                                             "AC AA", "AC B2 01 " + hex16(2000) + " " + hex16(290),
                                             "AC B1 01 " + hex16(500), "AC B5 01 " + hex16(40), "AC B4 01 01"}));
    const auto s = camera_->state().roiGroups[1].solid;
    QCOMPARE(s[1].referenceMm, uint16_t(500));
    QCOMPARE(s[1].rangeMinMm, uint16_t(290));
    QCOMPARE(s[1].alarmThresholdMm, uint16_t(40));
    QCOMPARE(s[5].referenceMm, uint16_t(0));  // after the bad one: not sent
    QCOMPARE(t.solidConf[1][1].referenceDistance, uint16_t(500));
    QVERIFY(!t.refreshRequest);
}

void RoiSequencesTest::configSendWithContinuousMeasurement() {
    camera_->updateState([](sim::CameraState& s) { s.roiGroups[0].solid[6].enabled = true; });
    RoiTables t;
    QVERIFY(readConfigTable(handle_, t));
    camera_->clearCommands();
    std::array<RowValues, kRoisPerGroup> rows{};
    rows[6] = RowValues{1.25f, 3.0f, 1.0f, 100};
    const auto r = sendConfigTable(handle_, t, rows, true, recordPause());
    QVERIFY(r.ok());
    // Continuous measurement is paused (A3 01 00) before the writes and restarted (A3 01 02) after
    // them.
    COMPARE_LINES(settledLines(*camera_, 7),
                  (std::vector<std::string>{"A3 01 00", "AC AA", "AC B2 06 " + hex16(3000) + " " + hex16(1000),
                                            "AC B1 06 " + hex16(1250), "AC B5 06 " + hex16(100), "AC B4 06 01",
                                            "A3 01 02"}));
    QCOMPARE(pauses_, (std::vector<int>{10, 10, 10, 10, 10}));
    QVERIFY(t.refreshRequest);
    QVERIFY(t.roiChanged);
    QCOMPARE(camera_->state().roiGroups[0].solid[6].alarmThresholdMm, uint16_t(100));
    // Stops the continuous measurement the sequence restarted.
    KOR3D_SetRunMode(handle_, KOR3D_RUN_STANDBY);
}

void RoiSequencesTest::configGroupChangeAndClearAll() {
    camera_->updateState([](sim::CameraState& s) {
        s.roiGroups[1].solid[0].enabled = true;
        s.roiGroups[1].solid[0].rect = {5, 5, 50, 50};
    });
    RoiTables t;
    // Selecting a group reads only the solid configurations (B3), not the A3 ones.
    auto r = changeConfigGroup(handle_, t, 1, false);
    QVERIFY(r.ok());
    QCOMPARE(t.currentGroup, uint8_t(1));
    QVERIFY(t.roiChanged);
    QCOMPARE(t.solidConf[1][0].enabled, uint8_t(1));
    std::vector<std::string> want{"AC A9 01", "AC AA"};
    for (int k = 0; k < 8; ++k) want.push_back("AC B3 0" + std::to_string(k));
    COMPARE_LINES(commandLines(*camera_), want);

    camera_->clearCommands();
    t.drawing[1][0].drawn = true;
    r = clearAllRois(handle_, t, false, recordPause());
    QVERIFY(r.ok());
    want.clear();
    // Per ROI the solid ROI is disabled and its rectangle zeroed, then one measurement follows,
    // with sixteen pauses of 2 ms.
    for (int k = 0; k < 8; ++k) {
        want.push_back("AC B4 0" + std::to_string(k) + " 00");
        want.push_back("AC A1 0" + std::to_string(k) + " 00 00 00 00 00 00 00 00");
    }
    want.push_back("A3 01 01");
    COMPARE_LINES(settledLines(*camera_, want.size()), want);
    QCOMPARE(pauses_, std::vector<int>(16, 2));
    QVERIFY(!t.drawing[1][0].drawn);
    QCOMPARE(t.solidConf[1][0].enabled, uint8_t(0));
    QVERIFY(!camera_->state().roiGroups[1].solid[0].enabled);
    QVERIFY(t.refreshRequest);

    // A group outside 0..1: write failure, nothing sent, the table keeps its group.
    camera_->clearCommands();
    r = changeConfigGroup(handle_, t, 2, false);
    QCOMPARE(int(r.failure), int(Failure::WriteFailed));
    QCOMPARE(t.currentGroup, uint8_t(1));
    QVERIFY(commandLines(*camera_).empty());
}

void RoiSequencesTest::alarmCellFollowsTheCamerasAlarm() {
    SolidCapture capture;
    QCOMPARE(KOR3D_SetOutputCallBack(&SolidCapture::onFrame, handle_, &capture), uint8_t(KOR3D_OK));
    camera_->updateState([](sim::CameraState& s) {
        auto& solid = s.roiGroups[0].solid[3];
        solid.enabled = true;
        solid.rect = {20, 20, 120, 100};  // the back wall, 3.6 m away
    });
    RoiTables t;
    QVERIFY(readConfigTable(handle_, t));

    // Threshold 3.7 m with the reference behind it: the wall is nearer, the ROI is in alarm.
    std::array<RowValues, kRoisPerGroup> rows{};
    // Reference 4.0 m, no range limits, threshold 3700.
    rows[3] = RowValues{4.0f, 0.0f, 0.0f, 3700};
    QVERIFY(sendConfigTable(handle_, t, rows, false, recordPause()).ok());  // ends with one measurement
    QVERIFY(capture.waitBeyond(0));
    {
        // The callback thread writes the records, so they are copied under its lock.
        std::lock_guard<std::mutex> lock(capture.mutex);
        t.takeSolidRecord(capture.records);
    }
    QCOMPARE(t.solidResults[3].alarmState, uint16_t(1));
    QCOMPARE(int(alarmCells(t)[3]), int(AlarmCell::Red));
    // ROI 2 is not enabled, so its cell is unchanged.
    QCOMPARE(int(alarmCells(t)[2]), int(AlarmCell::Unchanged));

    // Threshold 3.5 m: the wall is not nearer than that.
    rows[3].alarmThreshold = 3500;
    QVERIFY(sendConfigTable(handle_, t, rows, false, recordPause()).ok());
    // Waits for the frame of the second send's measurement, beyond the first one.
    QVERIFY(capture.waitBeyond(1));
    {
        std::lock_guard<std::mutex> lock(capture.mutex);
        t.takeSolidRecord(capture.records);
    }
    QCOMPARE(int(alarmCells(t)[3]), int(AlarmCell::Black));
    KOR3D_SetOutputCallBack(nullptr, handle_, nullptr);
}

void RoiSequencesTest::drawingWindowGroupSliderAndOpen() {
    RoiTables t;
    // Group selection sends A9 01 and one measurement; the slider sends the reference (B1 04) and
    // another measurement.
    QVERIFY(selectDrawingGroup(handle_, t, 1, false).ok());
    QCOMPARE(t.currentGroup, uint8_t(1));
    QVERIFY(t.roiChanged);
    applyReferenceSlider(handle_, t, 4, 2500, false);
    QCOMPARE(t.solidConf[1][4].referenceDistance, uint16_t(2500));
    COMPARE_LINES(settledLines(*camera_, 4),
                  (std::vector<std::string>{"AC A9 01", "A3 01 01", "AC B1 04 " + hex16(2500), "A3 01 01"}));
    QCOMPARE(camera_->state().roiGroups[1].solid[4].referenceMm, uint16_t(2500));

    camera_->clearCommands();
    // Opening reads the camera's group (AA) into the tables and measures once, with a single 10 ms
    // pause.
    const auto open = readGroupOnOpen(handle_, t, false, recordPause());
    QVERIFY(open.ok());
    QCOMPARE(open.group, 1);
    QVERIFY(t.refreshRequest);
    COMPARE_LINES(settledLines(*camera_, 2), (std::vector<std::string>{"AC AA", "A3 01 01"}));
    QCOMPARE(pauses_, std::vector<int>{10});
}

QTEST_GUILESS_MAIN(RoiSequencesTest)
#include "tst_roi_sequences.moc"
