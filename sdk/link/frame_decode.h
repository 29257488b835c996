// Measurement frames: finding device packets in the stream ring and decoding them into the
// frame store.
//
// The decoders are pure functions over one whole, checked device packet. Every length, count,
// id, group and rectangle the camera sends is checked against the packet's real length and the
// store's capacity before anything is written: a malformed frame is dropped whole and the store
// keeps the previous frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/byte_ring.h"
#include "link/frame_store.h"
#include "link/packet.h"

namespace kor3d {

// Bounds-checked little-endian reads at packet offsets. A read outside the view returns 0 and
// marks the reader overflowed (once, for good); callers check overflowed() before trusting what
// they read.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    bool overflowed() const { return overflowed_; }

    // True when [offset, offset + n) lies inside the view; otherwise marks the overflow.
    bool has(size_t offset, size_t n) {
        if (offset > size_ || n > size_ - offset) {
            overflowed_ = true;
            return false;
        }
        return true;
    }
    uint8_t u8(size_t offset) { return has(offset, 1) ? data_[offset] : 0; }
    uint16_t u16(size_t offset) { return has(offset, 2) ? readLe16(data_ + offset) : 0; }
    uint32_t u32(size_t offset) { return has(offset, 4) ? readLe32(data_ + offset) : 0; }
    // Pointer to n bytes at offset, or null (and overflowed) when they are not all there.
    const uint8_t* bytes(size_t offset, size_t n) { return has(offset, n) ? data_ + offset : nullptr; }

private:
    const uint8_t* data_;
    size_t size_;
    bool overflowed_ = false;
};

// What a device packet turned out to be. None: not decoded (an unknown code, a command reply, or
// a malformed frame that was dropped).
enum class PacketKind : uint8_t {
    None = 0,
    Heartbeat,
    Amplitude,    // 0x10
    SimpleRoi,    // 0x16
    FullRoi,      // 0x17
    FullDepth,    // 0x18
    SimpleDepth,  // 0x19
    SolidRoi,     // 0x21
};

struct DecodeResult {
    PacketKind kind = PacketKind::None;
    // Set when a measurement frame was malformed and dropped; says why.
    const char* dropReason = nullptr;
};

// Decodes one whole device packet whose envelope and CRC have been checked. Fields are read only
// from the body (offsets 8 up to the CRC). Emits "pixel_index error:%d\n" for each solid-ROI
// pixel outside the image, which is skipped.
DecodeResult decodePacket(const uint8_t* packet, size_t size, FrameStore& store);

// The statistics of a whole, checked full depth packet whose distances have been taken care of
// already (by the row pipeline of the stream thread); FullDepth, or None with a reason when the
// packet is not a full depth frame of the full size.
DecodeResult decodeFullDepthStats(const uint8_t* packet, size_t size, FrameStore& store);

// Copies n little-endian 16-bit values.
void copyLe16(uint16_t* dst, const uint8_t* src, size_t n);

// Taking one packet out of the stream ring.
enum class TakeStatus {
    Packet,      // a sound packet is in the buffer
    Nothing,     // no packet (skipped garbage, dropped a bad packet, or the ring ran dry)
    Incomplete,  // a packet head is buffered but its body has not all arrived; nothing consumed
};
struct TakeResult {
    TakeStatus status = TakeStatus::Nothing;
    size_t size = 0;            // Packet: its size
    size_t needed = 2;          // Incomplete: bytes the ring must hold before trying again
    Result lastCheck = Result::Ok;  // 8 or 9 when a packet was dropped for its markers or CRC
    // Packets dropped in this call, by reason (a run of bytes that start no packet is one).
    uint32_t badHeads = 0;
    uint32_t badTails = 0;
    uint32_t badChecksums = 0;
};

// A packet being copied out of the ring while its bytes arrive: what has been copied and the
// CRC over it so far, so that the last byte leaves only the last chunk to copy and check.
struct PacketAssembly {
    size_t total = 0;         // size of the packet in progress; 0 when none
    size_t copied = 0;        // bytes of it already in the packet buffer
    uint16_t crc = 0xFFFF;    // CRC over the copied bytes from offset 6 (up to the CRC field)
    bool skipping = false;    // inside a run of bytes that start no packet (counted once)
};

// Finds the next sound device packet in the ring and copies it into buf (cap bytes, at least
// kPacketBufferSize for real frames). Garbage before a head is skipped two bytes at a time; a head
// whose length cannot be a packet (below 6 or above the buffer) costs one byte; a packet with bad
// markers or CRC is consumed and dropped. Waits up to headWaitMs for the six head bytes. A packet
// still arriving is copied and checked as far as it has come (assembly keeps the progress, and
// must be the same between calls on one ring) and left in the ring until it is whole.
TakeResult takePacket(ByteRing& ring, uint8_t* buf, size_t cap, PacketAssembly& assembly, int headWaitMs = 100);

}  // namespace kor3d
