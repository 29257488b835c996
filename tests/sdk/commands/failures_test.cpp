// Replies the SDK must not trust, and the failures that are reported instead of hidden: a reply
// too short for its fields, a refused or silent camera, a serial number longer than any buffer.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "link/device.h"
#include "link/packet.h"

using namespace kor3d;
using namespace kor3d::test;
using Bytes = std::vector<uint8_t>;

namespace {

// Heartbeats are switched off: the fault knobs act on the next reply, which must be the
// command's and not a heartbeat's.
class Failures : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        KOR3D_StopHeartbeat(handle);
    }
};

// A reply of the right command code but too few bytes for what the export reads: refused with
// 2, the output left as it was.
TEST_F(Failures, RepliesTooShortForTheirFieldsAreRefused) {
    struct Case {
        const char* what;
        uint8_t code;
        size_t replyBytes;
        std::function<uint8_t(uint8_t, uint8_t* out)> call;  // out: 64 bytes the export writes into
    };
    const Case cases[] = {
        {"device version", 0xA0, 5, [](uint8_t id, uint8_t* o) { return KOR3D_GetDeviceVersion(id, o); }},
        {"integration time", 0xA4, 3, [](uint8_t id, uint8_t* o) { return KOR3D_GetIntegTime(id, reinterpret_cast<uint32_t*>(o)); }},
        {"HDR", 0xAD, 1, [](uint8_t id, uint8_t* o) { return KOR3D_GetHDREnable(id, o); }},
        {"flip and mirror", 0xCE, 0, [](uint8_t id, uint8_t* o) { return KOR3D_GetFlipAndMirror(id, o); }},
        {"temperature", 0xC7, 1,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetExternalSensorTemperature(id, reinterpret_cast<double*>(o)); }},
        {"ROI configuration", 0xAC, 9,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetROIConfById(id, 1, reinterpret_cast<KOR3D_RoiConf*>(o)); }},
        {"solid ROI configuration", 0xAC, 17,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetSolidROIConfById(id, 1, reinterpret_cast<KOR3D_SolidRoiConf*>(o)); }},
        {"ROI count", 0xAC, 2, [](uint8_t id, uint8_t* o) { return KOR3D_GetNumberOfROI(id, o, o + 1, o + 2); }},
        {"smoothing filter", 0xAF, 4,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetSmoothFilter(id, o, reinterpret_cast<uint32_t*>(o + 4)); }},
        {"Kalman filter", 0xBC, 12, [](uint8_t id, uint8_t* o) {
             return KOR3D_GetSimpleKalmanFilter(id, o, reinterpret_cast<double*>(o + 8), reinterpret_cast<uint32_t*>(o + 16),
                                                reinterpret_cast<uint32_t*>(o + 20));
         }},
        {"start phase", 0xCA, 2,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetStartPhaseConf(id, reinterpret_cast<uint16_t*>(o), o + 2); }},
        {"camera parameters", 0xCB, 31,
         [](uint8_t id, uint8_t* o) { return KOR3D_GetCameraParam(id, reinterpret_cast<double*>(o)); }},
        {"miscellaneous block", 0xB1, 34, [](uint8_t id, uint8_t* o) {
             return KOR3D_GetMiscParam(id, o, reinterpret_cast<double*>(o));
         }},
        {"output port", 0xB0, 1, [](uint8_t id, uint8_t* o) { return KOR3D_GetComOutConf(id, 10, o, o + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alignas(8) uint8_t out[64];
        std::memset(out, 0xEE, sizeof out);
        camera->injectBeforeNextReply(devicePacket(c.code, Bytes(c.replyBytes, 0x11)));
        EXPECT_EQ(c.call(handle, out), KOR3D_FAILED);
        EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](uint8_t b) { return b == 0xEE; }))
            << "nothing written";
    }
}

TEST_F(Failures, NonlinearTableTooShortOrRefused) {
    int64_t table[60];
    std::fill(std::begin(table), std::end(table), 77);
    camera->injectBeforeNextReply(devicePacket(0xC1, Bytes(119, 0)));
    EXPECT_EQ(KOR3D_GetNonLinearDiffTable(handle, table), KOR3D_FAILED);
    EXPECT_EQ(debug.lines(), (std::vector<std::string>{"CMD3D910_GetNonLinearDiffTable \n",
                                                       "CMD3D910_GetNonLinearDiffTable error\n"}));
    EXPECT_TRUE(std::all_of(std::begin(table), std::end(table), [](int64_t e) { return e == 77; }));
}

// Failures that are reported, not turned into success: each export is answered once by a
// packet of another command (as a late reply would be), which its transaction refuses with 2.
TEST_F(Failures, RefusedRepliesAreReportedByEveryCommand) {
    const uint8_t data[8] = {};
    struct Case {
        const char* what;
        std::function<uint8_t(uint8_t)> call;
    };
    const Case cases[] = {
        {"KOR3D_SetMeasureMode", [](uint8_t id) { return KOR3D_SetMeasureMode(id, 2); }},
        {"KOR3D_GetMeasureMode", [](uint8_t id) {
             uint8_t mode = 0xEE;
             const uint8_t r = KOR3D_GetMeasureMode(id, &mode);
             EXPECT_EQ(mode, 0xEE);
             return r;
         }},
        {"KOR3D_SetFirmwareInfo", [](uint8_t id) { return KOR3D_SetFirmwareInfo(id, 0xAA, 8); }},
        {"KOR3D_FwFrameWrite", [&](uint8_t id) { return KOR3D_FwFrameWrite(id, data, 8); }},
        {"KOR3D_FwFrameOverWrite", [](uint8_t id) { return KOR3D_FwFrameOverWrite(id); }},
        {"KOR3D_SetIntegTime", [](uint8_t id) { return KOR3D_SetIntegTime(id, 1); }},
        {"KOR3D_SaveTransportConf", [](uint8_t id) { return KOR3D_SaveTransportConf(id); }},
        {"KOR3D_ProfileSaveToUser", [](uint8_t id) { return KOR3D_ProfileSaveToUser(id); }},
        {"KOR3D_SetIsl58307Param", [](uint8_t id) { return KOR3D_SetIsl58307Param(id, 1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->injectBeforeNextReply(devicePacket(0x99, {0x00}));
        EXPECT_EQ(c.call(handle), KOR3D_FAILED);
    }
}

// A camera may take its new address before it answers from the old one: the change counts as
// done once the request has left the host, and fails only when it could not be sent.
TEST_F(Failures, EthernetChangeNeedsNoAnswerButASocket) {
    const uint8_t octets[4] = {127, 0, 0, 1};
    camera->faults().dropReplies = 1;
    EXPECT_EQ(KOR3D_ConfigEthernet(handle, octets, octets, octets, 1), KOR3D_OK);
    EXPECT_EQ(KOR3D_ConfigEthernet(1, octets, octets, octets, 1), KOR3D_SOCKET_ERROR) << "handle 1 has no link";
}

TEST_F(Failures, ExchangeCodesPassThroughUnchanged) {
    uint32_t us = 0xEEEE;
    camera->faults().dropReplies = 1;
    EXPECT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_TIMEOUT);
    EXPECT_EQ(us, 0xEEEEu);
    // A value the camera refuses is met with silence: the caller sees the time-out.
    EXPECT_EQ(KOR3D_SetROIGroup(handle, 5), KOR3D_TIMEOUT);
    camera->faults().corruptCrc = 1;
    EXPECT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_FAILED);
    EXPECT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_OK);
}

TEST_F(Failures, UnknownOutputKindIsAFailure) {
    camera->updateState([](sim::CameraState& s) { s.outputKind = 2; });
    uint8_t type = 0xEE;
    EXPECT_EQ(KOR3D_GetOutputDataType(handle, &type), KOR3D_FAILED);
    EXPECT_EQ(type, 0xEE);
}

TEST_F(Failures, EarlyStepsOfASequenceAreNotHiddenByLaterOnes) {
    // Kalman: the switch is refused, the parameters accepted; both were sent.
    camera->injectBeforeNextReply(devicePacket(0x99, {0x00}));
    EXPECT_EQ(KOR3D_SetSimpleKalmanFilter(handle, 1, 0.5, 3, 4), KOR3D_FAILED);
    EXPECT_EQ(commandsWithCode(*camera, 0xBC).size(), 2u);

    // Factory restore: the restore is refused, smoothing and save go through.
    camera->clearCommands();
    camera->injectBeforeNextReply(devicePacket(0x99, {0x00}));
    EXPECT_EQ(KOR3D_ProfileRestoreFactory(handle), KOR3D_FAILED);
    std::vector<uint8_t> codes;
    for (const auto& c : received()) codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<uint8_t>{0xAB, 0xAF, 0xA9}));
}

TEST_F(Failures, SerialNumberNeverOutgrowsTheDocumentedBuffer) {
    struct Guarded {
        char sn[KOR3D_SN_BUFFER_SIZE];
        char canary[16];
    };
    // The longest serial a reply can carry (2036 bytes) arrives whole and terminated.
    const std::string longest(2048 - 12, 'S');
    camera->updateState([&](sim::CameraState& s) { s.serialNumber = longest; });
    Guarded g;
    std::memset(&g, 0x7A, sizeof g);
    ASSERT_EQ(KOR3D_GetDeviceSN(handle, g.sn), KOR3D_OK);
    EXPECT_EQ(std::string(g.sn), longest);
    EXPECT_TRUE(std::all_of(std::begin(g.canary), std::end(g.canary), [](char c) { return c == 0x7A; }));

    // One more byte does not fit the reply buffer: refused, nothing written.
    camera->updateState([&](sim::CameraState& s) { s.serialNumber = longest + "X"; });
    std::memset(&g, 0x7A, sizeof g);
    EXPECT_EQ(KOR3D_GetDeviceSN(handle, g.sn), KOR3D_TIMEOUT);
    EXPECT_EQ(g.sn[0], 0x7A);
}

TEST_F(Failures, WatchdogFlagFollowsWhatTheCameraWasSent) {
    Device& dev = device(handle);
    ASSERT_EQ(KOR3D_SetWatchDogEnable(handle, 5), KOR3D_OK);
    EXPECT_EQ(commandsWithCode(*camera, 0xBF).back().payload, (Bytes{addr(), 0x02, 0x01}));
    EXPECT_EQ(dev.heartbeatEnabled.load(), 1) << "5 switched the watchdog on: the heartbeat runs";
    ASSERT_EQ(KOR3D_SetWatchDogEnable(handle, 0), KOR3D_OK);
    EXPECT_EQ(dev.heartbeatEnabled.load(), 0);
    // A refused write leaves the flag alone.
    camera->injectBeforeNextReply(devicePacket(0x99, {0x00}));
    EXPECT_EQ(KOR3D_SetWatchDogEnable(handle, 1), KOR3D_FAILED);
    EXPECT_EQ(dev.heartbeatEnabled.load(), 0);
    ASSERT_EQ(KOR3D_SetWatchDogEnable(handle, 1), KOR3D_OK);
    EXPECT_EQ(dev.heartbeatEnabled.load(), 1);
}

TEST_F(Failures, FirmwareOverwriteWithTheWrongTotalIsRefusedByTheCamera) {
    const uint8_t data[100] = {};
    ASSERT_EQ(KOR3D_SetFirmwareInfo(handle, 0xAB, 150), KOR3D_OK);
    ASSERT_EQ(KOR3D_FwFrameWrite(handle, data, 100), KOR3D_OK);
    // The camera stays silent on an image that is not what was announced (5 s time-out).
    EXPECT_EQ(KOR3D_FwFrameOverWrite(handle), KOR3D_TIMEOUT);
    EXPECT_EQ(camera->state().firmware.refusedOverwrites, 1u);
    const auto log = camera->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("overwrite refused, 100 bytes in 1 frames, announced 150") != std::string::npos;
    }));
}

}  // namespace
