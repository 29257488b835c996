// Heartbeat thread: a heartbeat every 2 s; five unanswered in a row report the link lost.
#include <chrono>

#include "link/debug_log.h"
#include "link/device.h"
#include "link/packet.h"
#include "link/socket_io.h"

namespace kor3d {

namespace {
constexpr int kHeartbeatPeriodMs = 2000;
constexpr int kMissesForLost = 5;
constexpr int kSendTries = 3;
}  // namespace

// Runs until stopHeartbeat is set; stopping also needs heartbeatCv notified, or the current wait
// lasts out its period.
void heartbeatThreadMain(Device& dev) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!dev.stopHeartbeat.load()) {
        const auto due = last + std::chrono::milliseconds(kHeartbeatPeriodMs);
        {
            std::unique_lock<std::mutex> lock(dev.heartbeatMutex);
            // The predicate makes the wait return true only for a stop, so a timeout or a spurious
            // wake falls through to send.
            if (dev.heartbeatCv.wait_until(lock, due, [&] { return dev.stopHeartbeat.load(); })) break;
        }
        {
            std::lock_guard<std::mutex> lock(commandLock());
            // missCounter is only bumped while heartbeats are enabled, so a disabled heartbeat can
            // never report the link lost.
            if (dev.heartbeatEnabled.load() == 1) {
                const uint8_t payload[] = {dev.addressByte.load(), 0x04};
                uint8_t packet[8];
                buildCommandPacket(packet_code::Heartbeat, payload, sizeof payload, packet, sizeof packet);
                // Not reset since the last heartbeat: the camera was not heard for a whole period.
                if (dev.missCounter.fetch_add(1) > 0) dev.stats.heartbeatsMissed.fetch_add(1, std::memory_order_relaxed);
                // With no socket, every try logs and fails at once; a failed send is retried
                // straight away with no pause.
                for (int i = 0; i < kSendTries; ++i) {
                    if (dev.fd < 0) {
                        debugMessage("DeviceFd is invalid!\n");
                        continue;
                    }
                    if (net::sendAll(dev.fd, packet, sizeof packet)) {
                        dev.stats.heartbeatsSent.fetch_add(1, std::memory_order_relaxed);
                        break;
                    }
                }
            }
            // Set even when heartbeats are disabled, so the next one comes a full period after
            // this pass.
            last = clock::now();
        }
        // Five bumps with no reset in between, about 10 s of silence, raise the event once;
        // zeroing the counter means another five periods pass before it is raised again.
        if (dev.missCounter.load() >= kMissesForLost) {
            dev.raise(EVENT_DEVICE_LOST);
            dev.missCounter = 0;
        }
    }
}

}  // namespace kor3d
