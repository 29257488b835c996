// The simulator's command path: reading packets off the socket, the address byte, the core
// commands and what it does with packets it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/command_table.h"
#include "sim/sim_fixture.h"

namespace kor3d::test {
namespace {

TEST(CommandTable, EveryCommandCodeHasOneHandlerAndTheCoreOnesAreThere) {
    EXPECT_TRUE(sim::command_table::conflicts().empty())
        << "registered twice: " << ::testing::PrintToString(sim::command_table::conflicts());
    for (uint8_t code : {0xBA, 0xA0, 0xA2, 0xBB, 0xA3})
        EXPECT_NE(sim::command_table::find(code, true, 0x02), nullptr) << int(code);
    EXPECT_NE(sim::command_table::find(0xA1, true, 0x02), nullptr);
    EXPECT_NE(sim::command_table::find(0xBF, true, 0x04), nullptr);
    EXPECT_NE(sim::command_table::find(0xCB, true, 0x04), nullptr);
}

using Commands = SimFixture;

// The expected camera-parameter body is built from the simulator's own state rather than fixed
// numbers. Each value in cameraParams becomes four little-endian bytes, in order. Every row is
// then sent through ask, must get a reply that passes checkDevicePacket, and must carry exactly
// the expected body.
TEST_F(Commands, ReadsAnswerWithTheirCodeAndTheCamerasValues) {
    const sim::CameraState s = camera->state();
    std::vector<uint8_t> params;
    for (int32_t v : s.cameraParams) {
        // The vector grows by four first, so the value is written into the last four slots it just
        // gained.
        params.resize(params.size() + 4);
        writeLe32(params.data() + params.size() - 4, uint32_t(v));
    }
    struct Row {
        const char* what;
        uint8_t code;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> body;
    };
    // Each row's payload starts with the address byte. The second byte matches the third argument
    // given to command_table::find above: 0x04 for heartbeat and camera parameters, 0x02 for the
    // rest.
    const Row rows[] = {
        {"address query", 0xBA, {0xFF, 0x02}, {s.addressByte}},
        {"version", 0xA0, {0x01}, {s.version.begin(), s.version.end()}},
        {"serial number", 0xA1, {0x01, 0x02}, {s.serialNumber.begin(), s.serialNumber.end()}},
        {"camera parameters", 0xCB, {0x01, 0x04}, params},
        {"output data kind", 0xA2, {0x01, 0x02}, {0x03}},
        {"depth data form", 0xBB, {0x01, 0x02}, {0x00}},
        {"heartbeat", 0xBF, {0x00, 0x04}, {0x04}},
    };
    // SCOPED_TRACE labels any failure inside the loop with the row's name, since all rows share
    // the same assertions.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reply = ask(row.code, row.payload);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(checkDevicePacket(reply->data(), reply->size()), Result::Ok);
        EXPECT_EQ(bodyOf(*reply), row.body);
    }
    // Plausible intrinsics of a 640 x 480 sensor, as the SDK divides them.
    EXPECT_DOUBLE_EQ(int32_t(readLe32(params.data())) / 1e6, 320.0);
    // Offset 8 is the third 32-bit value. Values are stored in millionths, so 530000000 reads back
    // as 530.0.
    EXPECT_DOUBLE_EQ(int32_t(readLe32(params.data() + 8)) / 1e6, 530.0);
}

// Rows run in order against one camera, so state carries over from row to row. For example, after
// 0xA2 is set to 0x03, the refused 0x02 must leave it at 0x03. A read uses second byte 0x02. A
// write uses 0x01 followed by the value.
TEST_F(Commands, WritesAreKeptAndRefusedValuesChangeNothing) {
    struct Row {
        uint8_t code;
        uint8_t value;
        bool accepted;
    };
    const Row rows[] = {
        {0xA2, 0x01, true}, {0xA2, 0x03, true}, {0xA2, 0x02, false}, {0xA2, 0x00, false},
        {0xBB, 0x01, true}, {0xBB, 0x00, true}, {0xBB, 0x05, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "code " << int(row.code) << " value " << int(row.value));
        // The value is read before each write, so a refused write can be checked against whatever
        // the previous rows left behind.
        const auto before = ask(row.code, {0x01, 0x02});
        ASSERT_TRUE(before.has_value());
        if (row.accepted) {
            ASSERT_TRUE(ask(row.code, {0x01, 0x01, row.value}).has_value());
        } else {
            expectNoReplyTo(row.code, {0x01, 0x01, row.value});
        }
        const auto after = ask(row.code, {0x01, 0x02});
        ASSERT_TRUE(after.has_value());
        // Accepted writes must read back as exactly the written byte. Refused ones must read back
        // the same body as before.
        EXPECT_EQ(bodyOf(*after), row.accepted ? std::vector<uint8_t>{row.value} : bodyOf(*before));
    }
    // A write that lost its value byte is refused too.
    expectNoReplyTo(0xA2, {0x01, 0x01});
}

// The first payload byte is the address. 0x01 (the camera's own) and 0x00 are answered, while 0x07
// is not.
TEST_F(Commands, OwnAddressOrZeroIsAnsweredOtherAddressesAndUnknownCodesAreNot) {
    EXPECT_TRUE(ask(0xA0, {0x01}).has_value());
    EXPECT_TRUE(ask(0xA0, {0x00}).has_value());
    expectNoReplyTo(0xA0, {0x07});
    expectNoReplyTo(0xA0, {0xFF});  // 0xFF only for the address query
    expectNoReplyTo(0xA0, {});      // no address byte at all
    expectNoReplyTo(0xE7, {0x01, 0x02});
    // Every decoded command is logged, answered or not; the unknown one is reported.
    EXPECT_TRUE(camera->waitForCommands(10, 5s));
    const auto log = camera->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("0xE7") != std::string::npos; }));
}

// A corrupt packet must be discarded whole, without taking the following good command down with
// it. Flipping the low bit of the last byte breaks only the checksum.
TEST_F(Commands, GarbageAndBadChecksumsAreDroppedAndTheNextCommandIsAnswered) {
    std::vector<uint8_t> bad = commandPacket(0xA0, {0x01});
    bad.back() ^= 0x01;  // CRC
    ASSERT_TRUE(client->send({0x00, 0xF5, 0x13, 0xF5}));  // bytes that start no command
    ASSERT_TRUE(client->send(bad));
    ASSERT_TRUE(client->send(commandPacket(0xBA, {0xFF, 0x02})));

    const auto next = client->packet();
    ASSERT_TRUE(next.has_value());
    // Byte 7 of a device packet holds the command code it answers.
    EXPECT_EQ((*next)[7], 0xBA);
    const auto received = camera->commands();
    // Only the address query reached the decoded-command list, so neither the garbage nor the bad
    // packet was decoded as anything.
    ASSERT_EQ(received.size(), 1u);  // the corrupted one is not among them
    EXPECT_EQ(received[0].code, 0xBA);
    EXPECT_EQ(received[0].payload, (std::vector<uint8_t>{0xFF, 0x02}));
}

// Sending one byte per call makes the simulator assemble the command across many reads. A count of
// exactly one decoded command shows it neither answered a fragment nor decoded the packet twice.
TEST_F(Commands, ACommandArrivingByteByByteIsAnsweredOnce) {
    const auto packet = commandPacket(0xA1, {0x01, 0x02});
    for (uint8_t b : packet) ASSERT_TRUE(client->send({b}));
    const auto reply = client->packet();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[7], 0xA1);
    EXPECT_EQ(camera->commands().size(), 1u);
}

}  // namespace
}  // namespace kor3d::test
