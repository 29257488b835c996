// Stream thread: takes whole device packets out of the stream ring, decodes them into the frame
// store, post-processes them and announces them through the output callback.
#include <algorithm>
#include <chrono>

#include "link/debug_log.h"
#include "link/device.h"
#include "link/frame_decode.h"
#include "link/frame_layout.h"
#include "link/frame_store.h"
#include "link/packet.h"
#include "link/postprocess.h"

namespace kor3d {
namespace {

// Long enough to cost nothing, short enough that a stop is seen even if its wake-up was missed.
constexpr auto kIdleWait = std::chrono::milliseconds(100);

ProcessingSettings settingsOf(const Device& dev) {
    ProcessingSettings s;
    s.edgeFilterOn = dev.edgeFilterOn.load() != 0;
    s.edgeThreshold = dev.edgeThreshold.load();
    s.pointCloudOn = dev.pointCloudOn.load() != 0;
    s.mirrorMode = dev.mirrorMode.load();
    s.leaveInvalidOut = invalidPointEnable();
    const auto in = intrinsicsOf(dev);
    s.intrinsics = Intrinsics{in[0], in[1], in[2], in[3]};
    return s;
}

void countDrops(LinkCounters& stats, const TakeResult& taken) {
    constexpr auto relaxed = std::memory_order_relaxed;
    if (taken.badHeads != 0) stats.droppedBadHead.fetch_add(taken.badHeads, relaxed);
    if (taken.badTails != 0) stats.droppedBadTail.fetch_add(taken.badTails, relaxed);
    if (taken.badChecksums != 0) stats.droppedBadChecksum.fetch_add(taken.badChecksums, relaxed);
}

bool streaming(const Device& dev) {
    return dev.streamingState.load() == uint8_t(StreamingState::Streaming) &&
           dev.runMode.load() != uint8_t(RunMode::Standby);
}

// The distances of a full depth frame, read in place from the packet buffer (aligned there, and
// stored little-endian as this host reads them).
typedef uint16_t __attribute__((may_alias)) AliasedU16;
const uint16_t* rawDistances(const FrameStore& store) {
    return reinterpret_cast<const AliasedU16*>(store.packet.data() + frame_layout::depth::Pixels);
}
constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Rows of a full depth frame that are in the packet buffer once `copied` bytes of it are.
int rowsIn(size_t copied) {
    if (copied < frame_layout::depth::Pixels) return 0;
    return int(std::min<size_t>(kImageHeight, (copied - frame_layout::depth::Pixels) / (2 * kImageWidth)));
}

bool isFullDepthOfFullSize(const uint8_t* packet, size_t size) {
    return size == frame_layout::depth::FullPacketSize && packet[7] == packet_code::FullDepth;
}

}  // namespace

void streamThreadMain(Device& dev) {
    ByteRing& ring = *dev.streamRing;
    FrameStore& store = *dev.frames;
    PacketAssembly assembly;
    // A full depth frame being filtered and converted while it arrives, and the ring position of
    // its first byte (kNoFrame: none).
    constexpr uint64_t kNoFrame = ~uint64_t(0);
    DepthRowPipeline pipeline;
    uint64_t pipelineStart = kNoFrame;
    FrameCounterGaps gaps;
    LinkCounters& stats = dev.stats;
    constexpr auto relaxed = std::memory_order_relaxed;
    size_t needed = 2;
    while (!dev.stopStream.load()) {
        // Sleeps until the receive thread has put enough bytes for the next step (or a stop
        // interrupts the ring): no polling while the camera is quiet or a frame is arriving.
        if (!ring.waitFor(needed, kIdleWait)) continue;
        if (!dev.connected.load()) {
            ring.waitFor(ring.capacity() + 1, kIdleWait);  // a pause that a stop cuts short
            continue;
        }
        const TakeResult taken = takePacket(ring, store.packet.data(), store.packet.size(), assembly);
        countDrops(stats, taken);
        if (taken.status != TakeStatus::Packet) {
            needed = taken.needed;
            // Rows of a frame still arriving are processed now, so that its last byte leaves
            // little to do. Only a frame that will be announced, and only into the back images.
            if (taken.status == TakeStatus::Incomplete && kLittleEndianHost && assembly.copied >= 8 &&
                isFullDepthOfFullSize(store.packet.data(), assembly.total) && streaming(dev)) {
                const uint64_t start = ring.readPosition();  // nothing of it consumed yet
                if (start != pipelineStart) {
                    pipeline.begin(settingsOf(dev), store);
                    pipelineStart = start;
                }
                pipeline.advance(rawDistances(store), rowsIn(assembly.copied), store);
            }
            continue;
        }
        needed = 2;

        // The packet's last byte is the byte before the ring's read position now.
        const uint64_t packetEnd = ring.readPosition();
        // The frame whose rows were processed as it came, now whole and checked (or begun anew
        // when the settings changed while it came).
        // A frame that came whole at once goes the same way, in one go: its rows are filtered
        // straight from the packet buffer and converted while they are still in the cache.
        const bool begun = pipeline.active() && pipelineStart == packetEnd - taken.size &&
                           pipeline.begunWith(settingsOf(dev));
        const bool pipelined = kLittleEndianHost && isFullDepthOfFullSize(store.packet.data(), taken.size) &&
                               streaming(dev);
        pipelineStart = kNoFrame;
        if (!pipelined) pipeline.reset();
        else if (!begun) pipeline.begin(settingsOf(dev), store);
        const DecodeResult decoded = pipelined ? decodeFullDepthStats(store.packet.data(), taken.size, store)
                                               : decodePacket(store.packet.data(), taken.size, store);
        if (decoded.dropReason != nullptr) {
            debugMessage("Frame 0x%x dropped: %s\n", int(store.packet[7]), decoded.dropReason);
            stats.droppedMalformed.fetch_add(1, relaxed);
        }
        if (decoded.kind == PacketKind::None) continue;
        const int kindIndex = frameKindIndex(decoded.kind);
        if (kindIndex >= 0) {
            stats.decoded[size_t(kindIndex)].fetch_add(1, relaxed);
            uint32_t counter = 0;
            int bits = 32;
            if (frameCounterOf(decoded.kind, store.packet.data(), taken.size, counter, bits))
                if (const uint32_t gap = gaps.next(counter, bits)) stats.lost.fetch_add(gap, relaxed);
        }

        if (!streaming(dev)) {
            // In standby frames still land in the store but are not announced; only a
            // heartbeat reply proves the camera alive.
            if (decoded.kind == PacketKind::Heartbeat) dev.missCounter = 0;
            // A frame processed as it came lands unprocessed, as any other in standby.
            if (pipelined) decodePacket(store.packet.data(), taken.size, store);
            continue;
        }
        uint8_t event;
        if (pipelined) {
            pipeline.advance(rawDistances(store), kImageHeight, store);
            event = pipeline.publish(store);
        } else {
            event = processFrame(decoded.kind, store, settingsOf(dev));
        }
        dev.missCounter = 0;
        if (event != EVENT_NONE) {
            dev.lastEvent = event;  // before the call, so the accessors serve it inside the callback
            if (kindIndex >= 0) stats.announced[size_t(kindIndex)].fetch_add(1, relaxed);
            dev.raise(event);
            if (kindIndex >= 0) {
                if (const int64_t arrived = dev.arrivals.timeOf(packetEnd))
                    stats.addLatency(uint32_t(std::max<int64_t>(0, nowNs() - arrived) / 1000));
            }
        }
    }
}

}  // namespace kor3d
