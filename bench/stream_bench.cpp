// End to end: the simulated camera streams full-depth frames over 127.0.0.1, the SDK receives,
// decodes, filters and converts them to point clouds, and the output callback counts them.
//
// The camera's side (the simulator's threads, and this thread while it sends frames itself) is
// kept on CPU 0. On loopback, a sender that migrates between CPUs gets its TCP segments
// reordered, and the fast retransmits and timers that follow stall the stream for tens of
// milliseconds: a cost of the test set-up, not of the SDK, which runs on every CPU as usual.
//
//   BM_Unpaced        the camera at --fps 0 (as fast as the socket takes frames): frames/s
//                     through the callback, and frames lost according to the frame counter.
//   BM_LatencyAt190   frames written at 190 frames/s (what 1 GbE carries): time from the last
//                     byte leaving the camera's socket call to the output callback.
//   BM_CpuAt30        the camera at 30 frames/s: CPU time of the SDK's own threads.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "KOR3D_SDK.h"
#include "link/device.h"
#include "link/frame_layout.h"
#include "link/frame_store.h"
#include "link/packet.h"
#include "sim/camera.h"
#include "sim/scene.h"

using namespace kor3d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kRun = std::chrono::seconds(5);
constexpr size_t kLatencySlots = 1 << 12;

// What the callback sees; written on the stream thread only, read after the run.
struct Tally {
    uint64_t frames = 0;
    uint64_t lost = 0;
    uint32_t lastCounter = 0;
    bool first = true;
    // Latency mode: when the frame with counter c left the camera, by c % kLatencySlots.
    std::array<std::atomic<int64_t>, kLatencySlots> sentNs{};
    std::vector<double> latencyMs;
};

// Runs the calling thread on CPU 0 until destroyed; threads it starts meanwhile stay there.
class OnCpu0 {
public:
    OnCpu0() {
        pinned_ = pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        pinned_ = pinned_ && pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~OnCpu0() {
        if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
    }
    OnCpu0(const OnCpu0&) = delete;
    OnCpu0& operator=(const OnCpu0&) = delete;

private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void onFrame(uint8_t id, uint8_t event, void* user) {
    const int64_t at = nowNs();
    auto* t = static_cast<Tally*>(user);
    if (event != EVENT_DEPTH_POINT_CLOUD && event != EVENT_FULL_DEPTH) return;
    uint16_t average = 0;
    KOR3D_GetAverageDistance_CB(id, &average);
    benchmark::DoNotOptimize(average);
    const uint32_t counter = device(id).frames->stats.frameValue1;  // the camera's frame counter
    if (!t->first && counter != t->lastCounter + 1) t->lost += counter - t->lastCounter - 1;
    t->first = false;
    t->lastCounter = counter;
    ++t->frames;
    const int64_t sent = t->sentNs[counter % kLatencySlots].load();
    if (sent != 0 && t->latencyMs.size() < t->latencyMs.capacity()) t->latencyMs.push_back((at - sent) / 1e6);
}

struct Link {
    std::unique_ptr<sim::Camera> camera;
    uint8_t handle = KOR3D_NO_DEVICE;

    explicit Link(double fps) {
        sim::Options o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.announce = false;
        o.fps = fps;
        camera = std::make_unique<sim::Camera>(o);
        {
            const OnCpu0 cameraSide;
            if (!camera->start()) return;
        }
        KOR3D_ConnectByEthernet("127.0.0.1", camera->port(), &handle);
    }
    ~Link() {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
    }
    bool ok() const { return handle != KOR3D_NO_DEVICE; }
    bool prepare(Tally* tally) {
        return KOR3D_SetOutputDataType(handle, KOR3D_OUTPUT_FULL_DEPTH) == KOR3D_OK &&
               KOR3D_SetPointCloudMode(handle, 1, 0) == KOR3D_OK &&
               KOR3D_SetOutputCallBack(onFrame, handle, tally) == KOR3D_OK;
    }
};

double threadCpuSeconds(std::thread& t) {
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(t.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0.0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double sdkCpuSeconds(Device& dev) {
    return threadCpuSeconds(dev.receiveThread) + threadCpuSeconds(dev.streamThread) +
           threadCpuSeconds(dev.heartbeatThread);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Runs the camera's own stream at its configured rate for kRun and reports what came through.
void streamFor(benchmark::State& state, double fps) {
    auto tally = std::make_unique<Tally>();
    Link link(fps);
    if (!link.ok() || !link.prepare(tally.get())) {
        state.SkipWithError("no link to the simulated camera");
        return;
    }
    Device& dev = device(link.handle);
    for (auto _ : state) {
        KOR3D_SetRunMode(link.handle, KOR3D_RUN_CONTINUOUS);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle
        const uint64_t frames0 = tally->frames, lost0 = tally->lost;
        const double cpu0 = sdkCpuSeconds(dev);
        const double rx0 = threadCpuSeconds(dev.receiveThread), st0 = threadCpuSeconds(dev.streamThread);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(kRun);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = sdkCpuSeconds(dev) - cpu0;
        const double rx = threadCpuSeconds(dev.receiveThread) - rx0, st = threadCpuSeconds(dev.streamThread) - st0;
        const uint64_t frames = tally->frames - frames0, lost = tally->lost - lost0;
        KOR3D_SetRunMode(link.handle, KOR3D_RUN_STANDBY);
        state.SetIterationTime(wall);
        state.counters["frames_per_s"] = double(frames) / wall;
        state.counters["lost"] = double(lost);
        state.counters["sdk_cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["sdk_cpu_ms_per_frame"] = frames ? 1000.0 * cpu / double(frames) : 0.0;
        state.counters["receive_ms_per_frame"] = frames ? 1000.0 * rx / double(frames) : 0.0;
        state.counters["stream_ms_per_frame"] = frames ? 1000.0 * st / double(frames) : 0.0;
    }
}

void BM_Unpaced(benchmark::State& state) { streamFor(state, 0.0); }
BENCHMARK(BM_Unpaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CpuAt30(benchmark::State& state) { streamFor(state, 30.0); }
BENCHMARK(BM_CpuAt30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Frames are written by this thread at 190 frames/s while the camera itself stays in standby;
// the SDK is told it streams, as after a run-mode switch.
void BM_LatencyAt190(benchmark::State& state) {
    auto tally = std::make_unique<Tally>();
    constexpr int kWarmUp = 100;  // first passes through the rings and the store touch fresh pages
    constexpr int kFrames = 1000 + kWarmUp;
    tally->latencyMs.reserve(kFrames);
    Link link(30.0);
    if (!link.ok() || !link.prepare(tally.get())) {
        state.SkipWithError("no link to the simulated camera");
        return;
    }
    Device& dev = device(link.handle);
    const auto& scene = sim::Scene::instance().step(3).distance;
    std::vector<uint8_t> packet(frame_layout::depth::FullPacketSize + kDeviceHeadSize - 4 + 4);
    packet.resize(frame_layout::depth::Pixels + 2 * frame_layout::kPixels + kDeviceOverhead - kDeviceHeadSize);
    for (size_t i = 0; i < scene.size(); ++i) writeLe16(packet.data() + frame_layout::depth::Pixels + 2 * i, scene[i]);
    const size_t bodyLen = packet.size() - kDeviceOverhead;
    for (auto _ : state) {
        dev.runMode = uint8_t(RunMode::Continuous);
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 190.0));
        const OnCpu0 cameraSide;
        auto due = Clock::now();
        const auto t0 = due;
        for (uint32_t c = 1; c <= kFrames; ++c) {
            writeLe32(packet.data() + frame_layout::depth::FrameValue1, c);
            sealDevicePacket(packet.data(), packet_code::FullDepth, bodyLen);
            std::this_thread::sleep_until(due);
            tally->sentNs[c % kLatencySlots] = 0;
            link.camera->sendRaw(packet);
            if (c > kWarmUp) tally->sentNs[c % kLatencySlots] = nowNs();
            // The wire carries at most 190 frames/s: a send that stalled is not made up for by a
            // burst of frames faster than the wire could deliver them.
            due = std::max(due + period, Clock::now());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        dev.runMode = uint8_t(RunMode::Standby);
    }
    state.counters["frames"] = double(tally->frames);
    state.counters["lost"] = double(tally->lost);
    state.counters["latency_p50_ms"] = percentile(tally->latencyMs, 0.50);
    state.counters["latency_p90_ms"] = percentile(tally->latencyMs, 0.90);
    state.counters["latency_p99_ms"] = percentile(tally->latencyMs, 0.99);
    state.counters["latency_max_ms"] = percentile(tally->latencyMs, 1.0);
}
BENCHMARK(BM_LatencyAt190)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
