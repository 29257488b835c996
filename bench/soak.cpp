// kor3d_soak: four cameras stream full depth frames with point clouds through the library for a
// given time; prints per camera the frames, losses, drops and latency, and the process's resident
// memory at the start and at the end. Exit 1 on any lost or dropped frame or when resident memory
// grew by more than 5 %. Driven by scripts/soak.sh against a kor3d-sim --cameras 4.
//
//   kor3d_soak --seconds N --port P1 --port P2 ...
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KOR3D_SDK.h"

namespace {

constexpr uint32_t kBucketUs = 10;
constexpr size_t kBuckets = 100000;  // up to 1 s in 10 us steps; later samples land in the last

// Per device, written by its stream thread only; read after the run.
struct Tally {
    std::vector<uint64_t> histogram = std::vector<uint64_t>(kBuckets, 0);
    uint64_t lastSamples = 0;
    std::atomic<uint64_t> frames{0};
};

std::array<Tally, KOR3D_MAX_DEVICES> g_tally;
std::array<KOR3D_Point3D, KOR3D_IMAGE_PIXELS>* g_points[KOR3D_MAX_DEVICES] = {};

void onEvent(uint8_t id, uint8_t event, void*) {
    if (id >= KOR3D_MAX_DEVICES || event != EVENT_DEPTH_POINT_CLOUD) return;
    Tally& t = g_tally[id];
    uint32_t count = 0;
    KOR3D_GetPointCloudData_CB(id, g_points[id]->data(), &count);  // what an application does
    // The library measures a frame's latency when its callback returns: this reads the one
    // before.
    KOR3D_LinkStats s;
    if (KOR3D_GetLinkStats(id, &s) == KOR3D_OK && s.latencySamples != t.lastSamples) {
        t.lastSamples = s.latencySamples;
        t.histogram[std::min<size_t>(s.latencyLastUs / kBucketUs, kBuckets - 1)]++;
    }
    t.frames.fetch_add(1, std::memory_order_relaxed);
}

double percentileMs(const std::vector<uint64_t>& h, double q) {
    uint64_t total = 0;
    for (uint64_t n : h) total += n;
    if (total == 0) return 0.0;
    const uint64_t rank = uint64_t(q * double(total - 1));
    uint64_t seen = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        seen += h[i];
        if (seen > rank) return double((i + 1) * kBucketUs) / 1000.0;
    }
    return double(h.size() * kBucketUs) / 1000.0;
}

long residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

int usage() {
    std::fputs("usage: kor3d_soak --seconds N --port P [--port P ...] (at most 4 ports, cameras on 127.0.0.1)\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 0;
    std::vector<uint16_t> ports;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const long v = std::strtol(argv[i + 1], nullptr, 10);
        if (flag == "--seconds" && v > 0) seconds = v;
        else if (flag == "--port" && v > 0 && v < 65536) ports.push_back(uint16_t(v));
        else return usage();
    }
    if (seconds <= 0 || ports.empty() || ports.size() > KOR3D_MAX_DEVICES || argc % 2 == 0) return usage();

    std::vector<uint8_t> handles;
    for (uint16_t port : ports) {
        uint8_t h = KOR3D_NO_DEVICE;
        if (KOR3D_ConnectByEthernet("127.0.0.1", port, &h) != KOR3D_OK) {
            std::fprintf(stderr, "kor3d_soak: no camera on 127.0.0.1:%u\n", unsigned(port));
            return 1;
        }
        g_points[h] = new std::array<KOR3D_Point3D, KOR3D_IMAGE_PIXELS>();
        handles.push_back(h);
        if (KOR3D_SetOutputDataType(h, KOR3D_OUTPUT_FULL_DEPTH) != KOR3D_OK || KOR3D_SetPointCloudMode(h, 1, 0) != KOR3D_OK ||
            KOR3D_SetOutputCallBack(onEvent, h, nullptr) != KOR3D_OK) {
            std::fprintf(stderr, "kor3d_soak: camera on port %u refused the set-up\n", unsigned(port));
            return 1;
        }
    }
    for (uint8_t h : handles) KOR3D_SetRunMode(h, KOR3D_RUN_CONTINUOUS);

    // Every buffer is in use after a few seconds of streaming: memory is measured from there.
    const long warmUp = std::min<long>(10, std::max<long>(1, seconds / 10));
    std::this_thread::sleep_for(std::chrono::seconds(warmUp));
    for (uint8_t h : handles) KOR3D_ResetLinkStats(h);
    for (uint8_t h : handles) {
        g_tally[h].histogram.assign(kBuckets, 0);  // same size: no new memory
        g_tally[h].frames = 0;
    }
    const long rssStart = residentKb();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long rssEnd = residentKb();

    std::vector<KOR3D_LinkStats> stats(handles.size());
    for (size_t k = 0; k < handles.size(); ++k) KOR3D_GetLinkStats(handles[k], &stats[k]);
    for (uint8_t h : handles) KOR3D_SetRunMode(h, KOR3D_RUN_STANDBY);

    bool ok = true;
    std::printf("soak: %zu cameras, full depth with point clouds, %.0f s\n", handles.size(), elapsed);
    std::printf("%-7s %9s %7s %6s %7s %8s %8s %8s\n", "camera", "frames", "fps", "lost", "dropped", "p50 ms", "p99 ms", "max ms");
    for (size_t k = 0; k < handles.size(); ++k) {
        const KOR3D_LinkStats& s = stats[k];
        const uint64_t frames = s.framesAnnounced[KOR3D_KIND_FULL_DEPTH];
        const uint64_t dropped = s.droppedBadChecksum + s.droppedBadHead + s.droppedBadTail + s.droppedMalformed;
        const Tally& t = g_tally[handles[k]];
        std::printf("%-7zu %9llu %7.1f %6llu %7llu %8.2f %8.2f %8.2f\n", k, static_cast<unsigned long long>(frames),
                    double(frames) / elapsed, static_cast<unsigned long long>(s.framesLost),
                    static_cast<unsigned long long>(dropped), percentileMs(t.histogram, 0.50),
                    percentileMs(t.histogram, 0.99), s.latencyMaxUs / 1000.0);
        if (s.framesLost != 0 || dropped != 0 || frames == 0) ok = false;
    }
    const double growth = rssStart > 0 ? 100.0 * double(rssEnd - rssStart) / double(rssStart) : 0.0;
    std::printf("resident memory: %ld kB at start, %ld kB at end (%+.1f %%)\n", rssStart, rssEnd, growth);
    if (growth > 5.0) ok = false;
    std::printf("soak: %s\n", ok ? "PASSED (nothing lost, memory flat)" : "FAILED");

    for (uint8_t h : handles) KOR3D_DisConnect(h);
    for (auto* p : g_points) delete p;
    return ok ? 0 : 1;
}
