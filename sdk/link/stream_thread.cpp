// Stream thread: takes whole device packets out of the stream ring.
#include <chrono>
#include <memory>

#include "link/device.h"
#include "link/packet.h"

namespace kor3d {
namespace {

constexpr size_t kPacketBufferSize = 5000000;

enum class Take { Packet, Nothing, Incomplete };

// Finds the next sound packet in the ring and copies it to buf. Garbage before a head is skipped
// two bytes at a time; a head with an impossible length costs one byte; a packet with bad
// markers or CRC is dropped whole.
Take takePacket(ByteRing& ring, uint8_t* buf, size_t cap, size_t* size, size_t* needed) {
    while (ring.buffered() >= 2) {
        uint8_t head[6];
        ring.peek(head, 2);
        if (head[0] != kHead0 || head[1] != kDeviceHead1) {
            ring.advance(2);
            continue;
        }
        ring.waitFor(6, std::chrono::milliseconds(100));
        if (ring.peek(head, 6) < 6) return Take::Nothing;
        const uint32_t L = readLe32(head + 2);
        if (L < 6 || size_t(L) + 6 > cap) {
            ring.advance(1);
            return Take::Nothing;
        }
        const size_t total = size_t(L) + 6;
        if (ring.buffered() < total) {
            *needed = total;
            return Take::Incomplete;
        }
        ring.peek(buf, total);
        ring.advance(total);
        if (checkDevicePacket(buf, total) != Result::Ok) continue;
        *size = total;
        return Take::Packet;
    }
    *needed = 2;
    return Take::Nothing;
}

}  // namespace

void streamThreadMain(Device& dev) {
    std::unique_ptr<uint8_t[]> packet(new uint8_t[kPacketBufferSize]);
    ByteRing& ring = *dev.streamRing;
    size_t needed = 2;
    while (!dev.stopStream.load()) {
        if (!ring.waitFor(needed, std::chrono::milliseconds(100))) continue;
        size_t size = 0;
        const Take t = takePacket(ring, packet.get(), kPacketBufferSize, &size, &needed);
        if (t != Take::Packet) continue;
        needed = 2;
        const bool streaming = dev.streamingState.load() == uint8_t(StreamingState::Streaming) && dev.runMode.load() != 0;
        if (streaming || packet[7] == packet_code::Heartbeat) dev.missCounter = 0;
    }
}

}  // namespace kor3d
