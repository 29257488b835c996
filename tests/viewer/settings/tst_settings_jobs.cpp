// The settings windows' camera conversations against a simulated camera on 127.0.0.1: the reads
// of each filling in their order and with their pauses, values equal to what the camera holds,
// every write changing the camera, and the input rules' values as they go out.
#include "SettingsJobs.h"

#include "KOR3D_SDK.h"
#include "sim/camera.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace kor910::settings;
namespace sim = kor3d::sim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kAddr = 0x01;  // the simulated camera's address byte

// Returns the raw bytes of value in host order, so on a little-endian host le<int16_t>(-42) gives
// 0xD6 0xFF; the expected payloads and seeded settings below are built this way to match the
// little-endian fields the camera exchanges.
template <typename T>
Bytes le(T value) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// Joins the parts in order into one buffer, e.g. cat({{kAddr, 0x01}, le<uint32_t>(50)}) gives the
// six bytes 01 01 32 00 00 00; an empty list gives an empty buffer.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One command as the camera received it: code and payload (address, sub-function, parameters).
struct Sent {
    uint8_t code;
    Bytes payload;
    // Both fields must match, so a QCOMPARE of single commands or of whole vectors of them checks
    // every payload byte as well as the code.
    bool operator==(const Sent& o) const { return code == o.code && payload == o.payload; }
};

// QtTest finds this overload by argument-dependent lookup when a QCOMPARE of two Sent values
// fails; it prints the code and each byte in unpadded hex, so Sent{0xAF, {1, 1, 2, 10, 0, 0, 0}}
// shows as "af: 1 1 2 a 0 0 0", and QtTest frees the qstrdup copy.
char* toString(const Sent& s) {
    QByteArray text = QByteArray::number(s.code, 16) + ":";
    for (uint8_t b : s.payload) text += " " + QByteArray::number(b, 16);
    return qstrdup(text.constData());
}

}  // namespace

// Each test function gets a fresh simulated camera and a fresh library connection from init(),
// torn down again in cleanup(), so camera state, the command log and the recorded pauses never
// carry over between tests.
class SettingsJobsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Basic settings.
    void basicFillReadsInOrderWithPauses();
    void basicFillShowsNoModeForMode0();
    void basicWritesChangeTheCamera();
    void integrationWriteRaisesTo50AndHdrSendsOnlyTheEnable();
    void offsetMinus1000GoesOutAsTwoBytes();
    void refusedWritesSendNothing();
    // Filter settings.
    void filterFillReadsInOrderAndShowsTheFile();
    void filterFillWithTheFolderBlockedShowsTheLibraryValues();
    void filterWritesChangeTheCameraAndTheFile();
    void edgeFileIsAppliedToTheLibrary();
    // I/O settings.
    void portReadsInOrderWithPauses_data();
    void portReadsInOrderWithPauses();
    void portWritesChangeTheCamera();
    void portWriteStopsAtTheFirstFailure();
    void portWriteWithoutSelectionSendsNothing();
    void ioFillReadsInputsThenOutputs();
    // Debug settings.
    void debugFillReadsInOrder();
    void debugFillStopsAtTheFirstFailure();
    void debugWritesChangeTheCamera();
    void miscRecordKeepsTheOtherGroupsValues();
    void nonlinearTableIsExported();
    // Profiles and the pause around reloads.
    void profileActionsReachTheCamera();
    void profileActionFailureIsReported();
    void reloadPausesContinuousMeasurement();
    void noDeviceSendsNothing();

private:
    std::vector<Sent> sent() const;  // heartbeats left out
    void clearSent() { camera_->clearCommands(); }
    // Records each pause with the number of commands the camera had received by then.
    Pause recordingPause();
    // Reads a setting's raw bytes straight from the simulator's state, bypassing the library, so
    // writes can be checked on the camera's side.
    Bytes setting(const std::string& key) const { return camera_->state().setting(key); }

    // Created in init() and destroyed in cleanup() only after the library has disconnected.
    std::unique_ptr<sim::Camera> camera_;
    // Stays KOR3D_NO_DEVICE until the connection in init() succeeds; cleanup() tests it before
    // disconnecting.
    uint8_t handle_ = KOR3D_NO_DEVICE;
    std::vector<std::pair<size_t, int>> pauses_;  // (commands received, milliseconds)
};

// Port 0 lets the simulator take any free port, which camera_->port() then hands to the
// connection, so no fixed port is needed.
void SettingsJobsTest::init() {
    sim::Options options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.announce = false;
    options.fps = 0;
    camera_ = std::make_unique<sim::Camera>(options);
    std::string error;
    // If the simulator fails to start, QVERIFY2 ends the test function here with the simulator's
    // error text, before any connection is tried.
    QVERIFY2(camera_->start(&error), error.c_str());
    handle_ = KOR3D_NO_DEVICE;
    QCOMPARE(KOR3D_ConnectByEthernet("127.0.0.1", camera_->port(), &handle_), uint8_t(KOR3D_OK));
    pauses_.clear();
    // Clearing the log last drops whatever the connection itself sent, so each test's sent()
    // starts at its own first command.
    clearSent();
}

void SettingsJobsTest::cleanup() {
    // Only a handle below KOR3D_MAX_DEVICES is disconnected, so a handle left unset by a failed
    // connect is never passed to the library.
    if (handle_ < KOR3D_MAX_DEVICES) KOR3D_DisConnect(handle_);
    handle_ = KOR3D_NO_DEVICE;
    camera_.reset();
}

// Copies the camera's log as it stands at the call, so QTRY_COMPARE can call it again and again
// while send-only commands are still arriving.
std::vector<Sent> SettingsJobsTest::sent() const {
    std::vector<Sent> out;
    for (const sim::ReceivedCommand& c : camera_->commands())
        if (c.code != 0xBF) out.push_back(Sent{c.code, c.payload});
    return out;
}

// The callback sleeps through the real pause first and only then records the command count, so {1,
// 10} means a 10 ms pause that ended with one command received; it captures this, so it must not
// outlive the test object.
Pause SettingsJobsTest::recordingPause() {
    return [this](int ms) {
        sleepingPause()(ms);
        pauses_.emplace_back(sent().size(), ms);
    };
}

// ---- Basic settings --------------------------------------------------------------------------------

void SettingsJobsTest::basicFillReadsInOrderWithPauses() {
    // Every value seeded here is checked after the fill; flip_mirror 3 and measure_mode 4 come
    // back as combo indices 2 and 3 because both lists start at value 1.
    camera_->updateState([](sim::CameraState& s) {
        s.setSetting("hdr", {2});
        s.setSetting("integration_time", le<uint32_t>(730));
        s.setSetting("distance_offset", le<int16_t>(-42));
        s.setSetting("flip_mirror", {3});
        s.setSetting("measure_mode", {4});
    });
    const Read<BasicValues> fill = fillBasicSetting(handle_, recordingPause());
    QCOMPARE(fill.notice, Notice::None);
    QVERIFY(fill.value.integration.hdr);
    QCOMPARE(fill.value.integration.microseconds, 730u);
    QCOMPARE(fill.value.offset, int16_t(-42));
    QCOMPARE(fill.value.flipMirrorIndex(), 2);
    QCOMPARE(fill.value.measureModeIndex(), 3);
    // All five reads carry sub-function 0x02 after the address, in the order the fill issues them.
    const std::vector<Sent> expected{{0xAD, {kAddr, 0x02}}, {0xA4, {kAddr, 0x02}}, {0xB6, {kAddr, 0x02}},
                                     {0xCE, {kAddr, 0x02}}, {0xCC, {kAddr, 0x02}}};
    QCOMPARE(sent(), expected);
    // One 10 ms pause follows the first read and another follows the fourth; none follows the
    // others.
    const std::vector<std::pair<size_t, int>> pauses{{1, 10}, {4, 10}};
    QCOMPARE(pauses_, pauses);
}

void SettingsJobsTest::basicFillShowsNoModeForMode0() {
    // Mode 0 lies below the combo's first value of 1, so the index is -1 and no item is selected,
    // while the read itself still counts as ok.
    camera_->updateState([](sim::CameraState& s) { s.setSetting("measure_mode", {0}); });
    const Read<BasicValues> fill = fillBasicSetting(handle_, sleepingPause());
    QVERIFY(fill.ok());
    QCOMPARE(fill.value.measureModeIndex(), -1);
}

void SettingsJobsTest::basicWritesChangeTheCamera() {
    // Combo index 2 goes out as mode 3, one above the index, and reads back as the raw value 3.
    QCOMPARE(writeMeasureMode(handle_, 2), Notice::Success);
    QCOMPARE(setting("measure_mode"), Bytes{3});
    QCOMPARE(readMeasureMode(handle_).value, uint8_t(3));

    QCOMPARE(writeFlipMirror(handle_, 3), Notice::Success);
    QCOMPARE(setting("flip_mirror"), Bytes{4});
    QCOMPARE(readFlipMirror(handle_).value, uint8_t(4));

    QCOMPARE(writeOffset(handle_, "250"), Notice::Success);
    QCOMPARE(readOffset(handle_).value, int16_t(250));

    QCOMPARE(writeIntegration(handle_, false, "640", sleepingPause()).notice, Notice::Success);
    Read<IntegrationValues> integration = readIntegration(handle_, sleepingPause());
    QVERIFY(integration.ok());
    QCOMPARE(integration.value.microseconds, 640u);
    QVERIFY(!integration.value.hdr);
    // Switching HDR on shows as hdr on the next read; the next test checks that the stored time is
    // left alone.
    QCOMPARE(writeIntegration(handle_, true, "640", sleepingPause()).notice, Notice::Success);
    QVERIFY(readIntegration(handle_, sleepingPause()).value.hdr);
}

void SettingsJobsTest::integrationWriteRaisesTo50AndHdrSendsOnlyTheEnable() {
    // "20" is below the floor of 50, so the job raises it, sends 50 and hands "50" back for the
    // field.
    const IntegrationWritten low = writeIntegration(handle_, false, "20", recordingPause());
    QCOMPARE(low.notice, Notice::Success);
    QCOMPARE(low.fieldText, QString("50"));
    // Two commands: the HDR switch with 0x00, then the time as a 32-bit little-endian value; the
    // single 10 ms pause falls between them.
    const std::vector<Sent> lowSent{{0xAD, {kAddr, 0xA1, 0x00}}, {0xA4, cat({{kAddr, 0x01}, le<uint32_t>(50)})}};
    QCOMPARE(sent(), lowSent);
    QCOMPARE(pauses_, (std::vector<std::pair<size_t, int>>{{1, 10}}));
    QCOMPARE(setting("integration_time"), le<uint32_t>(50));

    clearSent();
    // With HDR on only the switch goes out, now with 0x02, so the typed "900" never reaches the
    // camera.
    const IntegrationWritten hdr = writeIntegration(handle_, true, "900", sleepingPause());
    QCOMPARE(hdr.notice, Notice::Success);
    QCOMPARE(hdr.fieldText, QString("900"));
    QCOMPARE(sent(), (std::vector<Sent>{{0xAD, {kAddr, 0xA1, 0x02}}}));
    QCOMPARE(setting("integration_time"), le<uint32_t>(50));  // untouched
}

void SettingsJobsTest::offsetMinus1000GoesOutAsTwoBytes() {
    // -1000 is 0xFC18 as a 16-bit two's-complement value and goes out low byte first, 0x18 0xFC,
    // after the write sub-function 0x01.
    QCOMPARE(writeOffset(handle_, "-1000"), Notice::Success);
    QCOMPARE(sent(), (std::vector<Sent>{{0xB6, {kAddr, 0x01, 0x18, 0xFC}}}));
    QCOMPARE(readOffset(handle_).value, int16_t(-1000));
}

void SettingsJobsTest::refusedWritesSendNothing() {
    // Each call below has exactly one bad input, a combo index of -1 or an empty field, and must
    // be refused before sending; the final check covers all of them at once.
    QCOMPARE(writeMeasureMode(handle_, -1), Notice::ParameterError);
    QCOMPARE(writeFlipMirror(handle_, -1), Notice::ParameterError);
    QCOMPARE(writeOffset(handle_, ""), Notice::ParameterError);
    QCOMPARE(writeIntegration(handle_, false, "", sleepingPause()).notice, Notice::ParameterError);
    QCOMPARE(writeSmoothFilter(handle_, 1, ""), Notice::ParameterError);
    QCOMPARE(writeKalmanFilter(handle_, 1, "0.5", "", "20"), Notice::ParameterError);
    QCOMPARE(writeStartPhase(handle_, "", true), Notice::ParameterError);
    // The eight lens values are formatted to text and then the last field is emptied, so only that
    // one is missing.
    CameraParamTexts lens = cameraParamTexts({1, 2, 3, 4, 5, 6, 7, 8});
    lens[7].clear();
    QCOMPARE(writeCameraParams(handle_, lens), Notice::ParameterError);
    QCOMPARE(writeMiscGroup(handle_, MiscFields{"25", "60", "100", ""}, MiscRecord{}).notice, Notice::ParameterError);
    QCOMPARE(writeTemperatureGroup(handle_, TemperatureFields{"1", "", "25"}, MiscRecord{}).notice,
             Notice::ParameterError);
    QTemporaryDir dir;
    // The edge filter is refused on its empty threshold; the temporary directory keeps its file
    // away from any real settings folder.
    QCOMPARE(writeEdgeFilter(handle_, true, "", EdgeFilterFile(dir.path())).notice, Notice::ParameterError);
    QVERIFY(sent().empty());
}

// ---- Filter settings -------------------------------------------------------------------------------

void SettingsJobsTest::filterFillReadsInOrderAndShowsTheFile() {
    camera_->updateState([](sim::CameraState& s) {
        // Smoothing is a type byte followed by a 32-bit argument; the Kalman K of 350 reads back
        // as "0.35", so K travels scaled by 1000.
        s.setSetting("smoothing_filter", cat({{2}, le<uint32_t>(6)}));
        s.setSetting("kalman_enable", {1});
        s.setSetting("kalman_params", cat({le<int32_t>(350), le<uint32_t>(5), le<uint32_t>(40)}));
    });
    QCOMPARE(KOR3D_SetEdgeFilter(handle_, 0, 77), uint8_t(KOR3D_OK));  // the library holds 0 / 77
    QTemporaryDir dir;
    const EdgeFilterFile file(dir.path());
    // The edge values come from the file in dir, not from the library's 0 / 77.
    const FilterFill fill = fillFilterSetting(handle_, recordingPause(), file);
    QVERIFY(fill.read.ok());
    QCOMPARE(fill.fileStatus, EdgeFileStatus::Ok);
    QCOMPARE(fill.read.value.smooth.type, uint8_t(2));
    QCOMPARE(fill.read.value.smooth.argument, 6u);
    QVERIFY(fill.read.value.kalman.enable);
    QCOMPARE(fill.read.value.kalman.switchIndex(), 1);
    QCOMPARE(sixDigits(fill.read.value.kalman.k), QString("0.35"));
    QCOMPARE(fill.read.value.kalman.frames, 5u);
    QCOMPARE(fill.read.value.kalman.noiseThreshold, 40u);
    // No file yet: it is created with on / 300, and that is what the window shows.
    QCOMPARE(fill.read.value.edge, (EdgeFilterSetting{true, 300}));
    QVERIFY(QFile::exists(dir.filePath("filterConfig/filterConfig.ini")));
    // Only the smoothing and Kalman reads reach the camera; the edge filter takes no command.
    QCOMPARE(sent(), (std::vector<Sent>{{0xAF, {kAddr, 0x02}}, {0xBC, {kAddr, 0x02}}}));
    // One 10 ms pause, between the two reads.
    QCOMPARE(pauses_, (std::vector<std::pair<size_t, int>>{{1, 10}}));
}

void SettingsJobsTest::filterFillWithTheFolderBlockedShowsTheLibraryValues() {
    QTemporaryDir dir;
    // A plain file named filterConfig takes the path the settings folder needs, so the folder
    // cannot be created and the fill falls back to the library's 1 / 120.
    QFile blocker(dir.filePath("filterConfig"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(KOR3D_SetEdgeFilter(handle_, 1, 120), uint8_t(KOR3D_OK));
    const FilterFill fill = fillFilterSetting(handle_, sleepingPause(), EdgeFilterFile(dir.path()));
    QVERIFY(fill.read.ok());
    QCOMPARE(fill.fileStatus, EdgeFileStatus::DirectoryBlocked);
    QCOMPARE(fill.read.value.edge, (EdgeFilterSetting{true, 120}));
}

void SettingsJobsTest::filterWritesChangeTheCameraAndTheFile() {
    QTemporaryDir dir;
    const EdgeFilterFile file(dir.path());
    // The threshold goes both to the library and to the file, and fileStatus reports the file
    // write.
    const EdgeWritten edge = writeEdgeFilter(handle_, true, "450", file);
    QCOMPARE(edge.notice, Notice::Success);
    QCOMPARE(edge.fileStatus, EdgeFileStatus::Ok);
    QCOMPARE(readEdgeFilter(handle_).value, (EdgeFilterSetting{true, 450}));
    QCOMPARE(file.load().setting, (EdgeFilterSetting{true, 450}));
    QVERIFY(sent().empty());  // the edge filter lives in the library

    // smoothFilterSizeEdited turns "25" into "10", so 10 goes out with type 2 under the write
    // sub-function 0x01.
    QCOMPARE(writeSmoothFilter(handle_, 2, smoothFilterSizeEdited("25")), Notice::Success);
    QCOMPARE(sent().back(), (Sent{0xAF, cat({{kAddr, 0x01, 2}, le<uint32_t>(10)})}));
    QCOMPARE(setting("smoothing_filter"), cat({{2}, le<uint32_t>(10)}));

    // K 2.5 typed becomes 1; a negative noise threshold goes out as 0.
    QCOMPARE(writeKalmanFilter(handle_, 1, kalmanKEdited("2.5"), "5", "-20"), Notice::Success);
    QCOMPARE(setting("kalman_enable"), Bytes{1});
    // K 1 is stored as 1000 in a signed 32-bit field; frames 5 and threshold 0 follow as unsigned
    // 32-bit fields.
    QCOMPARE(setting("kalman_params"), cat({le<int32_t>(1000), le<uint32_t>(5), le<uint32_t>(0)}));
    const Read<KalmanValues> kalman = readKalmanFilter(handle_);
    QVERIFY(kalman.ok() && kalman.value.enable);
    QCOMPARE(kalman.value.k, 1.0);
    // Switch index 0 writes enable 0; the K, frames and threshold fields still have to parse.
    QCOMPARE(writeKalmanFilter(handle_, 0, "0.5", "5", "20"), Notice::Success);
    QCOMPARE(setting("kalman_enable"), Bytes{0});
}

void SettingsJobsTest::edgeFileIsAppliedToTheLibrary() {
    QTemporaryDir dir;
    const EdgeFilterFile file(dir.path());
    QCOMPARE(applyEdgeFilterFile(handle_, file), Notice::None);  // no file: the library's on / 300 stands
    // Applying a missing file does not create it.
    QVERIFY(!QFile::exists(file.path()));
    QCOMPARE(readEdgeFilter(handle_).value, (EdgeFilterSetting{true, 300}));
    // save stores enable and threshold text; the next apply pushes them to the library and reports
    // Success.
    QCOMPARE(file.save(true, "180"), EdgeFileStatus::Ok);
    QCOMPARE(applyEdgeFilterFile(handle_, file), Notice::Success);
    QCOMPARE(readEdgeFilter(handle_).value, (EdgeFilterSetting{true, 180}));
    QCOMPARE(file.save(false, "90"), EdgeFileStatus::Ok);
    QCOMPARE(applyEdgeFilterFile(handle_, file), Notice::Success);
    QCOMPARE(readEdgeFilter(handle_).value, (EdgeFilterSetting{false, 180}));  // disabling keeps the threshold
    // Neither loading nor applying the file talks to the camera.
    QVERIFY(sent().empty());
}

// ---- I/O settings ----------------------------------------------------------------------------------

void SettingsJobsTest::portReadsInOrderWithPauses_data() {
    // Each row runs the same test for one port side.
    QTest::addColumn<bool>("inputs");
    QTest::newRow("inputs") << true;
    QTest::newRow("outputs") << false;
}

void SettingsJobsTest::portReadsInOrderWithPauses() {
    QFETCH(bool, inputs);
    camera_->updateState([](sim::CameraState& s) {
        // Each side holds three distinct (function, polarity) pairs, so a swapped or reordered
        // read fails the comparison.
        s.inputs = {{{1, 0}, {0, 1}, {1, 1}}};
        s.outputs = {{{3, 1}, {2, 0}, {0, 1}}};
    });
    const PortSide side = inputs ? PortSide::Inputs : PortSide::Outputs;
    const Read<PortRows> read = readPorts(handle_, side, recordingPause());
    QVERIFY(read.ok());
    const PortRows expected = inputs ? PortRows{{{1, 0}, {0, 1}, {1, 1}}} : PortRows{{{3, 1}, {2, 0}, {0, 1}}};
    QCOMPARE(read.value, expected);
    // Inputs use one command code with ports 1 to 3, outputs another with ports 10 to 12, the port
    // being the third payload byte.
    const uint8_t code = inputs ? 0xB8 : 0xB0;
    const uint8_t first = inputs ? 1 : 10;
    const std::vector<Sent> order{{code, {kAddr, 0x02, first}},
                                  {code, {kAddr, 0x02, uint8_t(first + 1)}},
                                  {code, {kAddr, 0x02, uint8_t(first + 2)}}};
    QCOMPARE(sent(), order);
    // A 10 ms pause follows each port read, three in all.
    QCOMPARE(pauses_, (std::vector<std::pair<size_t, int>>{{1, 10}, {2, 10}, {3, 10}}));
}

void SettingsJobsTest::portWritesChangeTheCamera() {
    QCOMPARE(writePorts(handle_, PortSide::Inputs, PortRows{{{1, 1}, {0, 1}, {1, 0}}}, recordingPause()),
             Notice::Success);
    // Input requests are send-only: a 10 ms pause after each, and they may still be on their way.
    QCOMPARE(pauses_.size(), size_t(3));
    for (const auto& p : pauses_) QCOMPARE(p.second, 10);
    // Each input write carries port, function and polarity after the write sub-function 0x01.
    const std::vector<Sent> in{{0xB8, {kAddr, 0x01, 1, 1, 1}}, {0xB8, {kAddr, 0x01, 2, 0, 1}},
                               {0xB8, {kAddr, 0x01, 3, 1, 0}}};
    // QTRY_COMPARE polls sent() until all three requests have arrived or its timeout runs out.
    QTRY_COMPARE(sent(), in);
    QCOMPARE(writePorts(handle_, PortSide::Outputs, PortRows{{{3, 1}, {1, 0}, {2, 1}}}, sleepingPause()),
             Notice::Success);
    // The camera state now holds the rows of both writes, which the reads below must return
    // unchanged.
    const sim::CameraState s = camera_->state();
    QCOMPARE(int(s.inputs[0].function), 1);
    QCOMPARE(int(s.inputs[1].polarity), 1);
    QCOMPARE(int(s.inputs[2].function), 1);
    QCOMPARE(int(s.outputs[0].function), 3);
    QCOMPARE(int(s.outputs[2].polarity), 1);
    QCOMPARE(readPorts(handle_, PortSide::Outputs, sleepingPause()).value, (PortRows{{{3, 1}, {1, 0}, {2, 1}}}));
    QCOMPARE(readPorts(handle_, PortSide::Inputs, sleepingPause()).value, (PortRows{{{1, 1}, {0, 1}, {1, 0}}}));
}

void SettingsJobsTest::portWriteStopsAtTheFirstFailure() {
    // The camera stops answering after the first output is written.
    const Pause failAfterFirst = [this](int) { camera_->faults().dropReplies = -1; };
    QCOMPARE(writePorts(handle_, PortSide::Outputs, PortRows{{{1, 1}, {2, 1}, {3, 1}}}, failAfterFirst),
             Notice::ReadFailed);
    camera_->faults().dropReplies = 0;
    const std::vector<Sent> order{{0xB0, {kAddr, 0x01, 10, 1, 1}}, {0xB0, {kAddr, 0x01, 11, 2, 1}}};
    QCOMPARE(sent(), order);  // port 12 never asked
    // Port 12 keeps function 0 because its write never went out.
    QCOMPARE(int(camera_->state().outputs[2].function), 0);
}

void SettingsJobsTest::portWriteWithoutSelectionSendsNothing() {
    // A row with function -1 has no selection, so the whole write is refused before the first port
    // goes out.
    QCOMPARE(writePorts(handle_, PortSide::Inputs, PortRows{{{1, 1}, {1, 1}, {-1, 0}}}, sleepingPause()),
             Notice::ParameterError);
    QVERIFY(sent().empty());
    // A camera reporting input function 2 leaves that row without a selection.
    camera_->updateState([](sim::CameraState& s) { s.inputs[1] = {2, 1}; });
    QCOMPARE(readPorts(handle_, PortSide::Inputs, sleepingPause()).value[1], (PortRow{-1, 1}));
}

void SettingsJobsTest::ioFillReadsInputsThenOutputs() {
    camera_->updateState([](sim::CameraState& s) {
        s.inputs = {{{1, 1}, {0, 0}, {1, 0}}};
        s.outputs = {{{0, 0}, {3, 1}, {2, 1}}};
    });
    const IOFill fill = fillIOSetting(handle_, recordingPause());
    QVERIFY(fill.inputs.ok() && fill.outputs.ok());
    QCOMPARE(fill.inputs.value, (PortRows{{{1, 1}, {0, 0}, {1, 0}}}));
    QCOMPARE(fill.outputs.value, (PortRows{{{0, 0}, {3, 1}, {2, 1}}}));
    std::vector<uint8_t> ports;
    // The third payload byte is the port number, so the order shows every input read before any
    // output.
    for (const Sent& c : sent()) ports.push_back(c.payload.at(2));
    QCOMPARE(ports, (std::vector<uint8_t>{1, 2, 3, 10, 11, 12}));
    // One pause per port read, six in all.
    QCOMPARE(pauses_.size(), size_t(6));
}

// ---- Debug settings --------------------------------------------------------------------------------

void SettingsJobsTest::debugFillReadsInOrder() {
    // Temperature enable is set through a write before the fill and the log cleared after it, so
    // only the fill's five reads are counted.
    QCOMPARE(setTemperatureEnable(handle_, true), Notice::Success);
    camera_->updateState([](sim::CameraState& s) {
        s.setSetting("lens_correction", {1});
        s.setSetting("nonlinear_compensation", {0});
        s.setSetting("start_phase", cat({{1}, le<uint16_t>(1234)}));
    });
    clearSent();
    const Read<DebugValues> fill = fillDebugSetting(handle_);
    QCOMPARE(fill.notice, Notice::Success);
    const DebugValues& v = fill.value;
    // Each Read flag is true only when its step got an answer; the next test shows them staying
    // false after a failure.
    QVERIFY(v.lensEnableRead && v.cameraParamsRead && v.temperEnableRead && v.nonlinearEnableRead && v.startPhaseRead);
    QVERIFY(v.lensEnable);
    QVERIFY(v.temperEnable);
    QVERIFY(!v.nonlinearEnable);
    QCOMPARE(v.startPhase.first, uint16_t(1234));
    QVERIFY(v.startPhase.enable);
    const sim::CameraState s = camera_->state();
    // Each lens parameter must equal the simulator's value at the same index.
    for (size_t i = 0; i < v.cameraParams.size(); ++i) QCOMPARE(v.cameraParams[i], s.cameraParam(i));
    // The second read uses the first read's code with sub-function 0x04.
    const std::vector<Sent> order{{0xCB, {kAddr, 0x02}}, {0xCB, {kAddr, 0x04}}, {0xA8, {kAddr, 0x02}},
                                  {0xC1, {kAddr, 0x02}}, {0xCA, {kAddr, 0x02}}};
    QCOMPARE(sent(), order);
}

void SettingsJobsTest::debugFillStopsAtTheFirstFailure() {
    // With replies dropped from the start the first read fails, the fill stops there, and only
    // that one command is logged.
    camera_->faults().dropReplies = -1;
    const Read<DebugValues> fill = fillDebugSetting(handle_);
    camera_->faults().dropReplies = 0;
    QCOMPARE(fill.notice, Notice::ReadFailed);
    QVERIFY(!fill.value.lensEnableRead && !fill.value.cameraParamsRead);
    QCOMPARE(sent().size(), size_t(1));
}

void SettingsJobsTest::debugWritesChangeTheCamera() {
    // Each enable write is checked on the camera's stored byte before the fill reads all three
    // back.
    QCOMPARE(setLensEnable(handle_, false), Notice::Success);
    QCOMPARE(setting("lens_correction"), Bytes{0});
    QCOMPARE(setNonlinearEnable(handle_, true), Notice::Success);
    QCOMPARE(setting("nonlinear_compensation"), Bytes{1});
    QCOMPARE(setTemperatureEnable(handle_, false), Notice::Success);
    const Read<DebugValues> fill = fillDebugSetting(handle_);
    QVERIFY(!fill.value.lensEnable && fill.value.nonlinearEnable && !fill.value.temperEnable);

    // Eight values, including negatives and small fractions, are formatted to text and parsed
    // again before they are sent.
    const CameraParamValues lens{321.5, 242.25, 531, 529.75, -0.1875, 0.0625, 0.0005, -0.00025};
    QCOMPARE(writeCameraParams(handle_, cameraParamTexts(lens)), Notice::Success);
    const Read<CameraParamValues> params = readCameraParams(handle_);
    QVERIFY(params.ok());
    for (size_t i = 0; i < lens.size(); ++i) QCOMPARE(params.value[i], lens[i]);

    QCOMPARE(writeStartPhase(handle_, "4321", true), Notice::Success);
    const Read<StartPhase> phase = readStartPhase(handle_);
    QCOMPARE(phase.value.first, uint16_t(4321));
    QVERIFY(phase.value.enable);

    // Temperature group: the reference point 25.7 is stored as 25.
    MiscWritten temperatureWrite = writeTemperatureGroup(handle_, TemperatureFields{"1.5", "-0.25", "25.7"}, MiscRecord{});
    QCOMPARE(temperatureWrite.notice, Notice::Success);
    // The record returned by the write holds the truncated reference point, ready for a later
    // write of the other group.
    QCOMPARE(temperatureWrite.record.value(MiscRecord::kReferencePoint), 25.0);
    const Read<MiscReadBack> temperature = readTemperatureGroup(handle_);
    QCOMPARE(temperature.notice, Notice::Success);
    // TemperatureFields formats the read-back F1 of 1.5 as "1.5".
    QCOMPARE(TemperatureFields::fromReadBack(temperature.value).f1, QString("1.5"));
    QCOMPARE(temperature.value.referencePoint, 25.0);

    // Miscellaneous group: frequency and minimum amplitude truncated; the temperature is the camera's.
    const MiscWritten miscWrite =
        writeMiscGroup(handle_, MiscFields{"99", "60.9", "120.5", "4000"}, temperatureWrite.record);
    QCOMPARE(miscWrite.notice, Notice::Success);
    const Read<MiscReadout> misc = readMiscGroup(handle_);
    QCOMPARE(misc.notice, Notice::Success);
    QCOMPARE(misc.value.readBack.modulationFrequency, 60.0);
    QCOMPARE(misc.value.readBack.minAmplitude, 120.0);
    QCOMPARE(misc.value.readBack.referencePoint, 25.0);  // the record carried the temperature group along
    // showReadBack fills only the read-back fields, so "4000" stays in the maximum amplitude
    // field.
    MiscFields shown{"", "", "", "4000"};
    shown.showReadBack(misc.value.readBack, misc.value.externalCelsius);
    // The field shows the camera's external temperature, 25.1, not the "99" typed for the write.
    QCOMPARE(shown.externalTemperature, QString("25.1"));
    QCOMPARE(shown.modulationFrequency, QString("60"));

    clearSent();
    // The reset is a single write with sub-function 0x01.
    QCOMPARE(softwareReset(handle_), Notice::Success);
    QCOMPARE(sent(), (std::vector<Sent>{{0xC9, {kAddr, 0x01}}}));
}

void SettingsJobsTest::miscRecordKeepsTheOtherGroupsValues() {
    // The first write stores frequency 60 and minimum amplitude 150 through an empty record.
    QCOMPARE(writeMiscGroup(handle_, MiscFields{"25", "60", "150", "900"}, MiscRecord{}).notice, Notice::Success);
    // A window opened later reads the block into its record, then writes only its temperature group.
    MiscRecord later;
    const Read<MiscReadout> before = readMiscGroup(handle_);
    QVERIFY(before.ok());
    // Absorbing the read-back puts 60 and 150 into the record, and the temperature write sends
    // them along with its own three values.
    later.absorb(before.value.readBack);
    QCOMPARE(writeTemperatureGroup(handle_, TemperatureFields{"2", "1", "30"}, later).notice, Notice::Success);
    const Read<MiscReadout> after = readMiscGroup(handle_);
    QCOMPARE(after.value.readBack.modulationFrequency, 60.0);
    QCOMPARE(after.value.readBack.minAmplitude, 150.0);
    QCOMPARE(after.value.readBack.temperatureF1, 2.0);
    QCOMPARE(after.value.readBack.referencePoint, 30.0);
}

void SettingsJobsTest::nonlinearTableIsExported() {
    // The table is read with one command carrying sub-function 0x04 and parameter 0x1E.
    const Read<NonlinearTable> table = readNonlinearTable(handle_);
    QVERIFY(table.ok());
    QCOMPARE(sent(), (std::vector<Sent>{{0xC1, {kAddr, 0x04, 0x1E}}}));
    QTemporaryDir dir;
    const QString path = nonlinearExportPath(dir.path(), QDateTime(QDate(2026, 12, 13), QTime(6, 0, 0)));
    QVERIFY(writeNonlinearTable(path, table.value));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty lines are dropped; after a header line each line is "index,value," with the value
    // written as an integer.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + kNonlinearExportLines);
    for (int i = 0; i < kNonlinearExportLines; ++i)
        QCOMPARE(lines[i + 1], QString("%1,%2,").arg(i).arg(qlonglong(table.value[size_t(i)])));
}

// ---- Profiles and reloads --------------------------------------------------------------------------

void SettingsJobsTest::profileActionsReachTheCamera() {
    QCOMPARE(runProfileAction(handle_, ProfileAction::SaveUser), Notice::Success);
    QVERIFY(!camera_->state().userProfile.empty());
    QCOMPARE(runProfileAction(handle_, ProfileAction::ClearUser), Notice::Success);
    QVERIFY(camera_->state().userProfile.empty());
    QCOMPARE(runProfileAction(handle_, ProfileAction::SaveFactory), Notice::Success);
    QVERIFY(!camera_->state().factoryProfile.empty());
    QCOMPARE(runProfileAction(handle_, ProfileAction::SaveNetwork), Notice::Success);
    // SaveUser and ClearUser share parameter bytes under different codes; SaveFactory shares
    // SaveUser's code with other parameters.
    const std::vector<Sent> saves{{0xA9, {kAddr, 0xFE, 0x3F}},
                                  {0xAA, {kAddr, 0xFE, 0x3F}},
                                  {0xA9, {kAddr, 0xFA, 0x3A}},
                                  {0xB9, {kAddr, 0xFF}}};
    QCOMPARE(sent(), saves);

    clearSent();
    // Smoothing type 0 is written first so the restore's effect shows on the type read afterwards.
    QCOMPARE(writeSmoothFilter(handle_, 0, "0"), Notice::Success);
    QCOMPARE(runProfileAction(handle_, ProfileAction::RestoreFactory), Notice::Success);
    const std::vector<Sent> restore = sent();
    // The restore sends four commands; the first is not checked, and the last saves the user
    // profile, which is why userProfile is not empty afterwards.
    QCOMPARE(restore.size(), size_t(4));
    QCOMPARE(restore[1].code, uint8_t(0xAB));
    QCOMPARE(restore[2].code, uint8_t(0xAF));
    QCOMPARE(restore[3], (Sent{0xA9, {kAddr, 0xFE, 0x3F}}));
    QCOMPARE(readSmoothFilter(handle_).value.type, uint8_t(1));  // the restore sets sliding average, 2
    QVERIFY(!camera_->state().userProfile.empty());
}

void SettingsJobsTest::profileActionFailureIsReported() {
    // With every reply dropped, the save is reported as WriteFailed.
    camera_->faults().dropReplies = -1;
    const Notice notice = runProfileAction(handle_, ProfileAction::SaveUser);
    camera_->faults().dropReplies = 0;
    QCOMPARE(notice, Notice::WriteFailed);
}

void SettingsJobsTest::reloadPausesContinuousMeasurement() {
    int reloads = 0;
    // The callback counts its calls and reads the offset, which puts its own command between the
    // two run-mode requests.
    const auto reload = [&] {
        ++reloads;
        QVERIFY(readOffset(handle_).ok());
    };
    // With true the camera is put in run mode 0, given 200 ms, reloaded, and after a 10 ms pause
    // set to run mode 2.
    QVERIFY(reloadPausingMeasurement(handle_, true, recordingPause(), reload));
    QCOMPARE(reloads, 1);
    const std::vector<Sent> order{{0xA3, {kAddr, 0x01, 0}}, {0xB6, {kAddr, 0x02}}, {0xA3, {kAddr, 0x01, 2}}};
    QTRY_COMPARE(sent(), order);  // the run-mode request is send-only: it may still be on its way
    QCOMPARE(pauses_, (std::vector<std::pair<size_t, int>>{{1, 200}, {2, 10}}));
    KOR3D_SetRunMode(handle_, KOR3D_RUN_STANDBY);

    clearSent();
    pauses_.clear();
    // With false the reload runs alone: no run-mode commands and no pauses.
    QVERIFY(reloadPausingMeasurement(handle_, false, recordingPause(), reload));
    QCOMPARE(sent(), (std::vector<Sent>{{0xB6, {kAddr, 0x02}}}));
    QVERIFY(pauses_.empty());
}

void SettingsJobsTest::noDeviceSendsNothing() {
    // 99 comes from no connection, so every job must answer DeviceNotConnected before sending
    // anything.
    const uint8_t none = 99;
    QTemporaryDir dir;
    QCOMPARE(fillBasicSetting(none, sleepingPause()).notice, Notice::DeviceNotConnected);
    QCOMPARE(fillFilterSetting(none, sleepingPause(), EdgeFilterFile(dir.path())).read.notice,
             Notice::DeviceNotConnected);
    QCOMPARE(readPorts(none, PortSide::Inputs, sleepingPause()).notice, Notice::DeviceNotConnected);
    QCOMPARE(fillDebugSetting(none).notice, Notice::DeviceNotConnected);
    QCOMPARE(writeOffset(none, "5"), Notice::DeviceNotConnected);
    QCOMPARE(runProfileAction(none, ProfileAction::RestoreFactory), Notice::DeviceNotConnected);
    QVERIFY(sent().empty());
    // The filter fill checks the handle before touching the edge-filter file, so the folder is
    // never created.
    QVERIFY(!QFile::exists(dir.filePath("filterConfig")));
}

QTEST_GUILESS_MAIN(SettingsJobsTest)
#include "tst_settings_jobs.moc"
