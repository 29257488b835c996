// Argument checks of every configuration export: the first failing check sends its one line,
// the export returns 2, and nothing reaches the camera.
#include <cmath>
#include <functional>
#include <string>

#include "commands_fixture.h"

using namespace kor3d::test;

namespace {

// Most exports refuse a bad device number with kIdAllowable; the second table expects kIdLimit
// from measure mode, the ROI and solid ROI configuration reads, the edge filter and the firmware
// exports.
const std::string kIdAllowable = "The first parameter exceeds the maximum allowable value!\n";
const std::string kIdLimit = "The first parameter exceeds the maximum limit!\n";
const std::string kFirstNull = "The first parameter is not allowed to be NULL!\n";
const std::string kSecondNull = "The second parameter is not allowed to be NULL!\n";
const std::string kThirdNull = "The third parameter is not allowed to be NULL!\n";
// Kept apart from kThirdNull because the test pins exact text; only the start-phase enable case
// expects this line.
const std::string kThreeNull = "The three parameter is not allowed to be NULL!\n";
const std::string kFourthNull = "The fourth parameter is not allowed to be NULL!\n";
const std::string kFifthNull = "The fifth parameter is not allowed to be NULL!\n";
// The position a bounds line names is the one the export reports, which the tables fix case by
// case; for example, a bad output port draws the third-parameter line.
const std::string kSecondBounds = "The second parameter is out of bounds!\n";
const std::string kThirdBounds = "The third parameter is out of bounds!\n";
const std::string kFourthBounds = "The fourth parameter is out of bounds!\n";
const std::string kSecondLimit = "The second parameter exceeds the maximum limit!\n";

// One refusal case: a label for SCOPED_TRACE, the call to make, and the single debug line it must
// produce.
struct Refusal {
    const char* what;
    std::function<uint8_t(uint8_t id)> call;  // called with the connected handle
    std::string message;
};

// Outputs and inputs the calls point at when a pointer is not the one under test.
uint8_t u8;
// These are at namespace scope, so the capture-free lambdas can point at them, and static storage
// starts them zeroed. Their contents are never checked; only the refusal matters.
uint16_t u16;
int16_t i16;
uint32_t u32;
double d;
// 17 doubles serve both the eight camera parameters and the 17 misc values, so one buffer fits
// every export that takes an array of doubles.
double many[17];
int64_t table[60];
char sn[KOR3D_SN_BUFFER_SIZE];
KOR3D_RoiConf roiConf;
KOR3D_SolidRoiConf solidConf;
// A valid four-byte address that fills every address slot except the one under test.
const uint8_t octets[4] = {127, 0, 0, 1};
// 248 zero bytes: the pointer is valid, so the 248-byte case can only be refused for its length.
// The same buffer serves the one-byte write in the device-number test.
const uint8_t frame[248] = {};

using ArgChecks = CommandsTest;

// Every case must return KOR3D_FAILED, log exactly its one line and send no command.
TEST_F(ArgChecks, EachRefusalSendsItsLineAndNothingElse) {
    // Where two arguments are bad, the expected line shows which check runs first. ROI 8 with a
    // null output gets the limit line, so the ROI number is checked before the pointer. Port 4
    // with polarity 2 gets the polarity line. A null misc output reports the second parameter, the
    // same as a null reserved pointer. Reference types 0 and 8 are refused while 1 and 7 pass in
    // RangeEdgesThatAreAccepted, which bounds that range from both sides.
    const Refusal cases[] = {
        // Core device parameters.
        {"SDK version, null", [](uint8_t) { return KOR3D_GetSDKVersion(nullptr); }, kFirstNull},
        {"device version, null", [](uint8_t id) { return KOR3D_GetDeviceVersion(id, nullptr); }, kSecondNull},
        {"serial number, null", [](uint8_t id) { return KOR3D_GetDeviceSN(id, nullptr); }, kSecondNull},
        {"output data type 3", [](uint8_t id) { return KOR3D_SetOutputDataType(id, 3); }, kSecondBounds},
        {"output data type, null", [](uint8_t id) { return KOR3D_GetOutputDataType(id, nullptr); }, kSecondNull},
        {"measure mode, null", [](uint8_t id) { return KOR3D_GetMeasureMode(id, nullptr); }, kSecondNull},
        {"integration time, null", [](uint8_t id) { return KOR3D_GetIntegTime(id, nullptr); }, kSecondNull},
        {"HDR, null", [](uint8_t id) { return KOR3D_GetHDREnable(id, nullptr); }, kSecondNull},
        {"flip and mirror, null", [](uint8_t id) { return KOR3D_GetFlipAndMirror(id, nullptr); }, kSecondNull},
        {"point-cloud mode 4", [](uint8_t id) { return KOR3D_SetPointCloudMode(id, 1, 4); }, kSecondBounds},
        {"point-cloud enable, null", [](uint8_t id) { return KOR3D_GetPointCloudMode(id, nullptr, &u8); }, kSecondNull},
        {"point-cloud mode, null", [](uint8_t id) { return KOR3D_GetPointCloudMode(id, &u8, nullptr); }, kThirdNull},
        {"temperature, null", [](uint8_t id) { return KOR3D_GetExternalSensorTemperature(id, nullptr); }, kSecondNull},
        {"frame-rate divider, null", [](uint8_t id) { return KOR3D_GetOutputFpsDiv(id, nullptr); }, kSecondNull},
        {"watchdog, null", [](uint8_t id) { return KOR3D_GetWatchDogEnable(id, nullptr); }, kSecondNull},
        // ROIs.
        {"ROI group, null", [](uint8_t id) { return KOR3D_GetROIGroup(id, nullptr); }, kSecondNull},
        {"ROI enable, null", [](uint8_t id) { return KOR3D_GetROIEnable(id, 0, nullptr); }, kThirdNull},
        {"alarm type 2", [](uint8_t id) { return KOR3D_SetROIAlarmType(id, 0, 0, 2); }, kSecondBounds},
        {"reference type 0", [](uint8_t id) { return KOR3D_SetROIReferenceType(id, 0, 0, 0); }, kSecondBounds},
        {"reference type 8", [](uint8_t id) { return KOR3D_SetROIReferenceType(id, 0, 0, 8); }, kSecondBounds},
        {"ROI count, first null", [](uint8_t id) { return KOR3D_GetNumberOfROI(id, nullptr, &u8, &u8); }, kSecondNull},
        {"ROI count, second null", [](uint8_t id) { return KOR3D_GetNumberOfROI(id, &u8, nullptr, &u8); }, kThirdNull},
        {"ROI count, third null", [](uint8_t id) { return KOR3D_GetNumberOfROI(id, &u8, &u8, nullptr); }, kFourthNull},
        {"ROI configuration of ROI 8", [](uint8_t id) { return KOR3D_GetROIConfById(id, 8, &roiConf); }, kSecondLimit},
        {"ROI configuration, null", [](uint8_t id) { return KOR3D_GetROIConfById(id, 7, nullptr); }, kThirdNull},
        {"ROI 8 before null", [](uint8_t id) { return KOR3D_GetROIConfById(id, 8, nullptr); }, kSecondLimit},
        {"solid configuration of ROI 9", [](uint8_t id) { return KOR3D_GetSolidROIConfById(id, 9, &solidConf); },
         kSecondLimit},
        {"solid configuration, null", [](uint8_t id) { return KOR3D_GetSolidROIConfById(id, 0, nullptr); }, kThirdNull},
        // Filters and calibration.
        {"smoothing type 3", [](uint8_t id) { return KOR3D_SetSmoothFilter(id, 3, 0); }, kSecondBounds},
        {"smoothing type, null", [](uint8_t id) { return KOR3D_GetSmoothFilter(id, nullptr, &u32); }, kSecondNull},
        {"smoothing argument, null", [](uint8_t id) { return KOR3D_GetSmoothFilter(id, &u8, nullptr); }, kThirdNull},
        {"Kalman K infinite", [](uint8_t id) { return KOR3D_SetSimpleKalmanFilter(id, 1, 1e300, 1, 1); }, kThirdBounds},
        {"Kalman enable, null", [](uint8_t id) { return KOR3D_GetSimpleKalmanFilter(id, nullptr, &d, &u32, &u32); },
         kSecondNull},
        {"Kalman K, null", [](uint8_t id) { return KOR3D_GetSimpleKalmanFilter(id, &u8, nullptr, &u32, &u32); }, kThirdNull},
        {"Kalman frames, null", [](uint8_t id) { return KOR3D_GetSimpleKalmanFilter(id, &u8, &d, nullptr, &u32); },
         kFourthNull},
        {"Kalman noise, null", [](uint8_t id) { return KOR3D_GetSimpleKalmanFilter(id, &u8, &d, &u32, nullptr); },
         kFifthNull},
        {"edge filter enable, null", [](uint8_t id) { return KOR3D_GetEdgeFilter(id, nullptr, &u32); }, kSecondNull},
        {"edge filter threshold, null", [](uint8_t id) { return KOR3D_GetEdgeFilter(id, &u8, nullptr); }, kThirdNull},
        {"offset, null", [](uint8_t id) { return KOR3D_GetOffset(id, nullptr); }, kSecondNull},
        {"optical, null", [](uint8_t id) { return KOR3D_GetOpticalEnable(id, nullptr); }, kSecondNull},
        {"lens, null", [](uint8_t id) { return KOR3D_GetLensEnable(id, nullptr); }, kSecondNull},
        {"camera parameters in, null", [](uint8_t id) { return KOR3D_SetCameraParam(id, nullptr); }, kSecondNull},
        {"camera parameter 1e4 overflows", [](uint8_t id) {
             // Only the first value is out of range; the other seven are ordinary, so nothing else
             // can be refused.
             const double p[8] = {1e4, 240, 500, 500, 0, 0, 0, 0};
             return KOR3D_SetCameraParam(id, p);
         }, kSecondBounds},
        {"camera parameters out, null", [](uint8_t id) { return KOR3D_GetCameraParam(id, nullptr); }, kSecondNull},
        {"temperature compensation, null", [](uint8_t id) { return KOR3D_GetTemperEnable(id, nullptr); }, kSecondNull},
        {"nonlinear enable, null", [](uint8_t id) { return KOR3D_GetNonlinerEnable(id, nullptr); }, kSecondNull},
        {"nonlinear table, null", [](uint8_t id) { return KOR3D_GetNonLinearDiffTable(id, nullptr); }, kSecondNull},
        {"start phase, null", [](uint8_t id) { return KOR3D_GetStartPhaseConf(id, nullptr, &u8); }, kSecondNull},
        {"start phase enable, null", [](uint8_t id) { return KOR3D_GetStartPhaseConf(id, &u16, nullptr); }, kThreeNull},
        {"misc in, null", [](uint8_t id) { return KOR3D_SetMiscParam(id, nullptr); }, kSecondNull},
        {"misc value NaN", [](uint8_t id) {
             // Zero-filled except for one NaN at index 5, so the check has to look past the first
             // value to refuse it.
             double v[17] = {};
             v[5] = std::nan("");
             return KOR3D_SetMiscParam(id, v);
         }, kSecondBounds},
        {"misc reserved, null", [](uint8_t id) { return KOR3D_GetMiscParam(id, nullptr, many); }, kSecondNull},
        {"misc out, null: same line", [](uint8_t id) { return KOR3D_GetMiscParam(id, many, nullptr); }, kSecondNull},
        // Network, I/O.
        {"Ethernet address, null", [](uint8_t id) { return KOR3D_ConfigEthernet(id, nullptr, octets, octets, 1); },
         kSecondNull},
        {"Ethernet mask, null", [](uint8_t id) { return KOR3D_ConfigEthernet(id, octets, nullptr, octets, 1); }, kThirdNull},
        {"Ethernet gateway, null", [](uint8_t id) { return KOR3D_ConfigEthernet(id, octets, octets, nullptr, 1); },
         kFourthNull},
        {"input port 4", [](uint8_t id) { return KOR3D_SetComInConf(id, 4, 0, 0); }, kThirdBounds},
        {"input port 0", [](uint8_t id) { return KOR3D_SetComInConf(id, 0, 0, 0); }, kThirdBounds},
        {"input polarity 2 before the port", [](uint8_t id) { return KOR3D_SetComInConf(id, 4, 0, 2); }, kSecondBounds},
        {"input function 3", [](uint8_t id) { return KOR3D_SetComInConf(id, 1, 3, 0); }, kFourthBounds},
        {"input read, port 4", [](uint8_t id) { return KOR3D_GetComInConf(id, 4, &u8, &u8); }, kSecondBounds},
        {"input read, function null", [](uint8_t id) { return KOR3D_GetComInConf(id, 1, nullptr, &u8); }, kThirdNull},
        {"input read, polarity null", [](uint8_t id) { return KOR3D_GetComInConf(id, 1, &u8, nullptr); }, kFourthNull},
        {"output port 9", [](uint8_t id) { return KOR3D_SetComOutConf(id, 9, 1, 0); }, kThirdBounds},
        {"output port 13", [](uint8_t id) { return KOR3D_SetComOutConf(id, 13, 1, 0); }, kThirdBounds},
        {"output polarity 2", [](uint8_t id) { return KOR3D_SetComOutConf(id, 10, 1, 2); }, kSecondBounds},
        {"output function 4", [](uint8_t id) { return KOR3D_SetComOutConf(id, 10, 4, 0); }, kFourthBounds},
        {"output read, port 3", [](uint8_t id) { return KOR3D_GetComOutConf(id, 3, &u8, &u8); }, kSecondBounds},
        {"output read, polarity null", [](uint8_t id) { return KOR3D_GetComOutConf(id, 11, &u8, nullptr); }, kFourthNull},
        // Firmware.
        {"firmware frame, null", [](uint8_t id) { return KOR3D_FwFrameWrite(id, nullptr, 128); }, kSecondNull},
        {"firmware frame of 248 bytes", [](uint8_t id) { return KOR3D_FwFrameWrite(id, frame, 248); }, kThirdBounds},
        {"firmware frame of -1 bytes", [](uint8_t id) { return KOR3D_FwFrameWrite(id, frame, -1); }, kThirdBounds},
    };
    // SCOPED_TRACE attaches the case label to any failure raised inside this iteration.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Commands and debug lines are cleared for each case, so whatever is recorded comes from
        // this call alone.
        camera->clearCommands();
        debug.clear();
        // handle is the fixture's connected device, passed in as the lambda's id.
        EXPECT_EQ(c.call(handle), KOR3D_FAILED);
        // A one-element vector: a missing line, an extra line or different wording all fail.
        EXPECT_EQ(debug.lines(), std::vector<std::string>{c.message});
        EXPECT_TRUE(nothingSentBefore());
    }
}

// Device number 4 is refused by every export in the table, each with one of the two device-number
// lines.
TEST_F(ArgChecks, DeviceFourIsRefusedByEveryExport) {
    struct Case {
        const char* what;
        std::function<uint8_t()> call;
        // A reference is enough because it always binds one of the namespace-scope strings, which
        // outlive the table.
        const std::string& message;
    };
    // constexpr lets the capture-free lambdas read id, since passing its value is not an odr-use.
    constexpr uint8_t id = 4;
    // The other arguments sit inside their checked ranges (output port 10, reference type 1, a
    // one-byte frame), so only the device number can cause the refusal.
    const Case cases[] = {
        {"KOR3D_GetDeviceVersion", [] { return KOR3D_GetDeviceVersion(id, &u8); }, kIdAllowable},
        {"KOR3D_GetDeviceSN", [] { return KOR3D_GetDeviceSN(id, sn); }, kIdAllowable},
        {"KOR3D_SetOutputDataType", [] { return KOR3D_SetOutputDataType(id, 0); }, kIdAllowable},
        {"KOR3D_GetOutputDataType", [] { return KOR3D_GetOutputDataType(id, &u8); }, kIdAllowable},
        {"KOR3D_SetMeasureMode", [] { return KOR3D_SetMeasureMode(id, 1); }, kIdLimit},
        {"KOR3D_GetMeasureMode", [] { return KOR3D_GetMeasureMode(id, &u8); }, kIdLimit},
        {"KOR3D_SetIntegTime", [] { return KOR3D_SetIntegTime(id, 1); }, kIdAllowable},
        {"KOR3D_GetIntegTime", [] { return KOR3D_GetIntegTime(id, &u32); }, kIdAllowable},
        {"KOR3D_SetHDREnable", [] { return KOR3D_SetHDREnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetHDREnable", [] { return KOR3D_GetHDREnable(id, &u8); }, kIdAllowable},
        {"KOR3D_SetFlipAndMirror", [] { return KOR3D_SetFlipAndMirror(id, 1); }, kIdAllowable},
        {"KOR3D_GetFlipAndMirror", [] { return KOR3D_GetFlipAndMirror(id, &u8); }, kIdAllowable},
        {"KOR3D_SetPointCloudMode", [] { return KOR3D_SetPointCloudMode(id, 1, 0); }, kIdAllowable},
        {"KOR3D_GetPointCloudMode", [] { return KOR3D_GetPointCloudMode(id, &u8, &u8); }, kIdAllowable},
        {"KOR3D_GetExternalSensorTemperature", [] { return KOR3D_GetExternalSensorTemperature(id, &d); }, kIdAllowable},
        {"KOR3D_SetOutputFpsDiv", [] { return KOR3D_SetOutputFpsDiv(id, 1); }, kIdAllowable},
        {"KOR3D_GetOutputFpsDiv", [] { return KOR3D_GetOutputFpsDiv(id, &u8); }, kIdAllowable},
        {"KOR3D_SetWatchDogEnable", [] { return KOR3D_SetWatchDogEnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetWatchDogEnable", [] { return KOR3D_GetWatchDogEnable(id, &u8); }, kIdAllowable},
        {"KOR3D_SoftwareReset", [] { return KOR3D_SoftwareReset(id); }, kIdAllowable},
        {"KOR3D_SetROIGroup", [] { return KOR3D_SetROIGroup(id, 0); }, kIdAllowable},
        {"KOR3D_GetROIGroup", [] { return KOR3D_GetROIGroup(id, &u8); }, kIdAllowable},
        {"KOR3D_SetROIRegion", [] { return KOR3D_SetROIRegion(id, 0, 0, 0, 1, 1); }, kIdAllowable},
        {"KOR3D_SetROIEnable", [] { return KOR3D_SetROIEnable(id, 0, 1); }, kIdAllowable},
        {"KOR3D_GetROIEnable", [] { return KOR3D_GetROIEnable(id, 0, &u8); }, kIdAllowable},
        {"KOR3D_SetSolidROIEnable", [] { return KOR3D_SetSolidROIEnable(id, 0, 1); }, kIdAllowable},
        {"KOR3D_SetROIAlarmType", [] { return KOR3D_SetROIAlarmType(id, 0, 0, 0); }, kIdAllowable},
        {"KOR3D_SetROIReferenceType", [] { return KOR3D_SetROIReferenceType(id, 0, 0, 1); }, kIdAllowable},
        {"KOR3D_SetROIThresholdEnable", [] { return KOR3D_SetROIThresholdEnable(id, 0, 0, 1); }, kIdAllowable},
        {"KOR3D_SetROIThresholdConf", [] { return KOR3D_SetROIThresholdConf(id, 0, 0, 1, 2, 0); }, kIdAllowable},
        {"KOR3D_SetRoiReferenceRange", [] { return KOR3D_SetRoiReferenceRange(id, 0, 1); }, kIdAllowable},
        {"KOR3D_SetRoiLimitRange", [] { return KOR3D_SetRoiLimitRange(id, 0, 2, 1); }, kIdAllowable},
        {"KOR3D_SetRoiAlarmThresholde", [] { return KOR3D_SetRoiAlarmThresholde(id, 0, 1); }, kIdAllowable},
        {"KOR3D_GetNumberOfROI", [] { return KOR3D_GetNumberOfROI(id, &u8, &u8, &u8); }, kIdAllowable},
        {"KOR3D_GetROIConfById", [] { return KOR3D_GetROIConfById(id, 0, &roiConf); }, kIdLimit},
        {"KOR3D_GetSolidROIConfById", [] { return KOR3D_GetSolidROIConfById(id, 0, &solidConf); }, kIdLimit},
        {"KOR3D_SetSmoothFilter", [] { return KOR3D_SetSmoothFilter(id, 0, 0); }, kIdAllowable},
        {"KOR3D_GetSmoothFilter", [] { return KOR3D_GetSmoothFilter(id, &u8, &u32); }, kIdAllowable},
        {"KOR3D_SetSimpleKalmanFilter", [] { return KOR3D_SetSimpleKalmanFilter(id, 0, 0, 0, 0); }, kIdAllowable},
        {"KOR3D_GetSimpleKalmanFilter", [] { return KOR3D_GetSimpleKalmanFilter(id, &u8, &d, &u32, &u32); }, kIdAllowable},
        {"KOR3D_SetEdgeFilter", [] { return KOR3D_SetEdgeFilter(id, 1, 1); }, kIdLimit},
        {"KOR3D_GetEdgeFilter", [] { return KOR3D_GetEdgeFilter(id, &u8, &u32); }, kIdLimit},
        {"KOR3D_SetInvalidPointEnable", [] { return KOR3D_SetInvalidPointEnable(id, 1); }, kIdAllowable},
        {"KOR3D_SetOffset", [] { return KOR3D_SetOffset(id, 0); }, kIdAllowable},
        {"KOR3D_GetOffset", [] { return KOR3D_GetOffset(id, &i16); }, kIdAllowable},
        {"KOR3D_SetOpticalEnable", [] { return KOR3D_SetOpticalEnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetOpticalEnable", [] { return KOR3D_GetOpticalEnable(id, &u8); }, kIdAllowable},
        {"KOR3D_SetLensEnable", [] { return KOR3D_SetLensEnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetLensEnable", [] { return KOR3D_GetLensEnable(id, &u8); }, kIdAllowable},
        {"KOR3D_SetCameraParam", [] { return KOR3D_SetCameraParam(id, many); }, kIdAllowable},
        {"KOR3D_GetCameraParam", [] { return KOR3D_GetCameraParam(id, many); }, kIdAllowable},
        {"KOR3D_SetTemperEnable", [] { return KOR3D_SetTemperEnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetTemperEnable", [] { return KOR3D_GetTemperEnable(id, &u8); }, kIdAllowable},
        {"KOR3D_SetNonlinerEnable", [] { return KOR3D_SetNonlinerEnable(id, 1); }, kIdAllowable},
        {"KOR3D_GetNonlinerEnable", [] { return KOR3D_GetNonlinerEnable(id, &u8); }, kIdAllowable},
        {"KOR3D_GetNonLinearDiffTable", [] { return KOR3D_GetNonLinearDiffTable(id, table); }, kIdAllowable},
        {"KOR3D_SetStartPhaseConf", [] { return KOR3D_SetStartPhaseConf(id, 0, 0); }, kIdAllowable},
        {"KOR3D_GetStartPhaseConf", [] { return KOR3D_GetStartPhaseConf(id, &u16, &u8); }, kIdAllowable},
        {"KOR3D_SetMiscParam", [] { return KOR3D_SetMiscParam(id, many); }, kIdAllowable},
        {"KOR3D_GetMiscParam", [] { return KOR3D_GetMiscParam(id, many, many); }, kIdAllowable},
        {"KOR3D_SetIsl58307Param", [] { return KOR3D_SetIsl58307Param(id, 1, 1); }, kIdAllowable},
        {"KOR3D_ConfigEthernet", [] { return KOR3D_ConfigEthernet(id, octets, octets, octets, 1); }, kIdAllowable},
        {"KOR3D_SaveTransportConf", [] { return KOR3D_SaveTransportConf(id); }, kIdAllowable},
        {"KOR3D_SetComInConf", [] { return KOR3D_SetComInConf(id, 1, 0, 0); }, kIdAllowable},
        {"KOR3D_GetComInConf", [] { return KOR3D_GetComInConf(id, 1, &u8, &u8); }, kIdAllowable},
        {"KOR3D_SetComOutConf", [] { return KOR3D_SetComOutConf(id, 10, 0, 0); }, kIdAllowable},
        {"KOR3D_GetComOutConf", [] { return KOR3D_GetComOutConf(id, 10, &u8, &u8); }, kIdAllowable},
        {"KOR3D_ProfileSaveToUser", [] { return KOR3D_ProfileSaveToUser(id); }, kIdAllowable},
        {"KOR3D_ProfileSaveToFactory", [] { return KOR3D_ProfileSaveToFactory(id); }, kIdAllowable},
        {"KOR3D_ProfileClearUser", [] { return KOR3D_ProfileClearUser(id); }, kIdAllowable},
        {"KOR3D_ProfileClearFactory", [] { return KOR3D_ProfileClearFactory(id); }, kIdAllowable},
        {"KOR3D_ProfileRestoreFactory", [] { return KOR3D_ProfileRestoreFactory(id); }, kIdAllowable},
        {"KOR3D_SetFirmwareInfo", [] { return KOR3D_SetFirmwareInfo(id, 0xAA, 1); }, kIdLimit},
        {"KOR3D_FwFrameWrite", [] { return KOR3D_FwFrameWrite(id, frame, 1); }, kIdLimit},
        {"KOR3D_FwFrameOverWrite", [] { return KOR3D_FwFrameOverWrite(id); }, kIdLimit},
    };
    // Only the debug lines are cleared per case; the command check runs once, after the whole
    // table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        EXPECT_EQ(c.call(), KOR3D_FAILED);
        EXPECT_EQ(debug.lines(), std::vector<std::string>{c.message});
    }
    camera->clearCommands();
    EXPECT_TRUE(nothingSentBefore());
}

// Each call uses the last accepted value next to a refused one from the first test: reference
// types 1 and 7 (0 and 8 refused), alarm type 1 (2), smoothing type 2 (3), output port 12 with
// function 3 (13 and 4), input port 3 with function 2 (4 and 3), point-cloud mode 3 (4).
TEST_F(ArgChecks, RangeEdgesThatAreAccepted) {
    // The last values inside each checked range go through (the camera answers them).
    EXPECT_EQ(KOR3D_SetROIReferenceType(handle, 0, 0, 1), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetROIReferenceType(handle, 0, 0, 7), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetROIAlarmType(handle, 0, 0, 1), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetSmoothFilter(handle, 2, 10), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetComOutConf(handle, 12, 3, 1), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetComInConf(handle, 3, 2, 1), KOR3D_OK);
    EXPECT_EQ(KOR3D_SetPointCloudMode(handle, 1, 3), KOR3D_OK);
    // Accepted values leave no refusal line behind.
    EXPECT_TRUE(debug.lines().empty());
}

}  // namespace
