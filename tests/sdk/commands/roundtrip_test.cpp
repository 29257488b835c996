// Every setting through the simulated camera: written with its export, read back with its
// partner (or, where the camera has no read, looked up in the camera's state), and equal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands_fixture.h"
#include "link/postprocess.h"

using namespace kor3d;
using namespace kor3d::test;

namespace {

// One setting of type T: what is written, and what it reads back as.
template <typename T>
struct Trip {
    // Appears in the scoped trace next to the written value, so a failing pair names its setting.
    const char* what;
    std::function<uint8_t(uint8_t, T)> set;
    std::function<uint8_t(uint8_t, T*)> get;
    // Each pair is a value to write and the value the getter must return; they differ where the
    // camera or SDK narrows the value, e.g. HDR written as 7 reads back as 1.
    std::vector<std::pair<T, T>> writtenAndRead;
};

// For each pair in order: write with set, read with get, compare. ASSERT_EQ here returns from
// runTrips only, so a refused write skips the remaining pairs and trips, but the calling test goes
// on.
template <typename T>
void runTrips(uint8_t handle, const std::vector<Trip<T>>& trips) {
    for (const Trip<T>& t : trips)
        for (const auto& [written, expected] : t.writtenAndRead) {
            // std::to_string has no uint8_t overload; the value promotes to int, so the trace
            // shows a number, not a character.
            SCOPED_TRACE(std::string(t.what) + " = " + std::to_string(written));
            ASSERT_EQ(t.set(handle, written), KOR3D_OK);
            // Value-initialised to zero, so a getter that reports success without writing reads as
            // 0.
            T read{};
            ASSERT_EQ(t.get(handle, &read), KOR3D_OK);
            EXPECT_EQ(read, expected);
        }
}

using RoundTrip = CommandsTest;

TEST_F(RoundTrip, CoreParameters) {
    // Getter and setter exports are passed directly as std::function targets; their signatures
    // must match uint8_t(uint8_t, T) and uint8_t(uint8_t, T*).
    runTrips<uint8_t>(handle, {
        {"measure mode", KOR3D_SetMeasureMode, KOR3D_GetMeasureMode, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"HDR (any non-zero is on)", KOR3D_SetHDREnable, KOR3D_GetHDREnable, {{1, 1}, {0, 0}, {7, 1}}},
        {"flip and mirror", KOR3D_SetFlipAndMirror, KOR3D_GetFlipAndMirror, {{2, 2}, {3, 3}, {4, 4}, {1, 1}}},
        {"frame-rate divider", KOR3D_SetOutputFpsDiv, KOR3D_GetOutputFpsDiv, {{5, 5}, {255, 255}, {1, 1}}},
        {"watchdog", KOR3D_SetWatchDogEnable, KOR3D_GetWatchDogEnable, {{1, 1}, {0, 0}, {9, 1}}},
        {"output data type", KOR3D_SetOutputDataType, KOR3D_GetOutputDataType, {{0, 0}, {2, 2}, {1, 1}}},
    });
    // 4000000000 is above INT32_MAX, so it fails if the value passes through a signed 32-bit type
    // anywhere on the way.
    runTrips<uint32_t>(handle, {
        {"integration time", KOR3D_SetIntegTime, KOR3D_GetIntegTime, {{50, 50}, {4000000000u, 4000000000u}, {1000, 1000}}},
    });
}

TEST_F(RoundTrip, IdentityAndReadOnlyValues) {
    // A copy of the simulated state, taken before the reads, is what the exports' results are
    // compared against.
    const sim::CameraState s = camera->state();
    uint8_t version[6] = {};
    ASSERT_EQ(KOR3D_GetDeviceVersion(handle, version), KOR3D_OK);
    EXPECT_TRUE(std::equal(s.version.begin(), s.version.end(), version));

    // GetDeviceSN writes a terminated string, so it can be turned into std::string directly.
    char sn[KOR3D_SN_BUFFER_SIZE];
    ASSERT_EQ(KOR3D_GetDeviceSN(handle, sn), KOR3D_OK);
    EXPECT_EQ(std::string(sn), s.serialNumber);

    uint8_t sdk[6] = {};
    ASSERT_EQ(KOR3D_GetSDKVersion(sdk), KOR3D_OK);
    // GetSDKVersion takes no handle; the six bytes are the library's own, not the camera's.
    EXPECT_EQ(std::vector<uint8_t>(sdk, sdk + 6), (std::vector<uint8_t>{22, 2, 8, 1, 0, 5}));

    double celsius = 0;
    // The raw setting bytes are chosen so the export reports 25.1 degrees; EXPECT_NEAR leaves room
    // for the floating-point scaling.
    camera->updateState([](sim::CameraState& st) { st.setSetting("external_temperature", {0xFB, 0x00}); });
    ASSERT_EQ(KOR3D_GetExternalSensorTemperature(handle, &celsius), KOR3D_OK);
    EXPECT_NEAR(celsius, 25.1, 1e-5);

    EXPECT_EQ(KOR3D_SoftwareReset(handle), KOR3D_OK);
}

// Point cloud mode, edge filter and invalid-point switch are kept by the library; the check at the
// end shows none of these calls reached the camera.
TEST_F(RoundTrip, LibraryHeldSettings) {
    uint8_t enable = 0, mode = 0;
    uint32_t threshold = 0;
    // Unlike HDR, the enable is stored as given: 5 reads back as 5.
    for (const auto& [on, m] : {std::pair<uint8_t, uint8_t>{1, 3}, {0, 0}, {5, 2}}) {
        ASSERT_EQ(KOR3D_SetPointCloudMode(handle, on, m), KOR3D_OK);
        ASSERT_EQ(KOR3D_GetPointCloudMode(handle, &enable, &mode), KOR3D_OK);
        EXPECT_EQ(enable, on);
        EXPECT_EQ(mode, m);
    }
    ASSERT_EQ(KOR3D_SetEdgeFilter(handle, 1, 77), KOR3D_OK);
    ASSERT_EQ(KOR3D_GetEdgeFilter(handle, &enable, &threshold), KOR3D_OK);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(threshold, 77u);
    ASSERT_EQ(KOR3D_SetEdgeFilter(handle, 0, 99), KOR3D_OK);
    ASSERT_EQ(KOR3D_GetEdgeFilter(handle, &enable, &threshold), KOR3D_OK);
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(threshold, 77u) << "switching the edge filter off keeps the last threshold";

    ASSERT_EQ(KOR3D_SetInvalidPointEnable(handle, 0), KOR3D_OK);
    // Reads the library's flag directly; the write of 3 below shows any non-zero value turns it
    // on.
    EXPECT_FALSE(invalidPointEnable());
    ASSERT_EQ(KOR3D_SetInvalidPointEnable(handle, 3), KOR3D_OK);
    EXPECT_TRUE(invalidPointEnable());
    // connect() cleared the camera's command list and heartbeats are filtered out, so an empty
    // list means every call since then stayed in the library.
    EXPECT_TRUE(received().empty()) << "library-held settings send nothing while the camera is idle";
}

TEST_F(RoundTrip, RoiRegionsEnablesAndGroups) {
    // Group 1 is written first so that the later check can see it unchanged after group 0 was
    // written.
    for (uint8_t group : {1, 0}) {
        SCOPED_TRACE("group " + std::to_string(group));
        ASSERT_EQ(KOR3D_SetROIGroup(handle, group), KOR3D_OK);
        uint8_t readGroup = 0xFF;
        ASSERT_EQ(KOR3D_GetROIGroup(handle, &readGroup), KOR3D_OK);
        EXPECT_EQ(readGroup, group);
        for (uint8_t id : {0, 3, 7}) {
            // left encodes both id and group: id 3 in group 1 gives 10*3+1 = 31, the value checked
            // after group 0 has been written.
            const uint16_t left = uint16_t(10 * id + group), top = 20, right = uint16_t(300 + id), bottom = 400;
            ASSERT_EQ(KOR3D_SetROIRegion(handle, id, left, top, right, bottom), KOR3D_OK);
            // 0x80 is enabled and reads back as 1, so any non-zero enable counts as on; id 3 stays
            // disabled.
            ASSERT_EQ(KOR3D_SetROIEnable(handle, id, id != 3 ? 0x80 : 0), KOR3D_OK);
            KOR3D_RoiConf conf{};
            ASSERT_EQ(KOR3D_GetROIConfById(handle, id, &conf), KOR3D_OK);
            EXPECT_EQ(conf.left, left);
            EXPECT_EQ(conf.top, top);
            EXPECT_EQ(conf.right, right);
            EXPECT_EQ(conf.bottom, bottom);
            EXPECT_EQ(conf.enabled, id != 3 ? 1 : 0);
            uint8_t enabled = 0xFF;
            ASSERT_EQ(KOR3D_GetROIEnable(handle, id, &enabled), KOR3D_OK);
            // The single-flag read must agree with the flag in the full configuration.
            EXPECT_EQ(enabled, conf.enabled);
        }
    }
    // Group 1 kept its own values while group 0 was written.
    ASSERT_EQ(KOR3D_SetROIGroup(handle, 1), KOR3D_OK);
    KOR3D_RoiConf conf{};
    ASSERT_EQ(KOR3D_GetROIConfById(handle, 3, &conf), KOR3D_OK);
    // 31 is what group 1 stored for id 3; group 0's write of id 3 gave 30, so a shared table would
    // fail here.
    EXPECT_EQ(conf.left, 31);
    ASSERT_EQ(KOR3D_SetROIGroup(handle, 0), KOR3D_OK);
}

TEST_F(RoundTrip, SolidRoisAndTheirCount) {
    struct Solid {
        uint8_t id;
        uint16_t reference, maxMm, minMm, alarm;
        uint8_t enable;
    };
    // Extremes are included: 65535 for the maximum and alarm, 0 for the minimum, and a disabled
    // entry (id 5).
    const Solid solids[] = {{0, 500, 3000, 500, 20, 1}, {5, 1200, 65535, 0, 65535, 0}, {6, 800, 900, 700, 1, 1}};
    for (const Solid& s : solids) {
        SCOPED_TRACE("solid ROI " + std::to_string(s.id));
        ASSERT_EQ(KOR3D_SetROIRegion(handle, s.id, 1, 2, 101, 102), KOR3D_OK);
        ASSERT_EQ(KOR3D_SetRoiReferenceRange(handle, s.id, s.reference), KOR3D_OK);
        ASSERT_EQ(KOR3D_SetRoiLimitRange(handle, s.id, s.maxMm, s.minMm), KOR3D_OK);
        ASSERT_EQ(KOR3D_SetRoiAlarmThresholde(handle, s.id, s.alarm), KOR3D_OK);
        ASSERT_EQ(KOR3D_SetSolidROIEnable(handle, s.id, s.enable), KOR3D_OK);
        KOR3D_SolidRoiConf c{};
        ASSERT_EQ(KOR3D_GetSolidROIConfById(handle, s.id, &c), KOR3D_OK);
        EXPECT_EQ(c.enabled, s.enable);
        EXPECT_EQ(c.left, 1);
        EXPECT_EQ(c.bottom, 102);
        EXPECT_EQ(c.referenceDistance, s.reference);
        EXPECT_EQ(c.rangeMax, s.maxMm);
        EXPECT_EQ(c.rangeMin, s.minMm);
        EXPECT_EQ(c.alarmThreshold, s.alarm);
    }
    // One ordinary ROI is switched on so the count separates ordinary and solid ROIs.
    ASSERT_EQ(KOR3D_SetROIEnable(handle, 2, 1), KOR3D_OK);
    uint8_t rois = 0, solidCount = 0, group = 0xFF;
    ASSERT_EQ(KOR3D_GetNumberOfROI(handle, &rois, &solidCount, &group), KOR3D_OK);
    // Solid ids 0 and 6 are enabled and id 5 is not, hence 2 solid and 1 ordinary.
    EXPECT_EQ(rois, 1);
    EXPECT_EQ(solidCount, 2);
    EXPECT_EQ(group, 0);
    // Switching everything off leaves the camera without enabled ROIs.
    for (const Solid& s : solids) ASSERT_EQ(KOR3D_SetSolidROIEnable(handle, s.id, 0), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIEnable(handle, 2, 0), KOR3D_OK);
}

TEST_F(RoundTrip, RoiThresholdsReachTheCamera) {
    // The camera has no read for thresholds: its state shows what arrived.
    ASSERT_EQ(KOR3D_SetROIThresholdConf(handle, 4, 2, 1500, 2500, 9), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIThresholdEnable(handle, 4, 2, 1), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIReferenceType(handle, 4, 2, 7), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIAlarmType(handle, 4, 2, 1), KOR3D_OK);
    // No group was selected in this test, so the write landed in group 0, the group a fresh camera
    // starts in.
    const sim::RoiThreshold t = camera->state().roiGroups[0].rois[4].thresholds[2];
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.first, 1500u);
    EXPECT_EQ(t.second, 2500u);
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.referenceType, 7);
    EXPECT_EQ(t.alarmType, 1);
}

TEST_F(RoundTrip, Filters) {
    // Type 0 with argument 0 checks that a filter can be switched off and read back.
    for (const auto& [type, argument] : {std::pair<uint8_t, uint32_t>{0, 0}, {2, 10}, {1, 2}}) {
        ASSERT_EQ(KOR3D_SetSmoothFilter(handle, type, argument), KOR3D_OK);
        // Sentinels differ from every expected value, so an unwritten output fails.
        uint8_t t = 0xFF;
        uint32_t a = 0xFFFF;
        ASSERT_EQ(KOR3D_GetSmoothFilter(handle, &t, &a), KOR3D_OK);
        EXPECT_EQ(t, type);
        EXPECT_EQ(a, argument);
    }
    struct Kalman {
        uint8_t enable;
        double k;
        uint32_t frames, noise;
    };
    // Switching off sends only the switch: the parameters stay those last written.
    for (const Kalman& w : {Kalman{1, 0.25, 5, 20}, Kalman{3, -1.5, 9, 100}, Kalman{0, 7.0, 1, 1}}) {
        // The third write switches off with k 7.0; since only the switch is sent, K must still
        // read -1.5 from the second write.
        SCOPED_TRACE("Kalman K " + std::to_string(w.k));
        ASSERT_EQ(KOR3D_SetSimpleKalmanFilter(handle, w.enable, w.k, w.frames, w.noise), KOR3D_OK);
        Kalman r{};
        ASSERT_EQ(KOR3D_GetSimpleKalmanFilter(handle, &r.enable, &r.k, &r.frames, &r.noise), KOR3D_OK);
        // A non-zero enable such as 3 reads back as 1.
        EXPECT_EQ(r.enable, w.enable != 0 ? 1 : 0);
        if (w.enable != 0) {
            EXPECT_EQ(r.k, w.k);
            EXPECT_EQ(r.frames, w.frames);
            EXPECT_EQ(r.noise, w.noise);
        } else {
            EXPECT_EQ(r.k, -1.5);
        }
    }
}

TEST_F(RoundTrip, CalibrationSwitchesAndValues) {
    runTrips<uint8_t>(handle, {
        // Sent unchanged; only a 1 reads back as on.
        {"temperature compensation", KOR3D_SetTemperEnable, KOR3D_GetTemperEnable, {{1, 1}, {0, 0}, {5, 0}}},
        {"nonlinear compensation", KOR3D_SetNonlinerEnable, KOR3D_GetNonlinerEnable, {{1, 1}, {0, 0}, {2, 0}}},
        {"lens correction", KOR3D_SetLensEnable, KOR3D_GetLensEnable, {{0, 0}, {1, 1}, {9, 0}}},
        // Sent as 1 or 0.
        {"optical compensation", KOR3D_SetOpticalEnable, KOR3D_GetOpticalEnable, {{0, 0}, {5, 1}, {1, 1}}},
    });
    // The full int16 range, both ends, checks that the sign survives the round trip.
    runTrips<int16_t>(handle, {
        {"distance offset", KOR3D_SetOffset, KOR3D_GetOffset, {{-25, -25}, {32767, 32767}, {-32768, -32768}, {0, 0}}},
    });
    // Enable 5 reads back as 0: like the compensation switches above, only 1 counts as on.
    for (const auto& [phase, enable, readEnable] :
         {std::tuple<uint16_t, uint8_t, uint8_t>{1000, 1, 1}, {65535, 0, 0}, {7, 5, 0}}) {
        ASSERT_EQ(KOR3D_SetStartPhaseConf(handle, phase, enable), KOR3D_OK);
        uint16_t p = 0;
        uint8_t e = 0xFF;
        ASSERT_EQ(KOR3D_GetStartPhaseConf(handle, &p, &e), KOR3D_OK);
        EXPECT_EQ(p, phase);
        EXPECT_EQ(e, readEnable);
    }
}

TEST_F(RoundTrip, CameraParameters) {
    const double written[8] = {321.5, 239.75, 525.125, 526.0, -0.184201, 0.0625, 0.00037, -0.0000015};
    ASSERT_EQ(KOR3D_SetCameraParam(handle, written), KOR3D_OK);
    double read[8] = {};
    ASSERT_EQ(KOR3D_GetCameraParam(handle, read), KOR3D_OK);
    for (int i = 0; i < 8; ++i) {
        // What travels is the value in millionths, truncated toward zero.
        EXPECT_EQ(read[i], std::trunc(written[i] * 1e6) / 1e6) << "parameter " << i;
        // The camera keeps each parameter as a whole number of millionths.
        EXPECT_EQ(camera->state().cameraParams[size_t(i)], int32_t(std::trunc(written[i] * 1e6)));
    }
    // The struct form is the same 64 bytes.
    KOR3D_CameraParams asStruct{};
    // Eight doubles are written starting at cx, so fx receives 525.125, exact in millionths, and
    // p2 the truncated -0.000001.
    ASSERT_EQ(KOR3D_GetCameraParam(handle, &asStruct.cx), KOR3D_OK);
    EXPECT_EQ(asStruct.fx, 525.125);
    EXPECT_EQ(asStruct.p2, -0.000001);
}

TEST_F(RoundTrip, MiscBlockReadsBackItsFiveValues) {
    double values[17];
    // Every entry gets a distinct value so that reading from a wrong index shows up.
    for (int i = 0; i < 17; ++i) values[i] = i + 1;
    values[0] = 24;      // modulation frequency
    values[1] = 1.5;     // F1
    values[2] = 35;      // temperature reference point
    values[7] = 120;     // minimum amplitude
    values[12] = -2.25;  // F2
    ASSERT_EQ(KOR3D_SetMiscParam(handle, values), KOR3D_OK);
    double read[5] = {};
    const double reserved = 0;
    // Five values come back in the order F1, F2, temperature reference, modulation frequency,
    // minimum amplitude, i.e. indexes 1, 12, 2, 0 and 7 of what was written.
    ASSERT_EQ(KOR3D_GetMiscParam(handle, &reserved, read), KOR3D_OK);
    EXPECT_EQ(std::vector<double>(read, read + 5), (std::vector<double>{1.5, -2.25, 35, 24, 120}));
}

TEST_F(RoundTrip, NonlinearTableAndLaserDriver) {
    int64_t table[60];
    // 9999 lies outside the expected range, so any entry left unwritten fails the range check.
    std::fill(std::begin(table), std::end(table), 9999);
    ASSERT_EQ(KOR3D_GetNonLinearDiffTable(handle, table), KOR3D_OK);
    EXPECT_TRUE(std::all_of(std::begin(table), std::end(table), [](int64_t e) { return e >= -256 && e <= 255; }));
    // At least one negative entry shows that negative values arrive as negative int64 values.
    EXPECT_TRUE(std::any_of(std::begin(table), std::end(table), [](int64_t e) { return e < 0; }));
    // Exactly one debug line: unlike the refused case, no error line follows.
    EXPECT_EQ(debug.lines(), std::vector<std::string>{"CMD3D910_GetNonLinearDiffTable \n"});

    ASSERT_EQ(KOR3D_SetIsl58307Param(handle, 9, 100), KOR3D_OK);
    // The stored setting is compared byte for byte with the expected sequence for driver value 9
    // and argument 100.
    EXPECT_EQ(camera->state().setting("laser_driver"),
              (std::vector<uint8_t>{9, 0x14, 0x05, 9, 0xBC, 0x02, 9, 0x14, 0x05, 0, 0xBC, 0x02, 9, 0x14, 0x05, 9, 0xBC, 0x02}));
}

TEST_F(RoundTrip, EthernetIsStoredAndSavedButNotApplied) {
    const uint8_t ip[4] = {192, 168, 30, 202}, mask[4] = {255, 255, 255, 0}, gateway[4] = {192, 168, 30, 1};
    const uint8_t ip2[4] = {10, 1, 2, 3}, mask2[4] = {255, 0, 0, 0}, gateway2[4] = {10, 1, 2, 1};
    // Written and saved first, so the saved copy holds this address while the later write changes
    // only the current one.
    ASSERT_EQ(KOR3D_ConfigEthernet(handle, ip2, mask2, gateway2, 5000), KOR3D_OK);
    ASSERT_EQ(KOR3D_SaveTransportConf(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_ConfigEthernet(handle, ip, mask, gateway, 12345), KOR3D_OK);
    const sim::CameraState s = camera->state();
    // The current configuration follows the last write even though it was never saved.
    EXPECT_EQ(s.ethernet.address, (std::array<uint8_t, 4>{192, 168, 30, 202}));
    EXPECT_EQ(s.ethernet.gateway, (std::array<uint8_t, 4>{192, 168, 30, 1}));
    EXPECT_EQ(s.ethernet.port, 12345);
    EXPECT_EQ(s.ethernetSaved.address, (std::array<uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(s.ethernetSaved.mask, (std::array<uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(s.ethernetSaved.port, 5000);
    // The simulated camera logs that it stored the address without applying it, which is why the
    // link below keeps working.
    const auto log = camera->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Ethernet configuration stored (not applied): 192.168.30.202") != std::string::npos;
    }));
    uint32_t us = 0;
    EXPECT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_OK) << "the link keeps working on 127.0.0.1";
}

TEST_F(RoundTrip, DigitalPorts) {
    struct Port {
        uint8_t port, function, polarity;
    };
    // Input ports 1 to 3 each get a distinct function and polarity, so mixed-up ports show up.
    for (const Port& p : {Port{1, 1, 1}, Port{2, 2, 0}, Port{3, 0, 1}}) {
        SCOPED_TRACE("input " + std::to_string(p.port));
        ASSERT_EQ(KOR3D_SetComInConf(handle, p.port, p.function, p.polarity), KOR3D_OK);
        uint8_t f = 0xFF, pol = 0xFF;
        ASSERT_EQ(KOR3D_GetComInConf(handle, p.port, &f, &pol), KOR3D_OK);
        EXPECT_EQ(f, p.function);
        EXPECT_EQ(pol, p.polarity);
    }
    for (const Port& p : {Port{10, 1, 0}, Port{11, 2, 1}, Port{12, 3, 1}}) {
        SCOPED_TRACE("output " + std::to_string(p.port));
        ASSERT_EQ(KOR3D_SetComOutConf(handle, p.port, p.function, p.polarity), KOR3D_OK);
        uint8_t f = 0xFF, pol = 0xFF;
        ASSERT_EQ(KOR3D_GetComOutConf(handle, p.port, &f, &pol), KOR3D_OK);
        EXPECT_EQ(f, p.function);
        EXPECT_EQ(pol, p.polarity);
    }
    const auto outputs = commandsWithCode(*camera, 0xB0);
    ASSERT_FALSE(outputs.empty());
    // The last 0xB0 command is the read of port 12, so the one before it is that port's write:
    // address, 0x01, port, function, polarity.
    EXPECT_EQ(outputs[outputs.size() - 2].payload, (std::vector<uint8_t>{addr(), 0x01, 12, 3, 1}));
}

TEST_F(RoundTrip, FirmwareTransferIsCountedAndChecked) {
    std::vector<uint8_t> body(300);
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7);
    ASSERT_EQ(KOR3D_SetFirmwareInfo(handle, 0xAA, uint32_t(body.size())), KOR3D_OK);
    // 300 bytes in 128-byte chunks: 128, 128 and 44, three frames.
    for (size_t at = 0; at < body.size(); at += 128) {
        // At at = 256 only 44 bytes remain, so the last frame is short.
        const int n = int(std::min<size_t>(128, body.size() - at));
        ASSERT_EQ(KOR3D_FwFrameWrite(handle, body.data() + at, n), KOR3D_OK);
    }
    ASSERT_EQ(KOR3D_FwFrameOverWrite(handle), KOR3D_OK);
    const sim::CameraState::FirmwareTransfer t = camera->state().firmware;
    EXPECT_EQ(t.overwrites, 1u);
    EXPECT_EQ(t.frames, 3u);
    EXPECT_EQ(t.bytes, 300u);
    EXPECT_EQ(t.format, 0xAA);
    const auto log = camera->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("overwrite done, 300 bytes in 3 frames") != std::string::npos;
    }));
    // The largest frame that has an encoding arrives whole.
    const std::vector<uint8_t> big(247, 0x5A);
    ASSERT_EQ(KOR3D_SetFirmwareInfo(handle, 0xAD, 247), KOR3D_OK);
    ASSERT_EQ(KOR3D_FwFrameWrite(handle, big.data(), 247), KOR3D_OK);
    // 247, not 300 + 247: announcing a new image starts the byte count over.
    EXPECT_EQ(camera->state().firmware.bytes, 247u);
}

TEST_F(RoundTrip, FirmwareImageChangesTheReportedVersion) {
    uint8_t before[6] = {};
    ASSERT_EQ(KOR3D_GetDeviceVersion(handle, before), KOR3D_OK);
    // The ASSERTs inside the lambda return from the lambda only; the test continues after a failed
    // install.
    const auto install = [this](const std::vector<uint8_t>& image) {
        ASSERT_EQ(KOR3D_SetFirmwareInfo(handle, 0xAA, uint32_t(image.size())), KOR3D_OK);
        ASSERT_EQ(KOR3D_FwFrameWrite(handle, image.data(), int(image.size())), KOR3D_OK);
        ASSERT_EQ(KOR3D_FwFrameOverWrite(handle), KOR3D_OK);
    };
    // An image without a version of its own: one revision up.
    install(std::vector<uint8_t>(20, 0x11));
    uint8_t v[6] = {};
    ASSERT_EQ(KOR3D_GetDeviceVersion(handle, v), KOR3D_OK);
    // Cast to uint8_t so that a revision of 255 wraps to 0 as the byte would.
    EXPECT_EQ(v[5], uint8_t(before[5] + 1));
    // An image that starts with the model name carries the version it installs.
    install({'K', 'O', 'R', '3', 'D', '9', '1', '0', 26, 12, 13, 2, 0, 5, 0xEE});
    ASSERT_EQ(KOR3D_GetDeviceVersion(handle, v), KOR3D_OK);
    EXPECT_EQ(std::vector<uint8_t>(v, v + 6), (std::vector<uint8_t>{26, 12, 13, 2, 0, 5}));
    EXPECT_EQ(camera->state().firmware.installedSize, 15u);
}

// --- Profiles ----------------------------------------------------------------------------------

uint32_t integTime(uint8_t handle) {
    uint32_t us = 0;
    // On a failed read the EXPECT records the failure and 0 is returned, which then fails the
    // caller's comparison too.
    EXPECT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_OK);
    return us;
}

TEST_F(RoundTrip, ProfilesSaveClearAndRestore) {
    // The software reset makes the camera start over with what it would power on with.
    ASSERT_EQ(KOR3D_SetIntegTime(handle, 2000), KOR3D_OK);
    ASSERT_EQ(KOR3D_ProfileSaveToUser(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetIntegTime(handle, 3000), KOR3D_OK);
    ASSERT_EQ(KOR3D_SoftwareReset(handle), KOR3D_OK);
    // The reset dropped 3000 and loaded the user profile saved with 2000.
    EXPECT_EQ(integTime(handle), 2000u) << "the user profile is loaded";

    ASSERT_EQ(KOR3D_SetIntegTime(handle, 4000), KOR3D_OK);
    // The factory profile takes 4000; clearing the user profile then removes the 2000 saved
    // earlier.
    ASSERT_EQ(KOR3D_ProfileSaveToFactory(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_ProfileClearUser(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetIntegTime(handle, 5000), KOR3D_OK);
    ASSERT_EQ(KOR3D_SoftwareReset(handle), KOR3D_OK);
    EXPECT_EQ(integTime(handle), 4000u) << "without a user profile the factory profile is loaded";

    // Restoring the factory profile also sets the smoothing filter and saves it all as the user's.
    ASSERT_EQ(KOR3D_SetIntegTime(handle, 6000), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetSmoothFilter(handle, 2, 9), KOR3D_OK);
    // Loads 4000 from the factory profile and overrides the smoothing filter written just before
    // (2, 9) with type 1, argument 2.
    ASSERT_EQ(KOR3D_ProfileRestoreFactory(handle), KOR3D_OK);
    EXPECT_EQ(integTime(handle), 4000u);
    uint8_t type = 0;
    uint32_t argument = 0;
    ASSERT_EQ(KOR3D_GetSmoothFilter(handle, &type, &argument), KOR3D_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(argument, 2u);
    EXPECT_FALSE(camera->state().userProfile.empty());

    ASSERT_EQ(KOR3D_ProfileClearFactory(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_ProfileClearUser(handle), KOR3D_OK);
    ASSERT_EQ(KOR3D_SoftwareReset(handle), KOR3D_OK);
    // Both profiles cleared, so the reset falls back to the camera default of 1000.
    EXPECT_EQ(integTime(handle), 1000u) << "with no profile the camera's defaults";
}

TEST_F(RoundTrip, ProfilesSurviveARestartInTheStateFile) {
    // The process id keeps parallel test runs from sharing a state file; it is removed before use
    // and at the end.
    const std::string path = ::testing::TempDir() + "kor3d_commands_state_" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    sim::Options options;
    options.statePath = path;
    // The fixture's camera has no state file, so it is dropped and a camera backed by the file is
    // connected instead.
    KOR3D_DisConnect(handle);
    connect(options);
    const uint8_t ip[4] = {10, 0, 0, 9}, mask[4] = {255, 255, 0, 0}, gateway[4] = {10, 0, 0, 1};
    ASSERT_EQ(KOR3D_SetIntegTime(handle, 2500), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIRegion(handle, 2, 5, 6, 7, 8), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetComOutConf(handle, 11, 2, 1), KOR3D_OK);
    ASSERT_EQ(KOR3D_ProfileSaveToUser(handle), KOR3D_OK);
    // The Ethernet setting is kept only through SaveTransportConf, not in the user profile.
    ASSERT_EQ(KOR3D_ConfigEthernet(handle, ip, mask, gateway, 4000), KOR3D_OK);
    ASSERT_EQ(KOR3D_SaveTransportConf(handle), KOR3D_OK);
    KOR3D_DisConnect(handle);
    // Destroys the first camera before the second starts: in connect() startCamera runs before the
    // assignment would destroy the old one, so both would otherwise exist on the same file.
    camera.reset();

    connect(options);  // a new camera on the same state file: powered on again
    // Integration time, ROI region and output port come from the saved user profile, the address
    // and port from the saved transport configuration.
    EXPECT_EQ(integTime(handle), 2500u);
    KOR3D_RoiConf conf{};
    ASSERT_EQ(KOR3D_GetROIConfById(handle, 2, &conf), KOR3D_OK);
    EXPECT_EQ(conf.right, 7);
    uint8_t f = 0, pol = 0;
    ASSERT_EQ(KOR3D_GetComOutConf(handle, 11, &f, &pol), KOR3D_OK);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(pol, 1);
    EXPECT_EQ(camera->state().ethernet.address, (std::array<uint8_t, 4>{10, 0, 0, 9}));
    EXPECT_EQ(camera->state().ethernet.port, 4000);
    std::remove(path.c_str());
}

}  // namespace
