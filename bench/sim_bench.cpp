// The simulated camera's side of streaming: what one full-depth frame costs it to build (header,
// counter, CRC), what a solid-ROI frame costs (ROIs evaluated per frame), and how many it sends per second at --fps 0 to a loopback client that only
// drains the socket.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "link/frame_layout.h"
#include "link/packet.h"
#include "sim/camera.h"
#include "sim/frames.h"
#include "sim/scene.h"

namespace {

using namespace kor3d;

// Turns the clock's timespec into seconds, for example 2 s and 500,000,000 ns give 2.5.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void BM_BuildFullDepthFrame(benchmark::State& state) {
    const sim::Scene::Step& step = sim::Scene::instance().step(0);
    sim::FrameBuilder builder;
    // An empty snapshot, so the full-depth build evaluates no ROI.
    const sim::RoiSnapshot none;
    uint32_t counter = 0;
    for (auto _ : state) {
        const sim::OutPacket& p = builder.build(sim::FrameKind::FullDepth, step, counter++, 0, none);
        benchmark::DoNotOptimize(p.crc[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Bytes are counted as one FullPacketSize per built frame.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_layout::depth::FullPacketSize));
}
BENCHMARK(BM_BuildFullDepthFrame);

// A solid-ROI frame with two solid ROIs evaluated against the scene (pixels in range, their
// statistics and alarm state): a quarter of the image each.
void BM_BuildSolidRoiFrame(benchmark::State& state) {
    const sim::Scene::Step& step = sim::Scene::instance().step(0);
    sim::FrameBuilder builder;
    sim::RoiSnapshot rois;
    rois.count = 2;
    rois.ids = {0, 5};
    // The rectangles use inclusive corners, so each covers 320 x 240 = 76,800 pixels, a quarter of
    // the 307,200 in the image.
    rois.rois[0].rect = {0, 0, 319, 239};
    rois.rois[1].rect = {320, 240, 639, 479};
    for (size_t k = 0; k < 2; ++k) {
        rois.rois[k].enabled = true;
        rois.rois[k].rangeMinMm = 500;
        rois.rois[k].rangeMaxMm = 4000;
        rois.rois[k].referenceMm = 3600;
        rois.rois[k].alarmThresholdMm = 3000;
    }
    uint32_t counter = 0;
    for (auto _ : state) {
        const sim::OutPacket& p = builder.build(sim::FrameKind::SolidRoi, step, counter++, 0, rois);
        benchmark::DoNotOptimize(p.crc[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BuildSolidRoiFrame);

// Reads exactly n bytes.
bool readAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        // A return of 0 (peer closed) or below 0 (error) ends the read; shorter reads move the
        // pointer on and ask for the rest.
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

void BM_StreamFullDepthAsFastAsRead(benchmark::State& state) {
    sim::Options o;
    o.port = 0;
    o.announce = false;
    o.fps = 0;
    sim::Camera camera(o);
    std::string error;
    if (!camera.start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is read back after start, since the options asked for port 0.
    addr.sin_port = htons(camera.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    const auto runMode = commandPacket(0xA3, {0x01, 0x01, 0x02});
    ::send(fd, runMode.data(), runMode.size(), MSG_NOSIGNAL);

    std::vector<uint8_t> packet(frame_layout::depth::FullPacketSize);
    // The next full-depth frame (the run-mode answer comes among the first frames).
    auto nextFrame = [&] {
        for (;;) {
            if (!readAll(fd, packet.data(), 6)) return false;
            // Bytes 2 to 5 of the six-byte head give the length of the rest, so a length of 100
            // means 106 bytes in all; a packet larger than the buffer ends the stream.
            const size_t total = readLe32(packet.data() + 2) + 6;
            if (total > packet.size() || !readAll(fd, packet.data() + 6, total - 6)) return false;
            // Any packet whose byte 7 differs is read in full and dropped, so the loop goes on to
            // the next one.
            if (packet[7] == 0x18) return true;
        }
    };
    if (!nextFrame()) {
        state.SkipWithError("connection lost");
        return;
    }
    int64_t lost = 0;
    // The counter of the first frame is taken before timing starts, so the first timed frame can
    // already show a gap.
    uint32_t last = readLe32(packet.data() + frame_layout::depth::FrameValue1);
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), reader0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        if (!nextFrame()) {
            state.SkipWithError("connection lost");
            break;
        }
        const uint32_t counter = readLe32(packet.data() + frame_layout::depth::FrameValue1);
        // The difference is taken in unsigned 32 bits, so it stays right across a wrap of the
        // counter; for example, last 10 and counter 13 add 2 lost frames, and consecutive frames
        // add 0.
        lost += int64_t(counter - last) - 1;
        last = counter;
    }
    // The process's CPU time minus this reading thread's CPU time leaves the time of the other
    // threads, which is reported as the camera's.
    const double cameraCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - reader0);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packet.size()));
    state.counters["lost_frames"] = double(lost);
    // The max with 1 keeps the division defined when the run was skipped before any iteration.
    state.counters["camera_cpu_us_per_frame"] = 1e6 * cameraCpu / double(std::max<int64_t>(1, state.iterations()));
    ::close(fd);
    camera.stop();
}
// The rate is taken from wall time, and the run lasts at least 2 s, so the count of frames sent
// per second is measured over a steady stretch.
BENCHMARK(BM_StreamFullDepthAsFastAsRead)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
