// Connecting, the device table and disconnecting, against simulated cameras on 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "link/device.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;

namespace {

// 0xAA fills show which entries KOR3D_ScanDeviceList wrote.
struct ScanList {
    uint8_t handles[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    uint8_t count = 0xAA;
};

ScanList scanList() {
    ScanList s;
    EXPECT_EQ(KOR3D_ScanDeviceList(s.handles, &s.count), KOR3D_OK);
    return s;
}

}  // namespace

// Connecting queries the address with 0xBA, carrying 0xFF where later commands carry the address,
// then requests parameters with 0xCB carrying the learned 0x2A; disconnecting sends standby with
// that address.
TEST(Connect, LearnsAddressByteAndIntrinsicsThenDisconnectsInOrder) {
    DebugCapture debug;
    sim::Options options;
    options.addressByte = 0x2A;
    auto camera = startCamera(options);
    ASSERT_TRUE(camera);

    const uint8_t handle = connectTo(*camera);
    ASSERT_EQ(handle, 0);
    const Device& dev = device(handle);
    EXPECT_EQ(dev.addressByte.load(), 0x2A);
    const auto intrinsics = intrinsicsOf(dev);
    // The intrinsics the SDK keeps must equal the parameters the simulated camera holds.
    EXPECT_EQ(intrinsics[0], camera->state().cameraParam(0)) << "intrinsics come from the camera";
    EXPECT_EQ(intrinsics[2], camera->state().cameraParam(2));

    const auto query = commandsWithCode(*camera, 0xBA);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(query[0].payload, (std::vector<uint8_t>{0xFF, 0x02}));
    const auto params = commandsWithCode(*camera, 0xCB);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].payload, (std::vector<uint8_t>{0x2A, 0x04})) << "later commands carry the learned address";

    EXPECT_EQ(debug.count("temp_id 0\n"), 2u);
    EXPECT_TRUE(debug.contains("ip = 127.0.0.1,port = " + std::to_string(camera->port()) + "\n"));
    EXPECT_TRUE(debug.contains("ioctlsocket succeed\n"));
    EXPECT_TRUE(debug.contains("ConfigInit :1\n"));

    camera->clearCommands();
    EXPECT_EQ(KOR3D_DisConnect(handle), KOR3D_OK);
    EXPECT_TRUE(debug.contains("KOR3D device remove 0\n"));
    // Standby may reach the camera after DisConnect returns, so the test waits for it to be
    // logged.
    ASSERT_TRUE(camera->waitForCommands(1, 2s));
    const auto standby = commandsWithCode(*camera, 0xA3);
    ASSERT_EQ(standby.size(), 1u);
    EXPECT_EQ(standby[0].payload, (std::vector<uint8_t>{0x2A, 0x01, 0x00}));
    // The device entry stays in the table after disconnect, so dev may still be read; it must show
    // the link down.
    EXPECT_FALSE(dev.connected.load());
    EXPECT_EQ(scanList().count, 0);
}

// Five cameras for four slots: the table reuses freed handles from the lowest up and refuses a
// fifth connection.
TEST(Connect, TableHandsOutTheLowestFreeSlotAndRefusesAFifth) {
    DebugCapture debug;
    std::vector<std::unique_ptr<sim::Camera>> cameras;
    for (int i = 0; i < 5; ++i) {
        cameras.push_back(startCamera());
        ASSERT_TRUE(cameras.back());
    }
    for (uint8_t i = 0; i < 3; ++i) ASSERT_EQ(connectTo(*cameras[i]), i);

    // Freeing handle 1 leaves 0 and 2; the list reports two, and the unused entries are written as
    // 0x63.
    ASSERT_EQ(KOR3D_DisConnect(1), KOR3D_OK);
    const ScanList twoLeft = scanList();
    EXPECT_EQ(twoLeft.count, 2);
    EXPECT_EQ(std::vector<uint8_t>(twoLeft.handles, twoLeft.handles + 4), (std::vector<uint8_t>{0, 2, 0x63, 0x63}));

    // Slot 1 is the lowest free one, then 3.
    EXPECT_EQ(connectTo(*cameras[3]), 1) << "a freed handle is handed out again";
    EXPECT_EQ(connectTo(*cameras[1]), 3);
    EXPECT_EQ(debug.count("temp_id error\n"), 4u) << "handles 2 and 3 are reported so, at start and end";

    uint8_t fifth = 0;
    // The fifth camera never sees a client, so the limit is checked before any socket connects.
    EXPECT_EQ(KOR3D_ConnectByEthernet("127.0.0.1", cameras[4]->port(), &fifth), KOR3D_FAILED);
    EXPECT_EQ(fifth, KOR3D_NO_DEVICE);
    EXPECT_TRUE(debug.contains("The current device connection has reached the upper limit!\n"));
    EXPECT_FALSE(cameras[4]->clientConnected());
    EXPECT_EQ(scanList().count, 4);

    for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(KOR3D_DisConnect(i), KOR3D_OK);
    EXPECT_EQ(scanList().count, 0);
}

// Each refusal must give KOR3D_NO_DEVICE and a single failure message, and leave no slot taken; a
// closed port is tried twice, so its message appears twice.
TEST(Connect, RefusalsLeaveTheTableUnchanged) {
    DebugCapture debug;
    struct Case {
        const char* what;
        const char* ip;
        uint16_t port;
        const char* message;
        size_t times;
    };
    const Case cases[] = {
        {"nothing listens: two tries", "127.0.0.1", closedLoopbackPort(), "connect falied\n", 2},
        {"address text that is not IPv4", "127.0.0.300", 1, "Set Ethernet Config Failed!\n", 1},
        {"no address at all", nullptr, 1, "The first parameter is not allowed to be set to NULL!\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        uint8_t handle = 0;
        EXPECT_EQ(KOR3D_ConnectByEthernet(c.ip, c.port, &handle), KOR3D_FAILED);
        EXPECT_EQ(handle, KOR3D_NO_DEVICE);
        EXPECT_EQ(debug.count(c.message), c.times);
        EXPECT_EQ(scanList().count, 0);
    }
}

// A silent camera is asked for its address twice and sent 0xB8 for input ports 1 to 3, then the
// link is torn down and slot 0 freed.
TEST(Connect, CameraThatNeverAnswersIsNudgedThenGivenUp) {
    DebugCapture debug;
    auto camera = startCamera();
    ASSERT_TRUE(camera);
    camera->faults().silent = true;

    uint8_t handle = 0;
    EXPECT_EQ(KOR3D_ConnectByEthernet("127.0.0.1", camera->port(), &handle), KOR3D_FAILED);
    EXPECT_EQ(handle, KOR3D_NO_DEVICE);
    EXPECT_TRUE(debug.contains("Connect Failed!\n"));
    EXPECT_EQ(commandsWithCode(*camera, 0xBA).size(), 2u) << "asked twice";
    const auto nudges = commandsWithCode(*camera, 0xB8);
    ASSERT_EQ(nudges.size(), 3u) << "input ports 1, 2 and 3";
    // Byte 2 of each 0xB8 payload is the input port, in order 1, 2, 3.
    for (uint8_t port = 1; port <= 3; ++port) EXPECT_EQ(nudges[port - 1].payload[2], port);
    EXPECT_EQ(scanList().count, 0);
    EXPECT_FALSE(device(0).connected.load()) << "the link was torn down";

    // Once the camera answers again, the same slot connects normally.
    camera->faults().silent = false;
    EXPECT_EQ(connectTo(*camera), 0) << "the slot is free for the next try";
    EXPECT_EQ(KOR3D_DisConnect(0), KOR3D_OK);
}

// A free handle disconnects without sending anything; handle 4 is beyond the four slots and is
// refused with a message.
TEST(Disconnect, FreeOrInvalidHandle) {
    DebugCapture debug;
    auto camera = startCamera();
    ASSERT_TRUE(camera);
    ASSERT_EQ(connectTo(*camera), 0);
    camera->clearCommands();

    EXPECT_EQ(KOR3D_DisConnect(1), KOR3D_OK) << "a free handle is already disconnected";
    EXPECT_EQ(KOR3D_DisConnect(4), KOR3D_FAILED);
    EXPECT_TRUE(debug.contains("The first parameter exceeds the maximum allowable value!\n"));
    EXPECT_EQ(KOR3D_DisConnect(0), KOR3D_OK);
    ASSERT_TRUE(camera->waitForCommands(1, 2s));
    EXPECT_EQ(commandsWithCode(*camera, 0xA3).size(), 1u) << "only handle 0's disconnect sent standby";
}

// SetRunMode accepts 0 to 2, stores the mode on the host and sends 0xA3 without waiting for a
// reply; GetRunMode returns the stored value.
TEST(RunMode, StoredOnTheHostAndSentWithoutWaiting) {
    DebugCapture debug;
    auto camera = startCamera();
    ASSERT_TRUE(camera);
    const uint8_t handle = connectTo(*camera);
    ASSERT_EQ(handle, 0);
    camera->clearCommands();

    EXPECT_EQ(KOR3D_SetRunMode(handle, 3), KOR3D_FAILED);
    EXPECT_TRUE(debug.contains("The second parameter is out of bounds!\n"));
    uint8_t mode = 0xFF;
    EXPECT_EQ(KOR3D_GetRunMode(handle, &mode), KOR3D_OK);
    EXPECT_EQ(mode, 0);

    EXPECT_EQ(KOR3D_SetRunMode(handle, 2), KOR3D_OK);
    EXPECT_EQ(KOR3D_GetRunMode(handle, &mode), KOR3D_OK);
    EXPECT_EQ(mode, 2);
    ASSERT_TRUE(camera->waitForCommands(1, 2s));
    const auto sent = commandsWithCode(*camera, 0xA3);
    ASSERT_EQ(sent.size(), 1u) << "mode 3 was never sent";
    // First byte is the address the default camera reported, last byte the mode.
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{0x01, 0x01, 0x02}));

    // Once the camera drops the client, standby still returns OK.
    camera->closeClient();
    EXPECT_EQ(KOR3D_SetRunMode(handle, 0), KOR3D_OK) << "standby reports success even with the camera gone";
    EXPECT_EQ(KOR3D_DisConnect(handle), KOR3D_OK);
}
