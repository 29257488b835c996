/*
 * Implements the link health bookkeeping declared in link_stats.h. frameCounterOf reads a decoded
 * frame's counter, and FrameCounterGaps::next turns successive counters into the number of frames
 * skipped in between. LinkCounters fields are relaxed atomics that their owning threads bump, and
 * fill copies them all into one record. ArrivalLog is written by the receive thread after each put
 * into the stream ring; the stream thread reads it through timeOf to find when a packet's last
 * byte arrived.
 */
#include "link/link_stats.h"

#include <chrono>

#include "link/frame_layout.h"
#include "link/packet.h"

namespace kor3d {
namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}  // namespace

int frameKindIndex(PacketKind kind) {
    switch (kind) {
    case PacketKind::SimpleDepth: return KOR3D_KIND_SIMPLE_DEPTH;
    case PacketKind::FullDepth: return KOR3D_KIND_FULL_DEPTH;
    case PacketKind::Amplitude: return KOR3D_KIND_AMPLITUDE;
    case PacketKind::FullRoi: return KOR3D_KIND_FULL_ROI;
    case PacketKind::SimpleRoi: return KOR3D_KIND_SIMPLE_ROI;
    case PacketKind::SolidRoi: return KOR3D_KIND_SOLID_ROI;
    case PacketKind::None:
    case PacketKind::Heartbeat: break;
    }
    return -1;
}

uint32_t FrameCounterGaps::next(uint32_t counter, int bits) {
    // Shifting by 32 would be undefined, so 32 bits get the full mask; 16 bits give 0xFFFF.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    uint32_t gap = 0;
    if (have_) {
        // Wraps within the counter's width: last 65534 and counter 1 at 16 bits give step 3, so
        // gap 2 (65535 and 0 were missed).
        const uint32_t step = (counter - last_) & mask;
        // A step of more than half the range is a counter that went back.
        if (step != 0 && step <= mask / 2) gap = step - 1;
        // A forward step advances last_ by the step; a zero or backward step resyncs to the new
        // counter and reports no gap.
        last_ = (step != 0 && step <= mask / 2) ? last_ + step : counter;
    } else {
        last_ = counter;
    }
    have_ = true;
    return gap;
}

bool frameCounterOf(PacketKind kind, const uint8_t* packet, size_t size, uint32_t& counter, int& bits) {
    if (kind == PacketKind::Amplitude) {
        if (size < 10) return false;
        counter = readLe16(packet + 8);
        bits = 16;
        return true;
    }
    // Every other frame kind keeps a 32-bit counter in the depth header at offset 16, so it needs
    // 20 bytes.
    if (frameKindIndex(kind) < 0 || size < frame_layout::depth::FrameValue1 + 4) return false;
    counter = readLe32(packet + frame_layout::depth::FrameValue1);
    bits = 32;
    return true;
}

void LinkCounters::reset(uint64_t bytesNow) {
    for (auto& c : decoded) c.store(0, relaxed);
    for (auto& c : announced) c.store(0, relaxed);
    for (auto* c : {&lost, &droppedBadChecksum, &droppedBadHead, &droppedBadTail, &droppedMalformed,
                    &latencySamples, &latencySumUs, &heartbeatsSent, &heartbeatsMissed})
        c->store(0, relaxed);
    latencyLastUs.store(0, relaxed);
    latencyMaxUs.store(0, relaxed);
    ringHighWater.store(0, relaxed);
    // Bytes are rebased rather than zeroed, because the receive thread's running total keeps
    // growing.
    bytesBase.store(bytesNow, relaxed);
}

void LinkCounters::addLatency(uint32_t us) {
    latencyLastUs.store(us, relaxed);
    latencySumUs.fetch_add(us, relaxed);
    latencySamples.fetch_add(1, relaxed);
    // The stream thread is the only writer, so a plain compare is enough.
    if (us > latencyMaxUs.load(relaxed)) latencyMaxUs.store(us, relaxed);
}

void LinkCounters::noteRingFill(size_t buffered) {
    const uint32_t fill = uint32_t(buffered);
    if (fill > ringHighWater.load(relaxed)) ringHighWater.store(fill, relaxed);
}

void LinkCounters::fill(KOR3D_LinkStats& out, uint64_t bytesNow) const {
    KOR3D_LinkStats s{};
    for (size_t k = 0; k < decoded.size(); ++k) {
        s.framesDecoded[k] = decoded[k].load(relaxed);
        s.framesAnnounced[k] = announced[k].load(relaxed);
    }
    s.framesLost = lost.load(relaxed);
    s.droppedBadChecksum = droppedBadChecksum.load(relaxed);
    s.droppedBadHead = droppedBadHead.load(relaxed);
    s.droppedBadTail = droppedBadTail.load(relaxed);
    s.droppedMalformed = droppedMalformed.load(relaxed);
    const uint64_t base = bytesBase.load(relaxed);
    // A total below the base reads as 0 instead of wrapping to a huge figure.
    s.bytesReceived = bytesNow >= base ? bytesNow - base : 0;
    s.heartbeatsSent = heartbeatsSent.load(relaxed);
    s.heartbeatsMissed = heartbeatsMissed.load(relaxed);
    s.streamRingHighWater = ringHighWater.load(relaxed);
    s.latencyLastUs = latencyLastUs.load(relaxed);
    s.latencyMaxUs = latencyMaxUs.load(relaxed);
    const uint64_t samples = latencySamples.load(relaxed);
    s.latencySamples = samples;
    // For example, three samples summing 4500 us give 1500; with no samples the mean is 0.
    s.latencyMeanUs = samples > 0 ? uint32_t(latencySumUs.load(relaxed) / samples) : 0;
    out = s;  // one copy into the caller's record: no pointer into a packed field is ever made
}

void ArrivalLog::note(uint64_t writeEnd, int64_t ns) {
    const uint64_t n = count_.load(relaxed);
    end_[n % kSlots].store(writeEnd, relaxed);
    ns_[n % kSlots].store(ns, relaxed);
    // The release store publishes the slot writes, and the acquire load in timeOf pairs with it.
    count_.store(n + 1, std::memory_order_release);
}

int64_t ArrivalLog::timeOf(uint64_t end) const {
    const uint64_t n = count_.load(std::memory_order_acquire);
    // Newest first; the oldest few slots may be being overwritten, so they are left out.
    const uint64_t oldest = n > kSlots - 4 ? n - (kSlots - 4) : 0;
    int64_t found = 0;
    // Scans from newest to oldest while each put ends at or past end. Puts ending at 1000, 2000
    // and 3000 with end 1500 stop at 1000, so the result is the time of the put ending at 2000.
    for (uint64_t i = n; i > oldest; --i) {
        const size_t slot = size_t((i - 1) % kSlots);
        if (end_[slot].load(relaxed) < end) break;
        found = ns_[slot].load(relaxed);
    }
    return found;
}

int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kor3d
