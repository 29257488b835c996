// The misbehaviour a test can ask of the simulated camera.
#include <gtest/gtest.h>

#include <chrono>

#include "link/frame_layout.h"
#include "sim/sim_fixture.h"

namespace kor3d::test {
namespace {

using Faults = SimFixture;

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
    camera->faults().corruptCrc = 1;
    auto reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::BadChecksum);
    reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);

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
    EXPECT_EQ(camera->commands().size(), 5u);  // dropped replies, not dropped commands
}

TEST_F(Faults, DelayedReplyComesNoEarlierThanAsked) {
    camera->faults().replyDelayMs = 150;
    const auto sent = std::chrono::steady_clock::now();
    const auto reply = ask(0xA0, {0x01});
    ASSERT_TRUE(reply.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(150));
}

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

    ASSERT_TRUE(camera->waitForCommands(1, 5s));
    const std::vector<uint8_t> heartbeatReply = devicePacket(0xBF, {0x04});
    ASSERT_TRUE(camera->sendRaw(heartbeatReply));
    const auto raw = client->packet();
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, heartbeatReply);
}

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
    ASSERT_TRUE(client->packetWithCode(0xBA, 5s, &frames).has_value());
    EXPECT_EQ(camera->commands().size(), 3u);
    const auto next = client->packetWithCode(0x18);  // still measuring continuously
    ASSERT_TRUE(next.has_value());
}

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

}  // namespace
}  // namespace kor3d::test
