/*
 * Cuts device packets out of the stream ring and decodes each into the frame store. takePacket
 * finds a head, reads the length and copies the packet out of the ring over several calls,
 * updating a running CRC held in the caller's PacketAssembly, and hands over a packet only after
 * its head, tail and CRC check out. decodePacket picks a decoder by the code byte at offset 7;
 * each reads through a ByteReader limited to the body. The ROI decoders check every block before
 * they write anything, so a refused ROI frame leaves the stored results of the previous one in
 * place.
 */
#include "link/frame_decode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/debug_log.h"
#include "link/frame_layout.h"

namespace kor3d {
namespace {

namespace fl = frame_layout;
// Every copy into the store is sized by kImagePixels, so the layout must describe the same image.
static_assert(fl::kPixels == kImagePixels, "frame layout and store agree on the image size");

// Kind None with a reason, so the caller can tell a refused frame from an unknown one.
DecodeResult dropped(const char* reason) { return DecodeResult{PacketKind::None, reason}; }

// The body: from the start of the packet up to (not into) the CRC and tail, so that no field is
// ever read from the envelope's last four bytes.
ByteReader bodyReader(const uint8_t* packet, size_t size) {
    return ByteReader(packet, size >= kDeviceOverhead ? size - 4 : 0);
}

// Depth statistics shared by simple depth, full depth and solid-ROI frames.
void readDepthHeader(ByteReader& r, FrameStats& s) {
    s.averageDistance = r.u16(fl::depth::AverageDistance);
    s.validAverAmplitude = r.u16(fl::depth::ValidAverAmplitude);
    s.allAverAmplitude = r.u16(fl::depth::AllAverAmplitude);
    s.frameValue1 = r.u32(fl::depth::FrameValue1);
    s.frameValue2 = r.u32(fl::depth::FrameValue2);
    s.maxDistance = r.u16(fl::depth::MaxDistance);
    s.minDistance = r.u16(fl::depth::MinDistance);
}

DecodeResult decodeSimpleDepth(ByteReader& r, FrameStore& store) {
    // A simple depth frame carries only this header, so only the statistics change.
    if (!r.has(0, fl::depth::HeaderEnd)) return dropped("shorter than a simple depth frame");
    readDepthHeader(r, store.stats);
    return {PacketKind::SimpleDepth, nullptr};
}

DecodeResult decodeFullDepth(ByteReader& r, FrameStore& store) {
    // A null span means the pixels do not fit in the body, and the frame is refused before any
    // store field changes.
    const uint8_t* pixels = r.bytes(fl::depth::Pixels, 2 * kImagePixels);
    if (pixels == nullptr) return dropped("shorter than a full depth frame");
    readDepthHeader(r, store.stats);
    copyLe16(store.distance.data(), pixels, kImagePixels);
    return {PacketKind::FullDepth, nullptr};
}

DecodeResult decodeAmplitude(ByteReader& r, FrameStore& store) {
    if (!r.has(0, fl::amplitude::MaxAmplitude + 2)) return dropped("shorter than an amplitude frame");
    copyLe16(store.amplitude.data(), r.bytes(fl::amplitude::Pixels, 2 * kImagePixels), kImagePixels);
    store.stats.validAverAmplitude = r.u16(fl::amplitude::ValidAverAmplitude);
    store.stats.minAmplitude = r.u16(fl::amplitude::MinAmplitude);
    store.stats.maxAmplitude = r.u16(fl::amplitude::MaxAmplitude);
    return {PacketKind::Amplitude, nullptr};
}

// Checks the ROI count of a ROI frame and, where results are stored by group, its group.
const char* checkRoiCount(uint8_t n, uint8_t group, bool checkGroup) {
    // Counts up to kMaxRois pass; the group matters only where results are stored per group.
    if (n > kMaxRois) return "more than 8 ROIs";
    if (checkGroup && group >= kRoiGroups) return "ROI group beyond the store";
    return nullptr;
}
// Checks one ROI id: 0..7, and at most once per frame (a second block would overwrite the first
// one's results while its list position still pointed at them).
const char* checkRoiId(uint8_t id, uint32_t& seen) {
    if (id >= kMaxRois) return "ROI id above 7";
    if (seen & (1u << id)) return "ROI id twice in one frame";
    seen |= 1u << id;
    return nullptr;
}

// Offset and pixel count found by the checking pass, so the writing pass does not walk the blocks
// again.
struct RoiBlock {
    size_t offset = 0;
    uint32_t count = 0;
};

DecodeResult decodeFullRoi(ByteReader& r, FrameStore& store) {
    if (!r.has(0, fl::roi::Blocks)) return dropped("shorter than a full ROI frame");
    const uint8_t n = r.u8(fl::roi::Count);
    const uint8_t group = r.u8(fl::roi::Group);
    if (const char* e = checkRoiCount(n, group, true)) return dropped(e);

    // Walk and check every block before writing anything.
    RoiBlock blocks[kMaxRois];
    uint32_t seen = 0;
    size_t off = fl::roi::Blocks;
    // Each block is its head followed by two bytes per pixel; the next block starts right after
    // the last pixel.
    for (uint8_t k = 0; k < n; ++k) {
        if (!r.has(off, fl::roi::BlockHead)) return dropped("ROI block beyond the packet");
        if (const char* e = checkRoiId(r.u8(off + fl::roi::Id), seen)) return dropped(e);
        const uint16_t left = r.u16(off + fl::roi::Left), top = r.u16(off + fl::roi::Top);
        const uint16_t right = r.u16(off + fl::roi::Right), bottom = r.u16(off + fl::roi::Bottom);
        if (left > right || top > bottom) return dropped("ROI rectangle inverted");
        if (right >= kImageWidth || bottom >= kImageHeight) return dropped("ROI rectangle outside the image");
        // Edges are inclusive: left 10, right 19, top 0, bottom 4 give 10 × 5 = 50 pixels, so 100
        // pixel bytes.
        const uint32_t count = uint32_t(right - left + 1) * uint32_t(bottom - top + 1);
        if (!r.has(off + fl::roi::BlockHead, 2 * size_t(count))) return dropped("ROI pixels beyond the packet");
        blocks[k] = {off, count};
        off += fl::roi::BlockHead + 2 * size_t(count);
    }
    if (r.overflowed()) return dropped("ROI frame beyond the packet");

    // Reached only when every block passed, so a refused frame never leaves a half-written list.
    RoiList& list = store.roiList;
    list.group = group;
    list.count = n;
    for (uint8_t k = 0; k < n; ++k) {
        const size_t b = blocks[k].offset;
        const uint8_t id = r.u8(b + fl::roi::Id);
        // Results are kept per group and id, while the pixels below go by list position k.
        RoiResult& rec = store.roiRecord(group, id);
        rec.left = r.u16(b + fl::roi::Left);
        rec.top = r.u16(b + fl::roi::Top);
        rec.right = r.u16(b + fl::roi::Right);
        rec.bottom = r.u16(b + fl::roi::Bottom);
        rec.allAverAmplitude = r.u16(b + fl::roi::AllAverAmplitude);
        rec.validAverAmplitude = r.u16(b + fl::roi::ValidAverAmplitude);
        rec.averageDistance = r.u16(b + fl::roi::AverageDistance);
        rec.maxDistance = r.u16(b + fl::roi::MaxDistance);
        rec.minDistance = r.u16(b + fl::roi::MinDistance);
        rec.further[0] = r.u16(b + fl::roi::Further1);
        rec.further8 = r.u8(b + fl::roi::Further8);
        rec.further[1] = r.u16(b + fl::roi::Further2);
        rec.further[2] = r.u16(b + fl::roi::Further3);
        rec.further[3] = r.u16(b + fl::roi::Further4);
        rec.further[4] = r.u16(b + fl::roi::Further5);
        rec.pixelCount = blocks[k].count;
        list.ids[k] = id;
        list.pixelCount[k] = blocks[k].count;
        copyLe16(store.roiPixels[k].data(), r.bytes(b + fl::roi::BlockHead, 2 * size_t(blocks[k].count)),
                 blocks[k].count);
    }
    return {PacketKind::FullRoi, nullptr};
}

DecodeResult decodeSimpleRoi(ByteReader& r, FrameStore& store) {
    if (!r.has(0, fl::roi::Blocks)) return dropped("shorter than a simple ROI frame");
    const uint8_t n = r.u8(fl::roi::Count);
    const uint8_t group = r.u8(fl::roi::Group);
    if (const char* e = checkRoiCount(n, group, true)) return dropped(e);
    // Entries have a fixed size, so one range check covers all n of them.
    if (!r.has(fl::roi::Blocks, fl::roi::EntrySize * n)) return dropped("ROI entries beyond the packet");
    uint32_t seen = 0;
    for (uint8_t k = 0; k < n; ++k)
        if (const char* e = checkRoiId(r.u8(fl::roi::Blocks + fl::roi::EntrySize * k), seen)) return dropped(e);

    RoiList& list = store.roiList;
    list.group = group;
    list.count = n;
    for (uint8_t k = 0; k < n; ++k) {
        const size_t e = fl::roi::Blocks + fl::roi::EntrySize * k;
        const uint8_t id = r.u8(e + fl::roi::Id);
        RoiResult& rec = store.roiRecord(group, id);
        // Eleven values in the order of the full block head, shifted past the missing rectangle;
        // the sixth is 16 bits wide here, where the full block has its 8-bit value.
        uint16_t v[fl::roi::EntryValueCount];
        for (size_t i = 0; i < fl::roi::EntryValueCount; ++i) v[i] = r.u16(e + fl::roi::EntryValues + 2 * i);
        rec.allAverAmplitude = v[0];
        rec.validAverAmplitude = v[1];
        rec.averageDistance = v[2];
        rec.maxDistance = v[3];
        rec.minDistance = v[4];
        rec.further[0] = v[5];
        // The sixth value lands in further[5]; further8, the rectangle and pixelCount of the
        // record keep whatever an earlier frame left there.
        rec.further[5] = v[6];
        rec.further[1] = v[7];
        rec.further[2] = v[8];
        rec.further[3] = v[9];
        rec.further[4] = v[10];
        list.ids[k] = id;
        list.pixelCount[k] = 0;  // no pixels in this kind
    }
    return {PacketKind::SimpleRoi, nullptr};
}

DecodeResult decodeSolidRoi(ByteReader& r, FrameStore& store) {
    if (!r.has(0, fl::solid::Blocks)) return dropped("shorter than a solid-ROI frame");
    const uint8_t n = r.u8(fl::solid::Count);
    const uint8_t group = r.u8(fl::solid::Group);
    // The group is not checked here because solid results are stored by id only.
    if (const char* e = checkRoiCount(n, group, false)) return dropped(e);

    RoiBlock blocks[kMaxRois];
    uint32_t seen = 0;
    size_t off = fl::solid::Blocks;
    for (uint8_t k = 0; k < n; ++k) {
        if (!r.has(off, fl::solid::BlockHead)) return dropped("solid-ROI block beyond the packet");
        if (const char* e = checkRoiId(r.u8(off + fl::solid::Id), seen)) return dropped(e);
        const uint32_t count = r.u32(off + fl::solid::PixelCount);
        // The count is the camera's word: check it against what the packet really holds
        // (in 64-bit arithmetic, so a huge count cannot wrap).
        if (uint64_t(count) * fl::solid::EntrySize > r.size() - (off + fl::solid::BlockHead) ||
            !r.has(off + fl::solid::BlockHead, size_t(count) * fl::solid::EntrySize))
            return dropped("solid-ROI pixel count beyond the packet");
        blocks[k] = {off, count};
        off += fl::solid::BlockHead + size_t(count) * fl::solid::EntrySize;
    }
    if (r.overflowed()) return dropped("solid-ROI frame beyond the packet");

    readDepthHeader(r, store.stats);
    // Cleared so that pixels outside every ROI read as zero rather than keeping an older frame's
    // distances.
    store.distance.fill(0);
    SolidRoiList& list = store.solidList;
    list.group = group;
    list.count = n;
    list.frameValue = r.u32(fl::solid::FrameValue);
    // Every record is reset so ids missing from this frame carry no results from an earlier one.
    for (auto& rec : store.solid) rec = SolidRoiResult{};
    for (uint8_t k = 0; k < n; ++k) {
        const size_t b = blocks[k].offset;
        const uint8_t id = r.u8(b + fl::solid::Id);
        // id is below kMaxRois here, as checkRoiId refused anything larger.
        SolidRoiResult& rec = store.solid[id];
        for (size_t v = 0; v < fl::solid::ValueCount; ++v) rec.values[v] = r.u16(b + fl::solid::Values + 2 * v);
        rec.pixelCount = blocks[k].count;
        list.ids[k] = id;
        const uint8_t* entry = r.bytes(b + fl::solid::BlockHead, size_t(blocks[k].count) * fl::solid::EntrySize);
        for (uint32_t i = 0; i < blocks[k].count; ++i, entry += fl::solid::EntrySize) {
            const uint32_t index = readLe32(entry);
            // An index outside the image is reported and skipped; the rest of the block is still
            // applied.
            if (index >= kImagePixels) {
                debugMessage("pixel_index error:%d\n", (long long)index);
                continue;
            }
            store.distance[index] = readLe16(entry + 4);
        }
    }
    return {PacketKind::SolidRoi, nullptr};
}

}  // namespace

// On a little-endian host the bytes already have the right layout; otherwise each value is put
// together from its two bytes.
void copyLe16(uint16_t* dst, const uint8_t* src, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The guard lets a null source go by when there is nothing to copy.
    if (n > 0) std::memcpy(dst, src, 2 * n);
#else
    for (size_t i = 0; i < n; ++i) dst[i] = readLe16(src + 2 * i);
#endif
}

// Reads only the statistics of a full depth frame, leaving the distance image alone, yet still
// asks for the whole pixel span before reading.
DecodeResult decodeFullDepthStats(const uint8_t* packet, size_t size, FrameStore& store) {
    if (packet == nullptr || size < kDeviceOverhead || packet[7] != packet_code::FullDepth) return {};
    ByteReader r = bodyReader(packet, size);
    if (!r.has(fl::depth::Pixels, 2 * kImagePixels)) return dropped("shorter than a full depth frame");
    readDepthHeader(r, store.stats);
    return {PacketKind::FullDepth, nullptr};
}

DecodeResult decodePacket(const uint8_t* packet, size_t size, FrameStore& store) {
    // Null, short or unknown packets give the default result.
    if (packet == nullptr || size < kDeviceOverhead) return {};
    ByteReader r = bodyReader(packet, size);
    switch (packet[7]) {
    case packet_code::SimpleDepth: return decodeSimpleDepth(r, store);
    case packet_code::FullDepth: return decodeFullDepth(r, store);
    case packet_code::Amplitude: return decodeAmplitude(r, store);
    case packet_code::FullRoi: return decodeFullRoi(r, store);
    case packet_code::SimpleRoi: return decodeSimpleRoi(r, store);
    case packet_code::SolidRoi: return decodeSolidRoi(r, store);
    // Heartbeats are recognised but change nothing in the store.
    case packet_code::Heartbeat: return {PacketKind::Heartbeat, nullptr};
    default: return {};
    }
}

// a is the caller's state between calls: a packet in progress stays partly copied in buf, which
// must hold cap bytes.
TakeResult takePacket(ByteRing& ring, uint8_t* buf, size_t cap, PacketAssembly& a, int headWaitMs) {
    // The thread wakes again once this much more of a packet in progress has arrived.
    // Small enough that the rows of a frame are processed while it arrives and little is left
    // for its last byte.
    constexpr size_t kProgressStep = size_t(64) << 10;
    TakeResult out;
    for (;;) {
        if (a.total == 0) {
            // Looking for the next head.
            if (ring.buffered() < 2) break;
            uint8_t head[6];
            ring.peek(head, 2);
            if (head[0] != kHead0 || head[1] != kDeviceHead1) {
                // skipping makes one run of junk count as a single bad head, however many pairs it
                // spans.
                if (!a.skipping) ++out.badHeads;
                a.skipping = true;
                ring.advance(2);
                continue;
            }
            // On a time-out the head stays in the ring, so the next call starts over from it.
            if (!ring.waitFor(6, std::chrono::milliseconds(headWaitMs))) {
                out.needed = 6;
                return out;
            }
            ring.peek(head, 6);
            const uint32_t L = readLe32(head + 2);
            // A length below 6 or a packet larger than buf cannot be taken; stepping one byte on
            // lets a head hidden one byte later be found.
            if (L < 6 || size_t(L) + 6 > cap) {
                if (!a.skipping) ++out.badHeads;
                a.skipping = true;
                ring.advance(1);
                return out;
            }
            // Total is the length plus the six head bytes; the CRC starts at 0xFFFF, and a sound
            // head ends any skipping run.
            a = PacketAssembly{size_t(L) + 6, 0, 0xFFFF, false};
        }

        // Copy and check what has arrived of the packet; the CRC covers offsets 6 .. total - 5.
        const size_t have = std::min(ring.buffered(), a.total);
        if (have > a.copied) {
            ring.peekAt(a.copied, buf + a.copied, have - a.copied);
            const size_t crcEnd = a.total - 4;
            const size_t from = std::max(a.copied, size_t(6));
            const size_t to = std::min(have, crcEnd);
            if (to > from) a.crc = crc16(buf + from, to - from, a.crc);
            a.copied = have;
        }
        if (a.copied < a.total) {
            out.status = TakeStatus::Incomplete;
            // Asks for the next step only, for example copied 100000 of 500000 gives needed
            // 165536, counted from the read position.
            out.needed = std::min(a.total, a.copied + kProgressStep);
            return out;
        }

        const size_t total = a.total;
        const uint16_t crc = a.crc;
        // State is reset before the checks, so a refused packet sends the next pass back to head
        // search.
        a = PacketAssembly{};
        ring.advance(total);
        Result check = Result::Ok;
        if (buf[0] != kHead0 || buf[1] != kDeviceHead1) {
            check = Result::BadMarkers;
            ++out.badHeads;
        } else if (buf[total - 2] != kDeviceHead1 || buf[total - 1] != kHead0) {
            check = Result::BadMarkers;
            ++out.badTails;
        } else if (crc != readLe16(buf + total - 4)) {
            check = Result::BadChecksum;
            ++out.badChecksums;
        }
        if (check != Result::Ok) {
            out.lastCheck = check;
            // The refused packet is already consumed; the search goes on within this call and the
            // last failure is reported.
            continue;
        }
        out.status = TakeStatus::Packet;
        out.size = total;
        return out;
    }
    // Reached only when fewer than two bytes remain buffered.
    out.needed = 2;
    return out;
}

}  // namespace kor3d
