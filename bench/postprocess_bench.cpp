// Per-frame cost of decoding and post-processing one 640 x 480 frame of the simulated scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "link/byte_ring.h"
#include "link/frame_decode.h"
#include "link/frame_layout.h"
#include "link/postprocess.h"
#include "sim/scene.h"

using namespace kor3d;

namespace {

// Every benchmark in this file reads step 5 of the scene instance, so all of them work on the same
// frame and their times can be set side by side.
const sim::Scene::Step& sceneStep() { return sim::Scene::instance().step(5); }

Intrinsics sceneIntrinsics() { return Intrinsics{320.0, 240.0, 525.0, 525.0}; }

// A full-depth packet of the scene, as the camera sends it.
std::vector<uint8_t> fullDepthPacket() {
    const auto& d = sceneStep().distance;
    // The body is zero up to Pixels minus kDeviceHeadSize and then holds two bytes per distance,
    // so for a 640 x 480 frame the distances take 614,400 bytes at the end.
    std::vector<uint8_t> body(frame_layout::depth::Pixels - kDeviceHeadSize + 2 * d.size());
    for (size_t i = 0; i < d.size(); ++i)
        writeLe16(body.data() + frame_layout::depth::Pixels - kDeviceHeadSize + 2 * i, d[i]);
    return devicePacket(packet_code::FullDepth, body);
}

void BM_EdgeFilterImage(benchmark::State& state) {
    // The FrameStore is reached through make_unique, so its buffers live on the heap rather than
    // on the benchmark's stack.
    auto store = std::make_unique<FrameStore>();
    const auto& d = sceneStep().distance;
    for (auto _ : state) {
        // edgeFilterImage filters the distances in place, so each iteration restores the
        // unfiltered frame outside the timed part; without this, later iterations would filter
        // frames that were already filtered.
        state.PauseTiming();
        std::copy(d.begin(), d.end(), store->distance.begin());
        state.ResumeTiming();
        // The same threshold of 300 is used in BM_EdgeFilterRoiWholeImage, which keeps the
        // whole-image and block filters comparable.
        edgeFilterImage(store->distance.data(), kImageWidth, kImageHeight, store->scratch.data(), 300);
        benchmark::DoNotOptimize(store->distance.data());
    }
}
BENCHMARK(BM_EdgeFilterImage)->Unit(benchmark::kMicrosecond);

void BM_PointCloudImage(benchmark::State& state) {
    auto store = std::make_unique<FrameStore>();
    const auto& d = sceneStep().distance;
    // pointCloudImage only reads the distances and writes the points, so one copy before the loop
    // is enough.
    std::copy(d.begin(), d.end(), store->distance.begin());
    const bool leaveOut = state.range(0) != 0;
    uint32_t n = 0;
    for (auto _ : state) {
        n = pointCloudImage(store->distance.data(), kImageWidth, kImageHeight, sceneIntrinsics(), 0, leaveOut,
                            store->points.data());
        benchmark::DoNotOptimize(store->points.data());
    }
    // The counter reports the point count from the last call, which lets the two registered
    // arguments be compared.
    state.counters["points"] = n;
}
BENCHMARK(BM_PointCloudImage)->Arg(1)->Arg(0)->ArgName("leaveInvalidOut")->Unit(benchmark::kMicrosecond);

void BM_GrayscaleImage(benchmark::State& state) {
    auto store = std::make_unique<FrameStore>();
    const auto& a = sceneStep().amplitude;
    std::copy(a.begin(), a.end(), store->amplitude.begin());
    for (auto _ : state) {
        grayscaleImage(store->amplitude.data(), kImagePixels, store->grayscale.data());
        benchmark::DoNotOptimize(store->grayscale.data());
    }
}
BENCHMARK(BM_GrayscaleImage)->Unit(benchmark::kMicrosecond);

void BM_EdgeFilterRoiWholeImage(benchmark::State& state) {
    auto store = std::make_unique<FrameStore>();
    const auto& d = sceneStep().distance;
    for (auto _ : state) {
        state.PauseTiming();
        // The ROI buffer is filled with the whole image, so edgeFilterBlock runs on a block as
        // large as the frame.
        std::copy(d.begin(), d.end(), store->roiPixels[0].begin());
        state.ResumeTiming();
        edgeFilterBlock(store->roiPixels[0].data(), kImageWidth, kImageHeight, store->scratch.data(), 300);
        benchmark::DoNotOptimize(store->roiPixels[0].data());
    }
}
BENCHMARK(BM_EdgeFilterRoiWholeImage)->Unit(benchmark::kMicrosecond);

// The stream thread's share before post-processing: out of the ring, CRC check, decode.
void BM_TakeAndDecodeFullDepth(benchmark::State& state) {
    auto store = std::make_unique<FrameStore>();
    // A ring of 2^21 bytes, 2,097,152.
    ByteRing ring(size_t(1) << 21);
    const auto packet = fullDepthPacket();
    for (auto _ : state) {
        state.PauseTiming();
        // Putting the packet is left out of the timing, and takePacket removes it again, so the
        // ring never fills across iterations.
        ring.put(packet.data(), packet.size());
        state.ResumeTiming();
        // Each take starts with a new PacketAssembly, so no state from the previous packet carries
        // over.
        PacketAssembly assembly;
        const TakeResult t = takePacket(ring, store->packet.data(), store->packet.size(), assembly, 0);
        const DecodeResult r = decodePacket(store->packet.data(), t.size, *store);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TakeAndDecodeFullDepth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
