// Connects to a camera, prints what the link learned at connect, streams for two seconds and
// counts the bytes that arrived.
//
//   link_demo [HOST [PORT [IDLE_SECONDS]]]      (default 127.0.0.1 12345)
//
// With IDLE_SECONDS the link first stays connected in standby that long (heartbeats only), to
// see what an idle link costs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "KOR3D_SDK.h"
#include "link/device.h"

namespace {
void printDebug(const char* line, void*) { std::fprintf(stderr, "[sdk] %s", line); }
}  // namespace

int main(int argc, char** argv) {
    const char* host = argc > 1 ? argv[1] : "127.0.0.1";
    const uint16_t port = uint16_t(argc > 2 ? std::atoi(argv[2]) : 12345);
    KOR3D_SetDebugCallBack(printDebug, nullptr);

    uint8_t handle = KOR3D_NO_DEVICE;
    if (KOR3D_ConnectByEthernet(host, port, &handle) != KOR3D_OK) {
        std::fprintf(stderr, "could not connect to %s:%u\n", host, port);
        return 1;
    }
    // The address byte and intrinsics are what the link asked the camera for while connecting.
    const kor3d::Device& dev = kor3d::device(handle);
    std::printf("handle: %u\n", handle);
    std::printf("address byte: 0x%02X\n", dev.addressByte.load());
    const auto in = kor3d::intrinsicsOf(dev);
    std::printf("intrinsics: cx=%.3f cy=%.3f fx=%.3f fy=%.3f\n", in[0], in[1], in[2], in[3]);

    if (argc > 3) {
        const int idle = std::atoi(argv[3]);
        std::printf("standby for %d s\n", idle);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(idle));
    }

    const uint64_t before = dev.bytesReceived.load();
    KOR3D_SetRunMode(handle, KOR3D_RUN_CONTINUOUS);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    KOR3D_SetRunMode(handle, KOR3D_RUN_STANDBY);
    const uint64_t bytes = dev.bytesReceived.load() - before;
    std::printf("continuous mode for 2 s: %llu bytes (%.1f full-depth frames)\n", (unsigned long long)bytes,
                double(bytes) / 614452.0);

    const uint8_t r = KOR3D_DisConnect(handle);
    std::printf("disconnected: %s\n", r == KOR3D_OK ? "ok" : "failed");
    return r == KOR3D_OK ? 0 : 1;
}
