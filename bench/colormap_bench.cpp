// Colour mapping of one 640 x 480 frame of the simulator's room scene, as the live view does it
// for every frame: full depth with thresholds and colours unchanged between frames, and amplitude
// whose range follows each frame's minimum and maximum.
#include "ColorMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kor910::color;

constexpr size_t kPixels = 640 * 480;

// Distances of a room: a slanted floor and back wall with a few invalid pixels, in millimetres.
std::vector<uint16_t> roomFrame() {
    std::vector<uint16_t> frame(kPixels);
    for (size_t y = 0; y < 480; ++y) {
        for (size_t x = 0; x < 640; ++x) {
            uint16_t v = static_cast<uint16_t>(800 + (y < 240 ? 3000 : 1500 + (480 - y) * 6) + x * 2);
            if ((x * 31 + y * 17) % 997 == 0) v = 65300;
            if ((x * 7 + y * 13) % 1499 == 0) v = 0;
            frame[y * 640 + x] = v;
        }
    }
    return frame;
}

void BM_MapFullDepthFrame(benchmark::State& state) {
    const std::vector<uint16_t> frame = roomFrame();
    std::vector<uint32_t> rgb(kPixels);
    ColorTable table;
    ImageMapper mapper;
    const MapParams p = fullDepthParams(5400, 0, 6000, Rgba{255, 255, 255, 255}, Rgba{255, 255, 255, 255});
    for (auto _ : state) {
        mapper.map(frame.data(), frame.size(), rgb.data(), table, p);
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_MapFullDepthFrame)->Unit(benchmark::kMicrosecond);

void BM_MapAmplitudeFrameNewRange(benchmark::State& state) {
    const std::vector<uint16_t> frame = roomFrame();
    std::vector<uint32_t> rgb(kPixels);
    ColorTable table;
    ImageMapper mapper;
    uint16_t minAmplitude = 100;
    for (auto _ : state) {
        // Every frame brings its own amplitude range, so the lookup is rebuilt each time.
        minAmplitude = static_cast<uint16_t>(minAmplitude == 100 ? 101 : 100);
        mapper.map(frame.data(), frame.size(), rgb.data(), table,
                   amplitudeParams(5400, minAmplitude, Rgba{255, 255, 255, 255}));
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_MapAmplitudeFrameNewRange)->Unit(benchmark::kMicrosecond);

// The pixel rule without the lookup, for comparison.
void BM_MapFullDepthFramePerPixelRule(benchmark::State& state) {
    const std::vector<uint16_t> frame = roomFrame();
    std::vector<uint32_t> rgb(kPixels);
    ColorTable table;
    const MapParams p = fullDepthParams(5400, 0, 6000, Rgba{255, 255, 255, 255}, Rgba{255, 255, 255, 255});
    for (auto _ : state) {
        for (size_t i = 0; i < kPixels; ++i) rgb[i] = mapPixel(frame[i], table.packed().data(), p);
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapFullDepthFramePerPixelRule)->Unit(benchmark::kMicrosecond);

// The build that follows a move of the range slider.
void BM_BuildColorTable(benchmark::State& state) {
    ColorTable table;
    uint32_t end = 851;
    for (auto _ : state) {
        end = end == 851 ? 850 : 851;
        benchmark::DoNotOptimize(table.build(0, end));
    }
}
BENCHMARK(BM_BuildColorTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
