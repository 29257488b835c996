// The point-cloud window live: a simulated camera on 127.0.0.1 streams full-depth frames with
// point clouds at 30 frames/s into a KOR910 started as a child process
// (--connect 127.0.0.1:PORT --measure full --open pointcloud). Once a second the program reads
// the viewer's CPU time and resident memory from /proc and the window's own count of frames
// drawn and skipped (KOR910_POINTCLOUD_STATS=1, one line a second on its stderr), and at the end
// prints frames drawn per second, the viewer's CPU and whether memory stayed flat.
//
// Run it where the viewer can open a window, e.g. under Xvfb with software OpenGL:
//
//     MESA_GL_VERSION_OVERRIDE=3.2 xvfb-run -a -s "-screen 0 1600x1000x24" \
//         build/bench/kor910_pointcloud_live --seconds 60
//
// Options: --seconds N (60; 0 = until the viewer exits), --fps F (30), --solid-roi (solid ROI 0
// of group 0 enabled, so the window draws its box), --viewer PATH, and after "--" the viewer's
// arguments instead of the default ones ("{PORT}" is replaced by the camera's port).
// Exit code: 0, or 1 when the camera or the viewer could not be started.
#include "sim/camera.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system of the viewer
    long rssKb = 0;
    uint64_t drawn = 0;
    uint64_t skipped = 0;
    uint64_t sent = 0;      // frames the camera sent
};

double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long rssKbOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    double fps = 30.0;
    bool solidRoi = false;
    std::string viewer = KOR910_PATH;
    std::vector<std::string> viewerArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (a == "--fps" && i + 1 < argc) fps = std::atof(argv[++i]);
        else if (a == "--solid-roi") solidRoi = true;
        else if (a == "--viewer" && i + 1 < argc) viewer = argv[++i];
        else if (a == "--") {
            viewerArgs.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--fps F] [--solid-roi] [--viewer PATH] [-- ARGS]\n", argv[0]);
            return 1;
        }
    }
    if (viewerArgs.empty()) {
        viewerArgs = {"--connect", "127.0.0.1:{PORT}", "--measure", "full", "--open", "pointcloud"};
    }

    kor3d::sim::Options options;
    options.port = 0;
    options.fps = fps;
    options.announce = false;
    kor3d::sim::Camera camera(options);
    if (solidRoi) {
        camera.updateState([](kor3d::sim::CameraState& s) {
            auto& roi = s.roiGroups[0].solid[0];
            roi.enabled = true;
            roi.rect = {40, 40, 600, 440};
            roi.referenceMm = 3000;
            roi.rangeMaxMm = 3600;
            roi.rangeMinMm = 1500;
            roi.alarmThresholdMm = 0;
        });
    }
    std::string error;
    if (!camera.start(&error)) {
        std::fprintf(stderr, "camera: %s\n", error.c_str());
        return 1;
    }
    const std::string port = std::to_string(camera.port());
    for (std::string& a : viewerArgs) {
        for (size_t at; (at = a.find("{PORT}")) != std::string::npos;) a.replace(at, 6, port);
    }

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args{viewer.data()};
    for (std::string& a : viewerArgs) args.push_back(a.data());
    args.push_back(nullptr);
    setenv("KOR910_POINTCLOUD_STATS", "1", 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, viewer.c_str(), &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "could not start %s\n", viewer.c_str());
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    std::printf("camera on 127.0.0.1:%s at %.0f frames/s, viewer pid %d\n", port.c_str(), fps, int(pid));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::vector<Sample> samples;
    uint64_t drawn = 0, skipped = 0;
    double updateMs = 0, renderMs = 0;
    std::string pending;
    bool exited = false;
    int status = 0;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        poll(&p, 1, 1000);
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) pending.append(buf, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            unsigned long long d = 0, s = 0;
            double u = 0, r = 0;
            if (std::sscanf(line.c_str(), "pointcloud: drawn %llu skipped %llu update %lf ms render %lf ms", &d, &s, &u,
                            &r) >= 2) {
                drawn = d;
                skipped = s;
                updateMs = u;
                renderMs = r;
            } else if (!line.empty()) {
                std::printf("viewer: %s\n", line.c_str());
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        Sample now;
        now.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        now.cpuSeconds = cpuSecondsOf(pid);
        now.rssKb = rssKbOf(pid);
        now.drawn = drawn;
        now.skipped = skipped;
        now.sent = camera.framesSent();
        if (samples.empty() || now.seconds - samples.back().seconds >= 0.9) samples.push_back(now);
        if (seconds > 0 && now.seconds >= seconds) break;
    }
    if (!exited) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    close(pipeFds[0]);
    camera.stop();

    // Figures over the steady part: from 10 s (connected, window open, first frames drawn) to the end.
    if (samples.size() < 15) {
        std::printf("viewer ran %zu s: too short for figures\n", samples.size());
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    const Sample& a = samples[10];
    const Sample& b = samples.back();
    const double span = b.seconds - a.seconds;
    long rssMax = 0, rssMin = a.rssKb;
    for (size_t i = 10; i < samples.size(); ++i) {
        rssMax = std::max(rssMax, samples[i].rssKb);
        rssMin = std::min(rssMin, samples[i].rssKb);
    }
    std::printf("over %.0f s after the first 10 s:\n", span);
    std::printf("  camera sent      %.1f frames/s\n", double(b.sent - a.sent) / span);
    std::printf("  window drew      %.1f frames/s\n", double(b.drawn - a.drawn) / span);
    std::printf("  window skipped   %.1f frames/s (newer frame came first)\n", double(b.skipped - a.skipped) / span);
    std::printf("  not drawn        %.1f frames/s (sent - drawn)\n",
                double((b.sent - a.sent) - (b.drawn - a.drawn)) / span);
    std::printf("  per frame drawn  %.2f ms scene update, %.1f ms rendering (GUI thread, wall clock)\n", updateMs,
                renderMs);
    std::printf("  viewer CPU       %.0f %% of one core\n", 100.0 * (b.cpuSeconds - a.cpuSeconds) / span);
    std::printf("  viewer memory    %.1f MB at 10 s, %.1f MB at the end, %.1f .. %.1f MB between\n",
                a.rssKb / 1024.0, b.rssKb / 1024.0, rssMin / 1024.0, rssMax / 1024.0);
    // Flat means bounded: a queue of frames would grow by the frames not drawn (about 10 MB each,
    // image and point cloud) every second.
    std::printf("  memory every 10 s:");
    for (size_t i = 10; i < samples.size(); i += 10) std::printf(" %.0f", samples[i].rssKb / 1024.0);
    std::printf(" MB\n");
    const double notDrawn = double((b.sent - a.sent) - (b.drawn - a.drawn));
    std::printf("  a queue of the frames not drawn would have grown by %.0f MB\n", notDrawn * 9.8);
    return 0;
}
