// The command exchange and its transactions, against a simulated camera that misbehaves on cue.
#include <gtest/gtest.h>

#include <thread>

#include "link/device.h"
#include "link/exchange.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Code of the version request that askVersion sends; sent(kVersion) counts it and a sound reply to
// it carries six payload bytes.
constexpr uint8_t kVersion = 0xA0;

// Each test starts with one simulated camera connected on handle 0, heartbeats switched off and
// the camera's command log emptied, so counts made with sent() cover only what the test itself
// caused.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override { reconnect(); }
    // Releases the current handle before starting a new camera, so a second call mid-test ends up
    // on slot 0 again; the ASSERT on handle 0 holds only while no other slot is taken.
    void reconnect() {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
        camera = startCamera();
        ASSERT_TRUE(camera);
        handle = connectTo(*camera);
        ASSERT_EQ(handle, 0);
        // Heartbeats would take the faults meant for the command under test.
        dev().heartbeatEnabled = 0;
        // Connecting sends its own commands (an address query and a parameter request); clearing
        // the log after them keeps them out of every later count.
        camera->clearCommands();
    }
    void TearDown() override {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
    }
    Device& dev() { return device(handle); }
    // The version request carries a single payload byte: the address byte learned while
    // connecting.
    Result askVersion(ReplyPayload* reply) {
        return shortTransaction(dev(), kVersion, {dev().addressByte.load()}, reply);
    }
    // Counts the logged commands with this code since the last clearCommands.
    size_t sent(uint8_t code) { return commandsWithCode(*camera, code).size(); }

    // Collects the SDK's debug text so a test can look for exact messages, as the socket test
    // does.
    DebugCapture debug;
    std::unique_ptr<sim::Camera> camera;
    // Stays KOR3D_NO_DEVICE until reconnect succeeds, so neither reconnect nor TearDown
    // disconnects a handle that was never handed out.
    uint8_t handle = KOR3D_NO_DEVICE;
};

}  // namespace

TEST_F(Exchange, ReplyPayloadIsHandedOver) {
    ReplyPayload reply;
    ASSERT_EQ(askVersion(&reply), Result::Ok);
    EXPECT_EQ(reply.size, 6u) << "version: year, month, day, major, minor, revision";
    EXPECT_EQ(sent(kVersion), 1u);
}

// The camera puts one packet of another code ahead of the version reply; the transaction must read
// past it and still hand over the six-byte reply.
TEST_F(Exchange, UnsolicitedPacketsBeforeTheReplyAreSkipped) {
    struct Case {
        const char* what;
        uint8_t unsolicitedCode;
    };
    // Both cases run on the same connection, so the count checked after the loop adds up the
    // requests of both.
    for (const Case& c : {Case{"heartbeat reply", 0xBF}, Case{"run-mode reply", 0xA3}}) {
        SCOPED_TRACE(c.what);
        camera->injectBeforeNextReply(devicePacket(c.unsolicitedCode, {0x00}));
        ReplyPayload reply;
        EXPECT_EQ(askVersion(&reply), Result::Ok);
        EXPECT_EQ(reply.size, 6u);
    }
    EXPECT_EQ(sent(kVersion), 2u) << "the second attempt listens again without sending";
}

// Unlike the skipped 0xBF packet above, a heartbeat request must take a 0xBF reply as its own
// answer.
TEST_F(Exchange, HeartbeatCommandTakesTheHeartbeatReply) {
    ReplyPayload reply;
    EXPECT_EQ(shortTransaction(dev(), 0xBF, {dev().addressByte.load(), 0x04}, &reply), Result::Ok);
}

// Each case breaks the version reply in one way and checks the result code, that the caller's
// reply is left untouched and that the request was not sent again.
TEST_F(Exchange, FailuresOfTheReply) {
    // A device packet head whose length field reads 3000; the case expects the transaction to end
    // with Timeout.
    std::vector<uint8_t> oversized = {0xF5, 0x5F, 0xB8, 0x0B, 0x00, 0x00, 0x00, kVersion};  // L = 3000
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Result expected;
    };
    const Case cases[] = {
        {"silent camera: time-out", [&] { camera->faults().dropReplies = 1; }, Result::Timeout},
        {"L = 3000: refused at once", [&] { camera->injectBeforeNextReply(oversized); }, Result::Timeout},
        {"late answer to another command", [&] { camera->injectBeforeNextReply(devicePacket(0xA4, {1, 2, 3, 4})); },
         Result::Failed},
        {"bad CRC", [&] { camera->faults().corruptCrc = 1; }, Result::Failed},
        {"garbage where the head should be", [&] { camera->injectBeforeNextReply({0x00, 0x11}); }, Result::BadMarkers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh camera for each case: a reply left in flight by one case must not meet the
        // fault knobs of the next.
        reconnect();
        c.arrange();
        ReplyPayload reply;
        // 99 is a marker value: if a failed transaction wrote to the reply, size would change.
        reply.size = 99;
        EXPECT_EQ(askVersion(&reply), c.expected);
        EXPECT_EQ(reply.size, 99u) << "nothing is written on failure";
        EXPECT_EQ(sent(kVersion), 1u) << "the request is sent once";
        // Reset the knobs the case may have set, so the recovery check after the loop runs against
        // a camera without faults.
        camera->faults().dropReplies = 0;
        camera->faults().corruptCrc = 0;
    }
    // Recovery is checked on the connection that the last case left behind.
    ReplyPayload reply;
    EXPECT_EQ(askVersion(&reply), Result::Ok) << "the link recovers";
}

// Slot 1 was never connected, so it has no socket; the call must stop with SocketError and log the
// message instead of writing.
TEST_F(Exchange, NoSocketIsReportedWithoutSending) {
    ReplyPayload reply;
    EXPECT_EQ(shortTransaction(device(1), kVersion, {0}, &reply), Result::SocketError);
    EXPECT_TRUE(debug.contains("DeviceFd is invalid!\n"));
}

// Mode 2 makes the camera stream; the bracket must send standby, run the request, switch back to
// mode 2 and keep its waits, and outside mode 2 it must do nothing extra.
TEST_F(Exchange, StandbyBracketQuietsAStreamingCamera) {
    // SetRunMode does not wait for a reply, so the test waits until the camera has logged the
    // command before clearing the log.
    ASSERT_EQ(KOR3D_SetRunMode(handle, 2), KOR3D_OK);
    ASSERT_TRUE(camera->waitForCommands(1, 2s));
    camera->clearCommands();

    ReplyPayload reply;
    const Result r = withStandbyBracket(dev(), [&] { return askVersion(&reply); });
    const auto returned = Clock::now();
    EXPECT_EQ(r, Result::Ok);
    EXPECT_EQ(reply.size, 6u);

    // Any 0xBF commands are filtered out, so the order check sees only the two mode switches and
    // the request.
    std::vector<sim::ReceivedCommand> order;
    for (const auto& c : camera->commands())
        if (c.code != 0xBF) order.push_back(c);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].code, 0xA3);
    // The last payload byte of 0xA3 is the mode: 0 here is standby.
    EXPECT_EQ(order[0].payload.back(), 0) << "standby first";
    EXPECT_EQ(order[1].code, kVersion);
    EXPECT_EQ(order[2].code, 0xA3);
    EXPECT_EQ(order[2].payload.back(), 2) << "streaming again after";
    // The camera stamps a command when it has read it, a little after it was sent: allow 10 ms.
    EXPECT_GE(order[1].at - order[0].at, 390ms) << "200 ms settling of the switch plus 200 ms of the bracket";
    // After restoring the mode the bracket waits about another 200 ms before it returns; the 10 ms
    // of slack applies here too.
    EXPECT_GE(returned - order[2].at, 190ms);
    EXPECT_EQ(camera->runMode(), 2);

    camera->clearCommands();
    // Back in mode 0 the bracket must pass the request straight through without sending any 0xA3.
    ASSERT_EQ(KOR3D_SetRunMode(handle, 0), KOR3D_OK);
    ASSERT_TRUE(camera->waitForCommands(1, 2s));
    camera->clearCommands();
    EXPECT_EQ(withStandbyBracket(dev(), [&] { return askVersion(&reply); }), Result::Ok);
    EXPECT_EQ(sent(0xA3), 0u) << "no bracket outside continuous mode";
}
