// The heartbeat against four simulated cameras at once, watched over the same ten seconds:
// a silent camera in standby is reported lost after five unanswered heartbeats; one that streams
// frames is not, nor one whose heartbeat was stopped, nor one that answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "link/device.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;

namespace {

struct Watched {
    std::unique_ptr<sim::Camera> camera;
    uint8_t handle = KOR3D_NO_DEVICE;
    std::atomic<int> lost{0};
    std::atomic<int64_t> firstLostMs{0};
    int64_t connectedMs = 0;

    static void onEvent(uint8_t, uint8_t event, void* user) {
        auto* self = static_cast<Watched*>(user);
        if (event != EVENT_DEVICE_LOST) return;
        if (self->lost++ == 0) self->firstLostMs = nowMs();
    }
    bool connect(bool ignoreHeartbeats) {
        camera = startCamera();
        if (!camera) return false;
        camera->faults().ignoreHeartbeats = ignoreHeartbeats;
        handle = connectTo(*camera);
        connectedMs = nowMs();
        return handle != KOR3D_NO_DEVICE && KOR3D_SetOutputCallBack(&Watched::onEvent, handle, this) == KOR3D_OK;
    }
    ~Watched() {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
    }
};

}  // namespace

TEST(Heartbeat, LostAfterFiveMissesInStandbyOnlyWhenNothingKeepsTheLinkAlive) {
    Watched silent, streaming, stopped, answering;
    ASSERT_TRUE(silent.connect(true));
    ASSERT_TRUE(streaming.connect(true));
    ASSERT_TRUE(stopped.connect(true));
    ASSERT_TRUE(answering.connect(false));

    ASSERT_EQ(KOR3D_SetOutputDataType(streaming.handle, KOR3D_OUTPUT_SIMPLE_DEPTH), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetRunMode(streaming.handle, KOR3D_RUN_CONTINUOUS), KOR3D_OK);
    ASSERT_EQ(KOR3D_StopHeartbeat(stopped.handle), KOR3D_OK);
    stopped.camera->clearCommands();
    silent.camera->clearCommands();

    // Five heartbeats 2 s apart: the event comes about 10 s after the link started.
    const auto deadline = std::chrono::steady_clock::now() + 16s;
    while (silent.lost.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(silent.lost.load(), 1);
    const int64_t after = silent.firstLostMs.load() - silent.connectedMs;
    EXPECT_GE(after, 9000);
    EXPECT_LE(after, 12500);
    EXPECT_EQ(device(silent.handle).lastEvent.load(), EVENT_NONE) << "the lost-link event is not stored";
    const auto beats = commandsWithCode(*silent.camera, 0xBF);
    ASSERT_GE(beats.size(), 4u);
    EXPECT_EQ(beats[0].payload, (std::vector<uint8_t>{device(silent.handle).addressByte.load(), 0x04}));

    // The others started within moments of the silent one: a heartbeat period later they would
    // have been reported too.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(streaming.lost.load(), 0) << "frames alone keep a streaming link alive";
    EXPECT_EQ(stopped.lost.load(), 0);
    EXPECT_EQ(answering.lost.load(), 0);
    EXPECT_TRUE(commandsWithCode(*stopped.camera, 0xBF).empty()) << "a stopped heartbeat sends nothing";

    // Recovering sends heartbeats again.
    ASSERT_EQ(KOR3D_RecoverHeartbeat(stopped.handle), KOR3D_OK);
    EXPECT_TRUE(stopped.camera->waitForCommands(1, 3s));
    KOR3D_SetRunMode(streaming.handle, KOR3D_RUN_STANDBY);
}
