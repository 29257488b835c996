// Fault runs: four simulated cameras stream through the library while one of them fails (stops
// answering, loses its connection, sends damaged frames). The failing device is reported and
// counted; the other three go on streaming and lose nothing. Each run is bounded in time.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include "KOR3D_SDK.h"
#include "sim/camera_group.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace std::chrono_literals;

namespace {

constexpr size_t kCameras = 4;

uint64_t sum(const uint64_t* v) { return std::accumulate(v, v + KOR3D_FRAME_KIND_COUNT, uint64_t(0)); }

// Four cameras, each connected to one device slot, streaming full depth frames.
class FourCameras : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Options o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.announce = false;
        o.fps = 10;  // four streams that a loaded two-core machine (or a sanitizer build) keeps up with
        group = std::make_unique<sim::CameraGroup>(o, kCameras);
        std::string error;
        ASSERT_TRUE(group->start(&error)) << error;
        for (size_t k = 0; k < kCameras; ++k) {
            ASSERT_EQ(KOR3D_ConnectByEthernet("127.0.0.1", (*group)[k].port(), &handles[k]), KOR3D_OK) << "camera " << k;
            ASSERT_EQ(KOR3D_SetOutputCallBack(&FourCameras::onEvent, handles[k], this), KOR3D_OK);
            ASSERT_EQ(KOR3D_SetOutputDataType(handles[k], KOR3D_OUTPUT_FULL_DEPTH), KOR3D_OK);
        }
        for (size_t k = 0; k < kCameras; ++k) ASSERT_EQ(KOR3D_SetRunMode(handles[k], KOR3D_RUN_CONTINUOUS), KOR3D_OK);
        for (size_t k = 0; k < kCameras; ++k) ASSERT_TRUE((*group)[k].waitForFrames(3, 10s)) << "camera " << k;
    }
    void TearDown() override {
        for (uint8_t h : handles)
            if (h != KOR3D_NO_DEVICE) KOR3D_DisConnect(h);
        group.reset();
    }

    static void onEvent(uint8_t id, uint8_t event, void* user) {
        auto* self = static_cast<FourCameras*>(user);
        if (id >= kCameras) return;
        if (event == EVENT_DEVICE_LOST) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                ++self->lost[id];
            }
            self->cv.notify_all();
        }
    }

    bool waitForLost(uint8_t id, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, [&] { return lost[id] > 0; });
    }
    int lostEvents(uint8_t id) {
        std::lock_guard<std::mutex> lock(mutex);
        return lost[id];
    }

    KOR3D_LinkStats stats(size_t k) {
        KOR3D_LinkStats s{};
        EXPECT_EQ(KOR3D_GetLinkStats(handles[k], &s), KOR3D_OK);
        return s;
    }

    // The three cameras other than `failing` went on streaming over the run and lost nothing.
    void expectOthersStreamedWhole(size_t failing, const std::array<uint64_t, kCameras>& announcedBefore) {
        for (size_t k = 0; k < kCameras; ++k) {
            if (k == failing) continue;
            SCOPED_TRACE("camera " + std::to_string(k));
            const KOR3D_LinkStats s = stats(k);
            EXPECT_GT(s.framesAnnounced[KOR3D_KIND_FULL_DEPTH], announcedBefore[k] + 10) << "still streaming";
            EXPECT_EQ(s.framesLost, 0u);
            EXPECT_EQ(s.droppedBadChecksum + s.droppedBadHead + s.droppedBadTail + s.droppedMalformed, 0u);
            EXPECT_EQ(lostEvents(uint8_t(handles[k])), 0);
        }
    }
    std::array<uint64_t, kCameras> announcedNow() {
        std::array<uint64_t, kCameras> a{};
        for (size_t k = 0; k < kCameras; ++k) a[k] = stats(k).framesAnnounced[KOR3D_KIND_FULL_DEPTH];
        return a;
    }

    std::unique_ptr<sim::CameraGroup> group;
    std::array<uint8_t, kCameras> handles{{KOR3D_NO_DEVICE, KOR3D_NO_DEVICE, KOR3D_NO_DEVICE, KOR3D_NO_DEVICE}};
    std::mutex mutex;
    std::condition_variable cv;
    std::array<int, kCameras> lost{};  // guarded by mutex; device-lost events by handle
};

TEST_F(FourCameras, ACameraThatStopsAnsweringIsReportedLostWhileTheOthersStreamOn) {
    const auto before = announcedNow();
    const auto silentFrom = std::chrono::steady_clock::now();
    (*group)[2].faults().silent = true;  // nothing more from it: no frames, no heartbeat replies
    ASSERT_TRUE(waitForLost(handles[2], 12s)) << "event 1 within 12 s";
    EXPECT_LE(std::chrono::steady_clock::now() - silentFrom, 12s);
    expectOthersStreamedWhole(2, before);
    EXPECT_GE(stats(2).heartbeatsMissed, 4u);
}

TEST_F(FourCameras, ACameraWhoseConnectionClosesIsReportedLostWhileTheOthersStreamOn) {
    const auto before = announcedNow();
    (*group)[1].closeClient();
    ASSERT_TRUE(waitForLost(handles[1], 12s)) << "event 1 within 12 s";
    expectOthersStreamedWhole(1, before);
}

TEST_F(FourCameras, DamagedFramesAreDroppedAndCountedAndTheNextFrameIsAnnounced) {
    const auto before = announcedNow();
    (*group)[3].faults().corruptEvery = 4;
    (*group)[0].faults().dropBytes = 1000;  // one frame cut short: the link finds the next head again
    std::this_thread::sleep_for(3s);
    // While streaming, every sound frame is announced: at most the one being decoded is not yet.
    const KOR3D_LinkStats streaming = stats(3);
    EXPECT_GE(sum(streaming.framesAnnounced) + 1, sum(streaming.framesDecoded));
    (*group)[3].faults().corruptEvery = 0;
    for (uint8_t h : handles) ASSERT_EQ(KOR3D_SetRunMode(h, KOR3D_RUN_STANDBY), KOR3D_OK);
    // Every frame the camera sent is decoded or dropped once the stream thread has caught up.
    KOR3D_LinkStats damaged = stats(3);
    for (int i = 0; i < 1000 && sum(damaged.framesDecoded) + damaged.droppedBadChecksum < (*group)[3].framesSent(); ++i) {
        std::this_thread::sleep_for(10ms);
        damaged = stats(3);
    }
    EXPECT_GE(damaged.droppedBadChecksum, 5u);
    EXPECT_EQ(damaged.framesLost, damaged.droppedBadChecksum) << "exactly the damaged frames are missing";
    EXPECT_EQ(sum(damaged.framesDecoded) + damaged.droppedBadChecksum, (*group)[3].framesSent());

    const KOR3D_LinkStats cut = stats(0);
    EXPECT_GE(cut.droppedBadChecksum + cut.droppedBadTail + cut.droppedBadHead, 1u);
    EXPECT_GE(cut.framesLost, 1u);
    EXPECT_LE(cut.framesLost, 2u) << "the short frame and at most the one it ran into";
    for (size_t k : {size_t(1), size_t(2)}) {
        const KOR3D_LinkStats s = stats(k);
        EXPECT_EQ(s.framesLost, 0u) << "camera " << k;
        EXPECT_GT(s.framesAnnounced[KOR3D_KIND_FULL_DEPTH], before[k] + 10) << "camera " << k;
    }
    for (size_t k = 0; k < kCameras; ++k) EXPECT_EQ(lostEvents(handles[k]), 0) << "camera " << k;
}

}  // namespace
