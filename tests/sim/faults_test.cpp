// The misbehaviour a test can ask of the simulated camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/frame_layout.h"
#include "sim/camera_group.h"
#include "sim/sim_fixture.h"

namespace kor3d::test {
namespace {

using Faults = SimFixture;

// ignoreHeartbeats suppresses only heartbeat replies. Clearing it restores them, checked here with
// address byte 0x01 instead of 0x00.
TEST_F(Faults, HeartbeatsAreAnsweredUnlessIgnored) {
    const auto reply = ask(0xBF, {0x00, 0x04});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);

    camera->faults().ignoreHeartbeats = true;
    expectNoReplyTo(0xBF, {0x00, 0x04});
    EXPECT_TRUE(ask(0xA0, {0x01}).has_value());  // other commands still are

    camera->faults().ignoreHeartbeats = false;
    EXPECT_TRUE(ask(0xBF, {0x01, 0x04}).has_value());
}

// With segmentBytes set, both a short reply and a full depth frame must still come out as one
// packet of the full size with a valid checksum. RawClient::packet keeps reading until the
// declared length is present.
TEST_F(Faults, SegmentedRepliesAndFramesReassembleWhole) {
    camera->faults().segmentBytes = 7;
    const auto reply = ask(0xA1, {0x01, 0x02});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);

    camera->faults().segmentBytes = 1500;
    const auto frame = singleShot();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), frame_layout::depth::FullPacketSize);
    EXPECT_EQ(checkDevicePacket(frame->data(), frame->size()), Result::Ok);
}

TEST_F(Faults, CorruptedChecksumStrayBytesAndDroppedRepliesAffectOnlyWhatWasAsked) {
    // corruptCrc = 1 spoils only the next reply. The first answer fails with BadChecksum and the
    // repeated question gets a good one.
    camera->faults().corruptCrc = 1;
    auto reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::BadChecksum);
    reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);

    // Three stray zero bytes must precede the reply, which then starts with 0xF5 and carries code
    // 0xBA at byte 7. The reply is 13 bytes long, so bytes() reads 3 + 13 raw, without any header
    // search.
    camera->faults().strayBytes = 3;
    ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
    const auto raw = client->bytes(3 + 13);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(std::vector<uint8_t>(raw->begin(), raw->begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ((*raw)[3], 0xF5);
    EXPECT_EQ((*raw)[3 + 7], 0xBA);
    camera->faults().strayBytes = 0;

    camera->faults().dropReplies = 1;
    expectNoReplyTo(0xA0, {0x01});
    // The count includes the command whose reply was dropped, so dropReplies stops the answer, not
    // the decoding.
    EXPECT_EQ(camera->commands().size(), 5u);  // dropped replies, not dropped commands
}

TEST_F(Faults, DelayedReplyComesNoEarlierThanAsked) {
    camera->faults().replyDelayMs = 150;
    const auto sent = std::chrono::steady_clock::now();
    const auto reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    // The elapsed time is measured from before sending, so it covers at least the configured 150
    // ms delay.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(150));
}

// The injected packet must arrive whole before the answer to the next command. sendRaw's bytes
// must arrive unchanged, even though they look like a heartbeat reply nobody asked for.
TEST_F(Faults, InjectedBytesPrecedeTheNextReplyAndRawBytesGoOutAsTheyAre) {
    const std::vector<uint8_t> unsolicited = devicePacket(0xA3, {0x02});
    camera->injectBeforeNextReply(unsolicited);
    ASSERT_TRUE(client->sendCommand(0xA0, {0x01}));
    auto first = client->packet();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, unsolicited);
    auto second = client->packet();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((*second)[7], 0xA0);

    // Waiting for the command to be decoded first makes sure the earlier reply has gone out before
    // the raw packet is sent.
    ASSERT_TRUE(camera->waitForCommands(1, 5s));
    const std::vector<uint8_t> heartbeatReply = devicePacket(0xBF, {0x04});
    ASSERT_TRUE(camera->sendRaw(heartbeatReply));
    const auto raw = client->packet();
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, heartbeatReply);
}

// While silent, the camera still decodes commands and acts on them: the silent 0xA3 with value
// 0x02 leaves it measuring continuously. The replies it withheld are never sent later.
TEST_F(Faults, SilentCameraReadsCommandsButSendsNothing) {
    camera->faults().silent = true;
    ASSERT_TRUE(client->sendCommand(0xA0, {0x01}));
    ASSERT_TRUE(client->sendCommand(0xA3, {0x01, 0x01, 0x02}));
    ASSERT_TRUE(camera->waitForCommands(2, 5s));
    camera->faults().silent = false;
    // Back to normal: the first thing to arrive is the answer to the next command or a frame
    // of the continuous measurement, never the answers the silent camera kept to itself.
    ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
    size_t frames = 0;
    // packetWithCode skips and counts the continuous frames (code 0x18) that may arrive before the
    // answer.
    ASSERT_TRUE(client->packetWithCode(0xBA, 5s, &frames).has_value());
    EXPECT_EQ(camera->commands().size(), 3u);
    const auto next = client->packetWithCode(0x18);  // still measuring continuously
    ASSERT_TRUE(next.has_value());
}

// Run mode 2 produces continuous 0x18 frames. Closing the client must both end the socket and
// reset the run mode to 0. That is why the next client's first packet is the answer rather than a
// frame.
TEST_F(Faults, ClosingTheClientEndsItsConnectionAndTheNextClientIsServed) {
    setRunMode(2);
    ASSERT_TRUE(client->packetWithCode(0x18).has_value());
    camera->closeClient();
    EXPECT_FALSE(camera->clientConnected());
    EXPECT_TRUE(client->closedByPeer());
    EXPECT_EQ(camera->runMode(), 0);  // the camera stops measuring when its client goes

    RawClient next(camera->port());
    ASSERT_TRUE(next.sendCommand(0xBA, {0xFF, 0x02}));
    const auto reply = next.packet();  // the answer, not a frame
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[7], 0xBA);
}

// With corruptEvery = 3, a frame is bad when counter + 1 is a multiple of 3. Counters 2 and 5
// fail, while 0, 1, 3, 4 and 6 pass. The counter is read from the frame itself, so the check holds
// whichever frame the client sees first.
TEST_F(Faults, EveryKthFrameByCounterCarriesAWrongChecksum) {
    camera->faults().corruptEvery = 3;
    setRunMode(2);
    for (int i = 0; i < 7; ++i) {
        const auto frame = client->packetWithCode(0x18);
        ASSERT_TRUE(frame.has_value());
        const uint32_t counter = readLe32(frame->data() + frame_layout::depth::FrameValue1);
        const Result expected = (counter + 1) % 3 == 0 ? Result::BadChecksum : Result::Ok;
        EXPECT_EQ(checkDevicePacket(frame->data(), frame->size()), expected) << "frame " << counter;
    }
}

TEST_F(Faults, DroppedBytesShortenOneFrameAndTheNextPacketIsWhole) {
    // dropBytes applies to one frame and is then reset to 0, as the final check shows.
    camera->faults().dropBytes = 100;
    ASSERT_TRUE(client->sendCommand(0xA3, {0x01, 0x01, 0x01}));
    ASSERT_TRUE(camera->waitForFrames(1, 5s));
    // The run-mode answer (13 bytes) and the frame, 100 bytes short, in either order.
    ASSERT_TRUE(client->bytes(13 + frame_layout::depth::FullPacketSize - 100).has_value());
    ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
    const auto reply = client->bytes(13);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);
    EXPECT_EQ((*reply)[7], 0xBA);
    EXPECT_EQ(camera->faults().dropBytes.load(), 0) << "one frame only";
}

TEST_F(Faults, StalledSendHoldsTheNextFrameBack) {
    // The frame's checksum must still pass, so a stall only delays the send and does not alter the
    // frame.
    camera->faults().stallMs = 300;
    const auto asked = std::chrono::steady_clock::now();
    const auto frame = singleShot();
    ASSERT_TRUE(frame.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_EQ(checkDevicePacket(frame->data(), frame->size()), Result::Ok);
}

// After the second frame the camera closes the connection, and framesSent confirms that no third
// frame was sent.
TEST_F(Faults, ConnectionClosesAfterTheFramesAskedFor) {
    camera->faults().closeAfterFrames = 2;
    setRunMode(2);
    ASSERT_TRUE(client->packetWithCode(0x18).has_value());
    ASSERT_TRUE(client->packetWithCode(0x18).has_value());
    EXPECT_TRUE(client->closedByPeer());
    EXPECT_EQ(camera->framesSent(), 2u);
}

// Identical to SimFixture except that the watchdog is configured to 300 ms.
class Watchdog : public SimFixture {
protected:
    sim::Options options() override {
        sim::Options o = SimFixture::options();
        o.watchdogMs = 300;
        return o;
    }
};

// The watchdog starts off, so 600 ms of silence (twice the timeout) keeps the client connected.
// The heartbeat with payload {0x01, 0x02, 0x01} turns it on. After that, a partial command
// followed by silence must make the camera close the connection within 3 s and log the watchdog. A
// fresh client is then served normally.
TEST_F(Watchdog, WhileOnASilentClientIsDroppedAndTheNextOneIsServed) {
    // Off (as at power-on): silence costs nothing.
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(camera->clientConnected());

    ASSERT_TRUE(ask(0xBF, {0x01, 0x02, 0x01}).has_value());  // watchdog on
    // Half a command, then nothing: the client hangs.
    ASSERT_TRUE(client->send({0xF5, 0x0A, 0x05}));
    EXPECT_TRUE(client->closedByPeer(3s));
    const auto log = camera->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("watchdog") != std::string::npos; }));

    RawClient next(camera->port());
    ASSERT_TRUE(next.sendCommand(0xBA, {0xFF, 0x02}));
    const auto reply = next.packet();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[7], 0xBA);
}

// Port 0 gives each of the three cameras its own port. Settings, run mode and fault flags changed
// on one camera must leave the others as they were. Camera 1 ignores its heartbeat, so its first
// reply is the address query.
TEST(CameraGroup, CamerasAreIndependent) {
    sim::Options o;
    o.port = 0;
    o.announce = false;
    o.fps = 0;
    sim::CameraGroup group(o, 3);
    std::string error;
    ASSERT_TRUE(group.start(&error)) << error;
    ASSERT_EQ(group.size(), 3u);
    EXPECT_NE(group[0].port(), group[1].port());
    EXPECT_NE(group[1].port(), group[2].port());

    group[1].faults().ignoreHeartbeats = true;
    RawClient a(group[0].port()), b(group[1].port());
    ASSERT_TRUE(a.sendCommand(0xA2, {0x01, 0x01, 0x01}));  // camera 0 outputs amplitude
    ASSERT_TRUE(a.packetWithCode(0xA2).has_value());
    EXPECT_EQ(group[1].state().outputKind, group[2].state().outputKind);
    EXPECT_NE(group[0].state().outputKind, group[1].state().outputKind);
    ASSERT_TRUE(a.sendCommand(0xA3, {0x01, 0x01, 0x02}));
    ASSERT_TRUE(a.packetWithCode(0x10).has_value());
    EXPECT_EQ(group[1].framesSent(), 0u);
    ASSERT_TRUE(b.sendCommand(0xBF, {0x01, 0x04}));
    ASSERT_TRUE(b.sendCommand(0xBA, {0xFF, 0x02}));
    const auto next = b.packet();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ((*next)[7], 0xBA) << "camera 1 ignores heartbeats, camera 0 is not affected";
}

}  // namespace
}  // namespace kor3d::test
