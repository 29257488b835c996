// Frames streamed by the simulated camera through the receive and stream threads: cut into
// segments, with stray bytes and a corrupted packet, and with a consumer that falls behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "link/byte_ring.h"
#include "link/device.h"
#include "link/frame_store.h"
#include "sdk/link/frames_link.h"
#include "support/sdk_harness.h"

// Fields of the packed public records (points, solid-ROI results) are compared as copies (+x):
// an assertion takes its arguments by reference, and a reference to a packed field may be
// misaligned.

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;

namespace {

// Records the camera's frame counter of every announced depth frame.
class CounterLog {
public:
    static void onEvent(uint8_t id, uint8_t event, void* user) {
        auto* self = static_cast<CounterLog*>(user);
        if (event != EVENT_FULL_DEPTH && event != EVENT_DEPTH_POINT_CLOUD) return;
        const uint32_t counter = device(id).frames->stats.frameValue1;
        {
            std::unique_lock<std::mutex> lock(self->mutex_);
            // A held consumer: the stream thread stops here, as a slow callback would.
            self->cv_.wait(lock, [&] { return !self->hold_; });
            self->counters_.push_back(counter);
        }
        self->cv_.notify_all();
    }
    bool waitForCount(size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return counters_.size() >= n; });
    }
    // Waits until a frame with a counter above `counter` has been announced.
    bool waitForCounterAbove(uint32_t counter, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return !counters_.empty() && counters_.back() > counter; });
    }
    void hold(bool on) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hold_ = on;
        }
        cv_.notify_all();
    }
    std::vector<uint32_t> counters() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counters_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<uint32_t> counters_;  // guarded by mutex_
    bool hold_ = false;               // guarded by mutex_
};

// Missing counters between consecutive announced frames.
uint32_t gaps(const std::vector<uint32_t>& c) {
    uint32_t missing = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        EXPECT_GT(c[i], c[i - 1]) << "each frame is announced once, in order";
        missing += c[i] - c[i - 1] - 1;
    }
    return missing;
}

struct Streaming {
    std::unique_ptr<sim::Camera> camera;
    uint8_t handle = KOR3D_NO_DEVICE;
    CounterLog log;

    explicit Streaming(double fps) {
        sim::Options o;
        o.fps = fps;
        camera = startCamera(o);
        if (!camera) return;
        camera->faults().ignoreHeartbeats = true;  // frames only on the wire
        handle = connectTo(*camera);
    }
    bool start(bool pointCloud) {
        return handle != KOR3D_NO_DEVICE && KOR3D_SetOutputDataType(handle, KOR3D_OUTPUT_FULL_DEPTH) == KOR3D_OK &&
               KOR3D_SetPointCloudMode(handle, pointCloud ? 1 : 0, 0) == KOR3D_OK &&
               KOR3D_SetOutputCallBack(&CounterLog::onEvent, handle, &log) == KOR3D_OK &&
               KOR3D_SetRunMode(handle, KOR3D_RUN_CONTINUOUS) == KOR3D_OK;
    }
    ~Streaming() {
        if (handle == KOR3D_NO_DEVICE) return;
        log.hold(false);
        KOR3D_SetRunMode(handle, KOR3D_RUN_STANDBY);
        KOR3D_DisConnect(handle);
    }
};

}  // namespace

TEST(FrameStream, SegmentsAndStrayBytePairsLoseNothingAndABadChecksumLosesOneFrame) {
    Streaming s(60.0);
    ASSERT_TRUE(s.start(false));
    // Only frames go out from here on (command replies would not survive stray bytes).
    s.camera->faults().segmentBytes = 1000;  // each frame in over 600 writes
    s.camera->faults().strayBytes = 2;       // an even number keeps the search in step
    ASSERT_TRUE(s.log.waitForCount(3, 5s));
    s.camera->faults().corruptCrc = 1;
    // The camera may be ahead of the SDK: the corrupted frame is one sent from now on.
    const auto corruptedFrom = uint32_t(s.camera->framesSent());
    ASSERT_TRUE(s.log.waitForCounterAbove(corruptedFrom + 3, 10s));
    EXPECT_EQ(gaps(s.log.counters()), 1u);
}

TEST(FrameStream, ConsumerThatFallsBehindLosesNoFrame) {
    Streaming s(0.0);  // as fast as the socket takes frames
    ASSERT_TRUE(s.start(true));
    ASSERT_TRUE(s.log.waitForCount(1, 5s));
    // Hold the stream thread inside the callback while the camera keeps sending: more frames
    // than the 16 MiB stream ring holds queue up, in the ring and in the socket.
    s.log.hold(true);
    const uint64_t sentAtHold = s.camera->framesSent();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (s.camera->framesSent() < sentAtHold + 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    s.log.hold(false);
    ASSERT_TRUE(s.log.waitForCount(80, 20s));
    EXPECT_EQ(gaps(s.log.counters()), 0u);
}

TEST(ByteRingSpace, WaitForSpaceWakesWhenTheConsumerAdvances) {
    ByteRing ring(1024);
    std::vector<uint8_t> block(1000, 7);
    ASSERT_EQ(ring.put(block.data(), block.size()), 1000u);
    EXPECT_FALSE(ring.waitForSpace(100, 1ms));
    std::thread consumer([&] {
        ring.waitFor(1000, 1s);
        ring.advance(600);
    });
    EXPECT_TRUE(ring.waitForSpace(100, 10s));
    consumer.join();
    EXPECT_EQ(ring.freeSpace(), 624u);
}

// One single measurement of each kind the camera sends, as its output and ROI settings choose:
// each decodes into its event, with the ROI the camera was given.
TEST(FrameStream, EveryKindTheCameraSendsDecodesIntoItsEvent) {
    FrameLink link;
    ASSERT_TRUE(link.ok());
    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 0, 0), KOR3D_OK);
    struct Seen {
        uint8_t count = 0, ids[8] = {}, group = 0;
        uint16_t rect[4] = {};
        std::vector<uint16_t> pixels = std::vector<uint16_t>(kImagePixels);
        KOR3D_SolidRoiParam solid[8] = {};
    } seen;
    link.setProbe([&](uint8_t h, uint8_t event) {
        if (event == EVENT_FULL_ROI || event == EVENT_SIMPLE_ROI) KOR3D_GetOutRoiParam_CB(h, &seen.group, &seen.count, seen.ids);
        if (event == EVENT_FULL_ROI) KOR3D_GetOutRoiDistanceData_CB(h, 2, seen.pixels.data(), seen.rect);
        if (event == EVENT_SOLID_ROI) KOR3D_GetOutSolidRoiParam_CB(h, seen.solid);
    });
    auto single = [&] {
        const size_t before = link.events().size();
        EXPECT_EQ(KOR3D_SetRunMode(link.handle, KOR3D_RUN_SINGLE), KOR3D_OK);
        const bool got = link.waitFor([&](const std::vector<uint8_t>& e) { return e.size() > before; }, 5s);
        const uint8_t event = got ? link.events()[before] : uint8_t(EVENT_NONE);
        KOR3D_SetRunMode(link.handle, KOR3D_RUN_STANDBY);
        return event;
    };
    const uint8_t h = link.handle;
    ASSERT_EQ(KOR3D_SetOutputDataType(h, KOR3D_OUTPUT_AMPLITUDE), KOR3D_OK);
    EXPECT_EQ(single(), EVENT_AMPLITUDE);
    ASSERT_EQ(KOR3D_SetOutputDataType(h, KOR3D_OUTPUT_SIMPLE_DEPTH), KOR3D_OK);
    EXPECT_EQ(single(), EVENT_SIMPLE_DEPTH);
    ASSERT_EQ(KOR3D_SetOutputDataType(h, KOR3D_OUTPUT_FULL_DEPTH), KOR3D_OK);
    EXPECT_EQ(single(), EVENT_FULL_DEPTH);

    ASSERT_EQ(KOR3D_SetROIGroup(h, 1), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIRegion(h, 2, 100, 100, 149, 139), KOR3D_OK);
    ASSERT_EQ(KOR3D_SetROIEnable(h, 2, 1), KOR3D_OK);
    EXPECT_EQ(single(), EVENT_FULL_ROI);
    EXPECT_EQ(seen.group, 1);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.ids[0], 2);
    EXPECT_EQ(std::vector<uint16_t>(seen.rect, seen.rect + 4), (std::vector<uint16_t>{100, 100, 149, 139}));
    ASSERT_EQ(KOR3D_SetOutputDataType(h, KOR3D_OUTPUT_SIMPLE_DEPTH), KOR3D_OK);
    seen.count = 0;
    EXPECT_EQ(single(), EVENT_SIMPLE_ROI);
    EXPECT_EQ(seen.count, 1);

    ASSERT_EQ(KOR3D_SetSolidROIEnable(h, 2, 1), KOR3D_OK);
    EXPECT_EQ(single(), EVENT_SOLID_ROI);
    EXPECT_EQ(seen.solid[2].count, 1);
    EXPECT_GT(+seen.solid[2].pixelCount, 0u) << "the camera sends the pixels of the solid ROI";
    KOR3D_SetSolidROIEnable(h, 2, 0);
    KOR3D_SetROIEnable(h, 2, 0);
}
