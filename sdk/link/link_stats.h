// Link health of one device: what arrived, what was announced, what was lost or dropped and why,
// the heartbeat, the stream ring's fill and the time a frame takes from the socket to the end of
// its output callback.
//
// Counting is a handful of relaxed atomic adds per frame and two clock reads per frame and per
// receive: nothing a 614 KB frame notices.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "KOR3D_SDK.h"
#include "link/frame_decode.h"

namespace kor3d {

// Index of a decoded packet kind in the per-kind counts, or -1 for kinds that are not frames.
int frameKindIndex(PacketKind kind);

// Frames the camera numbered but that never reached the frame store, from the camera's frame
// counter: the 32-bit value at offset 16 of every frame, or its low 16 bits at offset 8 of an
// amplitude frame. A counter that goes back (or stands still) is taken as a restarted camera,
// not as a loss.
class FrameCounterGaps {
public:
    // The gap in front of this frame (0 for the first one seen). counter holds `bits` (16 or 32)
    // meaningful bits.
    uint32_t next(uint32_t counter, int bits);

private:
    uint32_t last_ = 0;
    bool have_ = false;
};

// Reads the frame counter of a whole, decoded frame packet of this kind; false for kinds
// without one.
bool frameCounterOf(PacketKind kind, const uint8_t* packet, size_t size, uint32_t& counter, int& bits);

// Counters since connect or the last reset. Each field is written by one thread (named below)
// and read by KOR3D_GetLinkStats on the caller's thread; relaxed atomics, since each is a
// figure on its own and none orders anything else.
struct LinkCounters {
    // Stream thread.
    std::array<std::atomic<uint64_t>, KOR3D_FRAME_KIND_COUNT> decoded{};
    std::array<std::atomic<uint64_t>, KOR3D_FRAME_KIND_COUNT> announced{};
    std::atomic<uint64_t> lost{0};
    std::atomic<uint64_t> droppedBadChecksum{0};
    std::atomic<uint64_t> droppedBadHead{0};
    std::atomic<uint64_t> droppedBadTail{0};
    std::atomic<uint64_t> droppedMalformed{0};
    std::atomic<uint64_t> latencySamples{0};
    std::atomic<uint64_t> latencySumUs{0};
    std::atomic<uint32_t> latencyLastUs{0};
    std::atomic<uint32_t> latencyMaxUs{0};
    // Heartbeat thread.
    std::atomic<uint64_t> heartbeatsSent{0};
    std::atomic<uint64_t> heartbeatsMissed{0};
    // Receive thread: bytes is Device::bytesReceived at the last reset, so the figure is a
    // difference and the receive thread keeps one counter only.
    std::atomic<uint64_t> bytesBase{0};
    std::atomic<uint32_t> ringHighWater{0};

    void reset(uint64_t bytesNow);
    void addLatency(uint32_t us);
    void noteRingFill(size_t buffered);
    void fill(KOR3D_LinkStats& out, uint64_t bytesNow) const;
};

// When the receive thread put recent chunks into the stream ring: the ring's write position
// after each put and the time. The receive thread writes, the stream thread reads; slots are
// atomics, and a slot overwritten while it is read only blurs one latency sample.
class ArrivalLog {
public:
    static constexpr size_t kSlots = 64;
    void note(uint64_t writeEnd, int64_t ns);
    // Time of the put that brought in the byte just before ring position `end`, or 0 when the
    // log no longer holds it.
    int64_t timeOf(uint64_t end) const;

private:
    std::array<std::atomic<uint64_t>, kSlots> end_{};
    std::array<std::atomic<int64_t>, kSlots> ns_{};
    std::atomic<uint64_t> count_{0};
};

int64_t nowNs();

}  // namespace kor3d
