// The point-cloud window's work per displayed frame, rendering left out: taking the device's
// 307,200 points (copy and bounds) and updating the scene's position and colour arrays, coloured
// by Z in rotation mirroring (the costliest path) and uncoloured. Recording: the packet the GUI
// thread encodes per frame, and the PLY text the file worker makes of it.
#include "PlyWriter.h"
#include "PointCloudScene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kor910::pointcloud;

// A room seen by the camera: slanted floor and back wall, x and y from the pixel's ray.
std::vector<KOR3D_Point3D> roomCloud() {
    std::vector<KOR3D_Point3D> cloud(kMaxPoints);
    for (uint32_t r = 0; r < 480; ++r) {
        for (uint32_t c = 0; c < 640; ++c) {
            const double z = 0.8 + (r < 240 ? 3.0 : 1.5 + (480 - r) * 0.006) + c * 0.002;
            cloud[r * 640 + c] = {(c - 324.4) * z / 533.7, (240.4 - r) * z / 533.7, z};
        }
    }
    return cloud;
}

void BM_SceneUpdateColoured(benchmark::State& state) {
    const auto cloud = roomCloud();
    PointCloudScene scene;
    scene.takeFrame(cloud.data(), kMaxPoints, Mirror::Rotation);
    SceneSettings s;
    s.coloring = true;
    s.axis = Axis::Z;
    std::vector<float> positions(size_t(kMaxPoints) * 3);
    std::vector<uint8_t> rgba(size_t(kMaxPoints) * 4);
    for (auto _ : state) {
        scene.update(s, positions.data(), rgba.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
}
BENCHMARK(BM_SceneUpdateColoured)->Unit(benchmark::kMicrosecond);

// As with automatic colouring on a live camera: the range moves from frame to frame, so the
// per-millimetre colour lookup is rebuilt for every update.
void BM_SceneUpdateColouredNewRange(benchmark::State& state) {
    const auto cloud = roomCloud();
    PointCloudScene scene;
    scene.takeFrame(cloud.data(), kMaxPoints, Mirror::Rotation);
    SceneSettings s;
    s.coloring = true;
    s.manual = true;
    s.manualMin = 0.8;
    std::vector<float> positions(size_t(kMaxPoints) * 3);
    std::vector<uint8_t> rgba(size_t(kMaxPoints) * 4);
    int frame = 0;
    for (auto _ : state) {
        s.manualMax = 6.0 + 0.01 * (frame++ % 2);  // 5200 or 5210 mm of span
        scene.update(s, positions.data(), rgba.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
}
BENCHMARK(BM_SceneUpdateColouredNewRange)->Unit(benchmark::kMicrosecond);

void BM_SceneUpdateWhite(benchmark::State& state) {
    const auto cloud = roomCloud();
    PointCloudScene scene;
    scene.takeFrame(cloud.data(), kMaxPoints, Mirror::None);
    std::vector<float> positions(size_t(kMaxPoints) * 3);
    std::vector<uint8_t> rgba(size_t(kMaxPoints) * 4);
    for (auto _ : state) {
        scene.update(SceneSettings{}, positions.data(), rgba.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
}
BENCHMARK(BM_SceneUpdateWhite)->Unit(benchmark::kMicrosecond);

// The copy under the device's point-cloud mutex: how long the stream thread can be held up.
void BM_TakeFrame(benchmark::State& state) {
    const auto cloud = roomCloud();
    PointCloudScene scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.takeFrame(cloud.data(), kMaxPoints, Mirror::Rotation));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
}
BENCHMARK(BM_TakeFrame)->Unit(benchmark::kMicrosecond);

void BM_EncodePacket(benchmark::State& state) {
    const auto cloud = roomCloud();
    std::vector<uint8_t> packet;
    for (auto _ : state) {
        kor910::ply::encodePacket(cloud.data(), kMaxPoints, true, true, packet);
        benchmark::DoNotOptimize(packet.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
}
BENCHMARK(BM_EncodePacket)->Unit(benchmark::kMicrosecond);

void BM_PlyText(benchmark::State& state) {
    const auto cloud = roomCloud();
    std::vector<uint8_t> packet;
    kor910::ply::encodePacket(cloud.data(), kMaxPoints, false, false, packet);
    std::string text;
    for (auto _ : state) {
        kor910::ply::plyText(packet.data() + 6, kMaxPoints, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxPoints);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlyText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
