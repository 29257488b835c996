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
//   BM_LatencyAt190   frames written at once at 190 frames/s: time from the last byte leaving
//                     the camera's socket call to the output callback.
//   BM_LatencyAt190Wire  the same, each frame paced like the wire (--wire-mbps, default 1000).
//   BM_FourCamerasAt190  four links fed like that at once: the worst camera's latency, frames
//                     lost on any, and the SDK's CPU time over all of them.
//   BM_Bare...        the same feeds into receivers that only copy bytes: what the machine
//                     itself costs in the same run (a stall there is not the SDK's).
//   BM_CpuAt30        the camera at 30 frames/s: CPU time of the SDK's own threads.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "KOR3D_SDK.h"
#include "link/device.h"
#include "link/frame_layout.h"
#include "link/frame_store.h"
#include "link/packet.h"
#include "sim/camera.h"
#include "sim/camera_group.h"
#include "sim/scene.h"

using namespace kor3d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kRun = std::chrono::seconds(5);

// What the callback sees; written on the stream thread only, read after the run.
struct Tally {
    uint64_t frames = 0;
    uint64_t lost = 0;
    uint32_t lastCounter = 0;
    bool first = true;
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

// ---- Paced senders: frames written by this thread at 190 frames/s ----------------------------
//
// Each frame is written either at once (--wire-mbps 0) or paced like a wire of the given rate:
// in segments of --segment-bytes, each written when its last byte would have arrived (a 614 KB
// frame takes 4.9 ms at 1000 Mbit/s). "Sent" is when the call that writes the frame's last byte
// returns; arrival times are recorded per frame counter by the receiver and paired up after the
// run, so no sample is lost to the race between the two sides.

double g_wireMbps = 1000.0;    // --wire-mbps; 0 = every frame in one write
size_t g_segmentBytes = 16384; // --segment-bytes

constexpr int kWarmUp = 100;  // first passes through the rings and the store touch fresh pages
constexpr int kFrames = 1000 + kWarmUp;

// A full-depth packet of the simulator's scene; the counter and the CRC are set per frame.
struct FramePacket {
    std::vector<uint8_t> bytes;
    size_t bodyLen = 0;
    FramePacket() {
        const auto& scene = sim::Scene::instance().step(3).distance;
        bytes.assign(frame_layout::depth::FullPacketSize, 0);
        for (size_t i = 0; i < scene.size(); ++i)
            writeLe16(bytes.data() + frame_layout::depth::Pixels + 2 * i, scene[i]);
        bodyLen = bytes.size() - kDeviceOverhead;
    }
    void stamp(uint32_t counter) {
        writeLe32(bytes.data() + frame_layout::depth::FrameValue1, counter);
        sealDevicePacket(bytes.data(), packet_code::FullDepth, bodyLen);
    }
};

using SendFn = std::function<bool(const uint8_t*, size_t)>;

// One receiver's record of a paced run: when frame c was sent and when it was complete.
struct Timeline {
    std::vector<std::atomic<int64_t>> sentNs, arrivedNs;
    Timeline() : sentNs(kFrames + 1), arrivedNs(kFrames + 1) {}
    void arrived(uint32_t c, int64_t at) {
        if (c <= uint32_t(kFrames)) arrivedNs[c].store(at, std::memory_order_relaxed);
    }
    // Latencies of the frames after the warm-up, and how many of them never arrived.
    std::vector<double> latenciesMs(uint64_t& missing) const {
        std::vector<double> out;
        missing = 0;
        for (int c = kWarmUp + 1; c <= kFrames; ++c) {
            const int64_t s = sentNs[size_t(c)].load(), a = arrivedNs[size_t(c)].load();
            if (s == 0) continue;
            if (a == 0) {
                ++missing;
                continue;
            }
            out.push_back(double(std::max<int64_t>(0, a - s)) / 1e6);
        }
        return out;
    }
};

// Writes kFrames frames to every target at 190 frames/s; segments of the targets interleave, as
// on separate wires that end at one host.
void sendPaced(std::vector<SendFn>& targets, std::vector<Timeline*>& timelines) {
    const OnCpu0 cameraSide;
    std::vector<FramePacket> packets(targets.size());
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 190.0));
    const size_t size = packets[0].bytes.size();
    const size_t segment = g_wireMbps > 0 ? std::max<size_t>(1, g_segmentBytes) : size;
    // Time a segment takes on the wire.
    const double nsPerByte = g_wireMbps > 0 ? 8000.0 / g_wireMbps : 0.0;
    auto due = Clock::now();
    for (uint32_t c = 1; c <= uint32_t(kFrames); ++c) {
        for (auto& p : packets) p.stamp(c);
        std::this_thread::sleep_until(due);
        const auto start = Clock::now();
        for (size_t off = 0; off < size; off += segment) {
            const size_t len = std::min(segment, size - off);
            if (nsPerByte > 0)
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(int64_t(double(off + len) * nsPerByte)));
            for (size_t k = 0; k < targets.size(); ++k) {
                targets[k](packets[k].bytes.data() + off, len);
                if (off + len == size) timelines[k]->sentNs[c].store(nowNs());
            }
        }
        // The wire carries at most 190 frames/s: a send that stalled is not made up for by a
        // burst of frames faster than the wire could deliver them.
        due = std::max(due + period, Clock::now());
    }
    // Frames still queued are not lost: wait (bounded) for the last one to come through everywhere.
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    auto allIn = [&] {
        for (Timeline* t : timelines)
            if (t->arrivedNs[size_t(kFrames)].load() == 0) return false;
        return true;
    };
    while (!allIn() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// What the SDK's callback records in a paced run.
struct PacedTally {
    Timeline timeline;
    std::atomic<uint64_t> frames{0};
};
void onPacedFrame(uint8_t id, uint8_t event, void* user) {
    const int64_t at = nowNs();
    auto* t = static_cast<PacedTally*>(user);
    if (event != EVENT_DEPTH_POINT_CLOUD && event != EVENT_FULL_DEPTH) return;
    uint16_t average = 0;
    KOR3D_GetAverageDistance_CB(id, &average);
    benchmark::DoNotOptimize(average);
    t->timeline.arrived(device(id).frames->stats.frameValue1, at);  // the camera's frame counter
    t->frames.fetch_add(1, std::memory_order_relaxed);
}

// A receiver that only copies bytes: what loopback, the scheduler and one copy into a 16 MiB
// ring cost on this machine at the same moment, without any of the library's work.
class BareLink {
public:
    BareLink() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            if (listener >= 0) ::close(listener);
            return;
        }
        sendFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (sendFd_ >= 0 && ::connect(sendFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            recvFd_ = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        if (recvFd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~BareLink() {
        if (sendFd_ >= 0) ::shutdown(sendFd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (sendFd_ >= 0) ::close(sendFd_);
        if (recvFd_ >= 0) ::close(recvFd_);
    }
    bool ok() const { return thread_.joinable(); }
    bool send(const uint8_t* data, size_t n) {
        while (n > 0) {
            const ssize_t sent = ::send(sendFd_, data, n, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += sent;
            n -= size_t(sent);
        }
        return true;
    }
    double cpuSeconds() { return threadCpuSeconds(thread_); }
    uint64_t frames() const { return bytes_.load() / frameSize_; }
    Timeline timeline;

private:
    void run() {
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[409600]);
        std::unique_ptr<uint8_t[]> ring(new uint8_t[size_t(16) << 20]);
        const size_t mask = (size_t(16) << 20) - 1;
        uint64_t total = 0;
        for (;;) {
            const ssize_t n = ::recv(recvFd_, chunk.get(), 409600, 0);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            const size_t pos = size_t(total) & mask, first = std::min(size_t(n), mask + 1 - pos);
            std::memcpy(ring.get() + pos, chunk.get(), first);
            std::memcpy(ring.get(), chunk.get() + first, size_t(n) - first);
            const uint64_t before = total / frameSize_;
            total += uint64_t(n);
            bytes_.store(total);
            const int64_t at = nowNs();
            for (uint64_t f = before + 1; f <= total / frameSize_; ++f) timeline.arrived(uint32_t(f), at);
        }
    }
    const uint64_t frameSize_ = FramePacket().bytes.size();
    int sendFd_ = -1, recvFd_ = -1;
    std::atomic<uint64_t> bytes_{0};
    std::thread thread_;
};

void reportLatency(benchmark::State& state, const std::vector<Timeline*>& timelines, double cpuSeconds, double wall) {
    uint64_t lost = 0;
    double p50 = 0, p99 = 0, worstMax = 0;
    std::vector<double> all;
    for (const Timeline* t : timelines) {
        uint64_t missing = 0;
        const std::vector<double> l = t->latenciesMs(missing);
        lost += missing;
        p50 = std::max(p50, percentile(l, 0.50));  // the worst camera's
        p99 = std::max(p99, percentile(l, 0.99));
        worstMax = std::max(worstMax, percentile(l, 1.0));
        all.insert(all.end(), l.begin(), l.end());
    }
    state.counters["frames"] = double(all.size());
    state.counters["lost"] = double(lost);
    state.counters["latency_p50_ms"] = p50;
    state.counters["latency_p90_ms"] = percentile(all, 0.90);
    state.counters["latency_p99_ms"] = p99;
    state.counters["latency_max_ms"] = worstMax;
    state.counters["cpu_percent_of_core"] = 100.0 * cpuSeconds / wall;
    state.counters["wire_mbps"] = g_wireMbps;
}

// cameras links to simulated cameras (kept in standby: the SDK is told it streams, as after a
// run-mode switch), fed by sendPaced; edge filter (on after connect) and point cloud on.
void pacedThroughSdk(benchmark::State& state, size_t cameras) {
    sim::Options o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.announce = false;
    o.fps = 30.0;
    std::unique_ptr<sim::CameraGroup> group;
    {
        const OnCpu0 cameraSide;
        group = std::make_unique<sim::CameraGroup>(o, cameras);
        if (!group->start()) {
            state.SkipWithError("simulated cameras did not start");
            return;
        }
    }
    std::vector<uint8_t> handles(cameras, KOR3D_NO_DEVICE);
    std::vector<std::unique_ptr<PacedTally>> tallies;
    std::vector<SendFn> targets;
    std::vector<Timeline*> timelines;
    bool ok = true;
    for (size_t k = 0; k < cameras; ++k) {
        tallies.push_back(std::make_unique<PacedTally>());
        ok = ok && KOR3D_ConnectByEthernet("127.0.0.1", (*group)[k].port(), &handles[k]) == KOR3D_OK &&
             KOR3D_SetOutputDataType(handles[k], KOR3D_OUTPUT_FULL_DEPTH) == KOR3D_OK &&
             KOR3D_SetPointCloudMode(handles[k], 1, 0) == KOR3D_OK &&
             KOR3D_SetOutputCallBack(onPacedFrame, handles[k], tallies[k].get()) == KOR3D_OK &&
             // No heartbeat reply may land between two segments of a frame that this thread writes.
             KOR3D_StopHeartbeat(handles[k]) == KOR3D_OK;
        sim::Camera* cam = &(*group)[k];
        targets.push_back([cam](const uint8_t* d, size_t n) { return cam->sendRaw(d, n); });
        timelines.push_back(&tallies[k]->timeline);
    }
    auto disconnect = [&] {
        for (uint8_t h : handles)
            if (h != KOR3D_NO_DEVICE) KOR3D_DisConnect(h);
    };
    if (!ok) {
        disconnect();
        state.SkipWithError("no link to a simulated camera");
        return;
    }
    for (auto _ : state) {
        for (uint8_t h : handles) device(h).runMode = uint8_t(RunMode::Continuous);
        double cpu0 = 0;
        for (uint8_t h : handles) cpu0 += sdkCpuSeconds(device(h));
        const auto t0 = Clock::now();
        sendPaced(targets, timelines);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = -cpu0;
        for (uint8_t h : handles) cpu += sdkCpuSeconds(device(h));
        state.SetIterationTime(wall);
        for (uint8_t h : handles) device(h).runMode = uint8_t(RunMode::Standby);
        reportLatency(state, timelines, cpu, wall);
        state.counters["sdk_cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["sdk_cpu_ms_per_frame"] = 1000.0 * cpu / double(cameras * size_t(kFrames));
    }
    disconnect();
}

// The same feed into receivers that only copy bytes.
void pacedThroughBare(benchmark::State& state, size_t cameras) {
    std::vector<std::unique_ptr<BareLink>> links;
    std::vector<SendFn> targets;
    std::vector<Timeline*> timelines;
    for (size_t k = 0; k < cameras; ++k) {
        links.push_back(std::make_unique<BareLink>());
        if (!links.back()->ok()) {
            state.SkipWithError("no loopback connection");
            return;
        }
        BareLink* l = links.back().get();
        targets.push_back([l](const uint8_t* d, size_t n) { return l->send(d, n); });
        timelines.push_back(&l->timeline);
    }
    for (auto _ : state) {
        double cpu0 = 0;
        for (auto& l : links) cpu0 += l->cpuSeconds();
        const auto t0 = Clock::now();
        sendPaced(targets, timelines);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = -cpu0;
        for (auto& l : links) cpu += l->cpuSeconds();
        state.SetIterationTime(wall);
        reportLatency(state, timelines, cpu, wall);
    }
}

// One camera at 190 frames/s, each frame paced like the wire: last byte sent -> callback.
void BM_LatencyAt190Wire(benchmark::State& state) { pacedThroughSdk(state, 1); }
BENCHMARK(BM_LatencyAt190Wire)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
void BM_BareLatencyAt190Wire(benchmark::State& state) { pacedThroughBare(state, 1); }
BENCHMARK(BM_BareLatencyAt190Wire)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Four cameras at once, each at 190 frames/s (what 1 GbE carries): latency of the worst camera,
// frames lost on any, and the SDK's CPU time over all twelve of its threads.
void BM_FourCamerasAt190(benchmark::State& state) { pacedThroughSdk(state, 4); }
BENCHMARK(BM_FourCamerasAt190)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
void BM_BareFourCamerasAt190(benchmark::State& state) { pacedThroughBare(state, 4); }
BENCHMARK(BM_BareFourCamerasAt190)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The old single-camera latency figure: each frame written at once, whatever --wire-mbps says.
void BM_LatencyAt190(benchmark::State& state) {
    const double wire = g_wireMbps;
    g_wireMbps = 0;
    pacedThroughSdk(state, 1);
    g_wireMbps = wire;
}
BENCHMARK(BM_LatencyAt190)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Takes "--wire-mbps N" / "--segment-bytes N" (also with "=") out of the arguments.
bool takeOption(int& argc, char** argv, const std::string& name, double& value) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int used = 0;
        if (a == name && i + 1 < argc) {
            value = std::atof(argv[i + 1]);
            used = 2;
        } else if (a.rfind(name + "=", 0) == 0) {
            value = std::atof(a.c_str() + name.size() + 1);
            used = 1;
        }
        if (used) {
            for (int j = i; j + used < argc; ++j) argv[j] = argv[j + used];
            argc -= used;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    double segment = double(g_segmentBytes);
    while (takeOption(argc, argv, "--wire-mbps", g_wireMbps)) {}
    while (takeOption(argc, argv, "--segment-bytes", segment)) {}
    g_segmentBytes = size_t(std::max(1.0, segment));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("wire_mbps", std::to_string(g_wireMbps));
    benchmark::AddCustomContext("segment_bytes", std::to_string(g_segmentBytes));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
