/*
 * Turns one scene step into the device packet for the camera's current output. frameKindFor picks
 * the frame kind, roiSnapshot copies the enabled ROIs of the current group, and
 * FrameBuilder::build lays out the packet. Full-depth and amplitude frames go out as three pieces
 * (the head in head_, the step's image as-is, and a trailer with the CRC and tail), so the image
 * is never copied. The other kinds are assembled whole in packet_ and sealed. The returned
 * OutPacket points into the builder's buffers and the step's arrays, so it is valid only until the
 * next build and while the step lives.
 */
#include "sim/frames.h"

#include <algorithm>
#include <cstring>

#include "link/frame_layout.h"
#include "link/packet.h"

namespace kor3d::sim {
namespace {

namespace fl = kor3d::frame_layout;

// Images go on the wire straight from the scene's uint16_t arrays: that is the little-endian
// layout only on a little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "frame images are sent in host byte order");
static_assert(fl::kPixels == size_t(kPixels), "image size");

// Each pixel is two bytes on the wire.
constexpr size_t kImageBytes = 2 * fl::kPixels;

// sat16 clamps a count to 16 bits; for example 70000 becomes 65535.
uint16_t sat16(uint32_t v) { return uint16_t(std::min<uint32_t>(v, 0xFFFF)); }
// Rounds half up; for example sum 7 over count 2 gives (7 + 1) / 2 = 4. A zero count gives 0
// rather than dividing by zero.
uint16_t roundedAverage(uint64_t sum, uint64_t count) {
    return count == 0 ? 0 : uint16_t((sum + count / 2) / count);
}

// Offsets 8..27 of a depth header (0x18, 0x19, 0x21).
void writeDepthHeader(uint8_t* p, const FrameStats& s, uint32_t counter, uint32_t timeMs) {
    // Offsets are from the start of the packet, so p must point at the envelope head, not at the
    // body.
    writeLe16(p + 8, 0);
    writeLe16(p + fl::depth::AverageDistance, s.averageDistance);
    writeLe16(p + fl::depth::ValidAverAmplitude, s.validAverAmplitude);
    writeLe16(p + fl::depth::AllAverAmplitude, s.allAverAmplitude);
    writeLe32(p + fl::depth::FrameValue1, counter);
    writeLe32(p + fl::depth::FrameValue2, timeMs);
    writeLe16(p + fl::depth::MaxDistance, s.maxDistance);
    writeLe16(p + fl::depth::MinDistance, s.minDistance);
}

// The length field counts the bytes after the first six; for example a 100-byte packet stores 94.
void writeEnvelopeHead(uint8_t* p, uint8_t code, size_t totalSize) {
    p[0] = kHead0;
    p[1] = kDeviceHead1;
    writeLe32(p + 2, uint32_t(totalSize - 6));
    p[6] = 0;
    p[7] = code;
}

}  // namespace

// An amplitude output wins over everything else, and an enabled solid ROI wins over plain ROIs.
// The depth form only chooses simple or full for the ROI and plain depth kinds. For example, a
// depth output in simple form with one solid ROI and one ROI enabled gives SolidRoi.
FrameKind frameKindFor(const CameraState& s) {
    if (s.outputKind == output_kind::Amplitude) return FrameKind::Amplitude;
    const bool simple = s.depthForm == depth_form::Simple;
    if (s.solidRoisEnabled()) return FrameKind::SolidRoi;
    if (s.roisEnabled()) return simple ? FrameKind::SimpleRoi : FrameKind::FullRoi;
    return simple ? FrameKind::SimpleDepth : FrameKind::FullDepth;
}

// Enabled ROIs are copied in id order, with ids[] keeping each one's id. A plain ROI becomes a
// SolidRoiConfig holding only its rectangle and the enable, so its distances are zero. With no
// current group, count stays 0 but the group number is still set.
RoiSnapshot roiSnapshot(const CameraState& s, bool solid) {
    RoiSnapshot snap;
    snap.group = s.roiGroup;
    const RoiGroup* g = s.currentRoiGroup();
    if (g == nullptr) return snap;
    for (int id = 0; id < kRoisPerGroup; ++id) {
        if (solid) {
            if (!g->solid[size_t(id)].enabled) continue;
            snap.rois[snap.count] = g->solid[size_t(id)];
        } else {
            if (!g->rois[size_t(id)].enabled) continue;
            snap.rois[snap.count] = SolidRoiConfig{};
            snap.rois[snap.count].enabled = true;
            snap.rois[snap.count].rect = g->rois[size_t(id)].rect;
        }
        snap.ids[snap.count] = uint8_t(id);
        ++snap.count;
    }
    return snap;
}

// An inverted rectangle, or one that starts outside the image, gives inImage false and no
// statistics. Otherwise the right and bottom edges are clipped to the last column and row. The
// all-pixels amplitude average uses every pixel, while the valid amplitude, the distance average,
// the minimum and the maximum use only pixels whose distance is valid. Minimum and maximum are 0
// when no pixel is valid.
RoiStats roiStats(const Scene::Step& step, const RoiRect& rect) {
    RoiStats r;
    if (rect.left > rect.right || rect.top > rect.bottom || rect.left >= kWidth || rect.top >= kHeight)
        return r;
    r.inImage = true;
    r.clipped = rect;
    r.clipped.right = uint16_t(std::min<int>(rect.right, kWidth - 1));
    r.clipped.bottom = uint16_t(std::min<int>(rect.bottom, kHeight - 1));
    uint64_t ampSum = 0, validAmpSum = 0, distSum = 0;
    uint16_t dMin = 0xFFFF, dMax = 0;
    for (int y = r.clipped.top; y <= r.clipped.bottom; ++y) {
        const size_t row = size_t(y) * kWidth;
        for (int x = r.clipped.left; x <= r.clipped.right; ++x) {
            const uint16_t d = step.distance[row + size_t(x)], a = step.amplitude[row + size_t(x)];
            ++r.pixels;
            ampSum += a;
            if (!validDistance(d)) continue;
            ++r.validPixels;
            validAmpSum += a;
            distSum += d;
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
        }
    }
    r.allAverAmplitude = roundedAverage(ampSum, r.pixels);
    r.validAverAmplitude = roundedAverage(validAmpSum, r.validPixels);
    r.averageDistance = roundedAverage(distSum, r.validPixels);
    r.maxDistance = r.validPixels ? dMax : 0;
    r.minDistance = r.validPixels ? dMin : 0;
    return r;
}

// An empty volume never alarms. When the reference is at or beyond the threshold, a lower average
// alarms, and otherwise a higher one does. For example, reference 1000 and threshold 800 give an
// alarm at an average of 750 but not at 850.
uint16_t solidRoiAlarm(const SolidRoiConfig& cfg, uint32_t pixelsInVolume, uint16_t averageMm) {
    if (pixelsInVolume == 0) return 0;
    // The reference says which side of the threshold is normal.
    const bool alarmBelow = cfg.referenceMm >= cfg.alarmThresholdMm;
    return (alarmBelow ? averageMm < cfg.alarmThresholdMm : averageMm > cfg.alarmThresholdMm) ? 1 : 0;
}

size_t OutPacket::size() const {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += pieces[i].size;
    return n;
}

// Copies all pieces into one contiguous buffer for callers that need one.
std::vector<uint8_t> OutPacket::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(size());
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), pieces[i].data, pieces[i].data + pieces[i].size);
    return out;
}

FrameBuilder::FrameBuilder() = default;

// Head in head_[0..headSize), the body, then trailerPrefix bytes already in trailer_ followed by
// the CRC and the tail.
void FrameBuilder::finishPieces(size_t headSize, const uint8_t* body, size_t bodySize, size_t trailerPrefix) {
    // The CRC is chained over the head from offset 6, then the body, then the trailer prefix, so
    // the first six envelope bytes are not covered. It is stored little-endian after the prefix
    // and followed by the two head bytes in reverse order. out_.crc points at it.
    uint16_t crc = crc16(head_.data() + 6, headSize - 6);
    crc = crc16(body, bodySize, crc);
    crc = crc16(trailer_.data(), trailerPrefix, crc);
    writeLe16(trailer_.data() + trailerPrefix, crc);
    trailer_[trailerPrefix + 2] = kDeviceHead1;
    trailer_[trailerPrefix + 3] = kHead0;
    out_.pieces[0] = {head_.data(), headSize};
    out_.pieces[1] = {body, bodySize};
    out_.pieces[2] = {trailer_.data(), trailerPrefix + 4};
    out_.count = 3;
    out_.crc = trailer_.data() + trailerPrefix;
}

// packet_ holds bodyLen body bytes at offset 8: seal it and make it the only piece.
void FrameBuilder::buildWhole(uint8_t code, size_t bodyLen) {
    // sealDevicePacket returns the total size, and the CRC sits in the 2 bytes just before the
    // 2-byte tail, hence size - 4.
    const size_t size = sealDevicePacket(packet_.data(), code, bodyLen);
    out_.pieces[0] = {packet_.data(), size};
    out_.count = 1;
    out_.crc = packet_.data() + size - 4;
}

const OutPacket& FrameBuilder::build(FrameKind kind, const Scene::Step& step, uint32_t counter, uint32_t timeMs,
                                     const RoiSnapshot& rois) {
    // The ROI kinds vary in size: room for the largest once, so that no frame allocates.
    if (kind != FrameKind::FullDepth && kind != FrameKind::Amplitude && kind != FrameKind::SimpleDepth &&
        packet_.capacity() < kMaxFramePacket)
        packet_.reserve(kMaxFramePacket);
    // These views of the images rely on the little-endian assertion above.
    const auto* distance = reinterpret_cast<const uint8_t*>(step.distance.data());
    const auto* amplitude = reinterpret_cast<const uint8_t*>(step.amplitude.data());

    switch (kind) {
    case FrameKind::FullDepth: {
        // Zeroes the whole head, up to where the image starts, before the envelope and depth
        // header are written into it.
        std::memset(head_.data(), 0, fl::depth::Pixels);
        writeEnvelopeHead(head_.data(), uint8_t(kind), fl::depth::FullPacketSize);
        writeDepthHeader(head_.data(), step.stats, counter, timeMs);
        finishPieces(fl::depth::Pixels, distance, kImageBytes, 0);
        break;
    }
    case FrameKind::Amplitude: {
        writeEnvelopeHead(head_.data(), uint8_t(kind), fl::amplitude::PacketSize);
        // The amplitude head carries only the low 16 bits of the counter. The six-byte trailer
        // prefix holds the valid-average, minimum and maximum amplitudes, and the CRC covers it.
        writeLe16(head_.data() + 8, uint16_t(counter));
        writeLe16(trailer_.data() + 0, step.stats.validAverAmplitude);
        writeLe16(trailer_.data() + 2, step.stats.minAmplitude);
        writeLe16(trailer_.data() + 4, step.stats.maxAmplitude);
        finishPieces(fl::amplitude::Pixels, amplitude, kImageBytes, 6);
        break;
    }
    case FrameKind::SimpleDepth: {
        // A simple depth frame is only the zeroed packet with the depth header filled in; its body
        // ends at HeaderEnd.
        packet_.assign(fl::depth::SimplePacketSize, 0);
        writeDepthHeader(packet_.data(), step.stats, counter, timeMs);
        buildWhole(uint8_t(kind), fl::depth::HeaderEnd - kDeviceHeadSize);
        break;
    }
    case FrameKind::FullRoi:
    case FrameKind::SimpleRoi: {
        const bool full = kind == FrameKind::FullRoi;
        std::array<RoiStats, kRoisPerGroup> stats;
        // The size is computed first so that packet_ is assigned once: the blocks offset, plus 4
        // for the CRC and tail, plus one block per ROI in the image. A full block is BlockHead
        // plus 2 bytes per clipped pixel, and a simple block is EntrySize.
        size_t size = fl::roi::Blocks + 4;
        for (size_t k = 0; k < rois.count; ++k) {
            stats[k] = roiStats(step, rois.rois[k].rect);
            if (stats[k].inImage) size += full ? fl::roi::BlockHead + 2 * size_t(stats[k].pixels) : fl::roi::EntrySize;
        }
        packet_.assign(size, 0);
        uint8_t* p = packet_.data();
        writeLe32(p + 16, counter);
        p[fl::roi::Group] = rois.group;
        size_t at = fl::roi::Blocks;
        uint8_t n = 0;
        for (size_t k = 0; k < rois.count; ++k) {
            const RoiStats& s = stats[k];
            // ROIs outside the image take no block and are not counted, so Count can be less than
            // rois.count.
            if (!s.inImage) continue;
            ++n;
            uint8_t* b = p + at;
            b[fl::roi::Id] = rois.ids[k];
            // The invalid-pixel count is saturated to 16 bits, like the valid count.
            const uint16_t invalid = sat16(s.pixels - s.validPixels);
            if (full) {
                writeLe16(b + fl::roi::Left, s.clipped.left);
                writeLe16(b + fl::roi::Top, s.clipped.top);
                writeLe16(b + fl::roi::Right, s.clipped.right);
                writeLe16(b + fl::roi::Bottom, s.clipped.bottom);
                writeLe16(b + fl::roi::AllAverAmplitude, s.allAverAmplitude);
                writeLe16(b + fl::roi::ValidAverAmplitude, s.validAverAmplitude);
                writeLe16(b + fl::roi::AverageDistance, s.averageDistance);
                writeLe16(b + fl::roi::MaxDistance, s.maxDistance);
                writeLe16(b + fl::roi::MinDistance, s.minDistance);
                writeLe16(b + fl::roi::Further1, sat16(s.validPixels));
                writeLe16(b + fl::roi::Further2, invalid);
                uint8_t* px = b + fl::roi::BlockHead;
                // The clipped rectangle is copied row by row from the distance image, so the block
                // holds width × height = pixels values, matching the step of `at` below.
                const size_t width = size_t(s.clipped.right - s.clipped.left + 1);
                for (int y = s.clipped.top; y <= s.clipped.bottom; ++y) {
                    std::memcpy(px, distance + 2 * (size_t(y) * kWidth + s.clipped.left), 2 * width);
                    px += 2 * width;
                }
                at += fl::roi::BlockHead + 2 * size_t(s.pixels);
            } else {
                // The slots set to 0 are sent as zeros.
                const uint16_t values[fl::roi::EntryValueCount] = {
                    s.allAverAmplitude, s.validAverAmplitude, s.averageDistance, s.maxDistance, s.minDistance,
                    sat16(s.validPixels), 0, invalid, 0, 0, 0};
                for (size_t i = 0; i < fl::roi::EntryValueCount; ++i) writeLe16(b + fl::roi::EntryValues + 2 * i, values[i]);
                at += fl::roi::EntrySize;
            }
        }
        p[fl::roi::Count] = n;
        buildWhole(uint8_t(kind), at - kDeviceHeadSize);
        break;
    }
    case FrameKind::SolidRoi: {
        // The solid frame's size is not known in advance, so the buffer is grown to the maximum
        // now and trimmed once every block is written.
        packet_.resize(kMaxFramePacket);
        uint8_t* p = packet_.data();
        std::memset(p, 0, fl::solid::Blocks);
        writeDepthHeader(p, step.stats, counter, timeMs);
        p[fl::solid::Group] = rois.group;
        writeLe32(p + fl::solid::FrameValue, counter);
        size_t at = fl::solid::Blocks;
        uint8_t n = 0;
        for (size_t k = 0; k < rois.count; ++k) {
            const SolidRoiConfig& cfg = rois.rois[k];
            const RoiStats area = roiStats(step, cfg.rect);
            // A block is left out entirely when not even its head and the 4 trailer bytes fit.
            if (!area.inImage || at + fl::solid::BlockHead + 4 > kMaxFramePacket) continue;
            ++n;
            uint8_t* b = p + at;
            std::memset(b, 0, fl::solid::BlockHead);
            b[fl::solid::Id] = rois.ids[k];
            // The pixels of the rectangle whose distance lies in the configured range.
            const uint16_t lo = cfg.rangeMinMm;
            // A maximum of 0 means no upper limit: every valid distance up to kInvalidFrom - 1
            // passes.
            const uint16_t hi = cfg.rangeMaxMm != 0 ? cfg.rangeMaxMm : uint16_t(kInvalidFrom - 1);
            // room is how many pixel entries still fit before the trailer; once it is reached,
            // both loops stop, so count and the block are capped.
            const size_t room = (kMaxFramePacket - 4 - at - fl::solid::BlockHead) / fl::solid::EntrySize;
            uint8_t* e = b + fl::solid::BlockHead;
            uint32_t count = 0;
            uint64_t distSum = 0, ampSum = 0;
            uint16_t dMin = 0xFFFF, dMax = 0;
            for (int y = area.clipped.top; y <= area.clipped.bottom && count < room; ++y) {
                for (int x = area.clipped.left; x <= area.clipped.right && count < room; ++x) {
                    // Each entry holds the pixel's index in the image as 32 bits, followed by its
                    // distance as 16 bits.
                    const uint32_t i = uint32_t(y * kWidth + x);
                    const uint16_t d = step.distance[i];
                    if (!validDistance(d) || d < lo || d > hi) continue;
                    writeLe32(e, i);
                    writeLe16(e + 4, d);
                    e += fl::solid::EntrySize;
                    ++count;
                    distSum += d;
                    ampSum += step.amplitude[i];
                    dMin = std::min(dMin, d);
                    dMax = std::max(dMax, d);
                }
            }
            // The in-range flag and the averages, minimum and maximum come from the pixels inside
            // the volume, while the all-pixels amplitude comes from the whole clipped rectangle.
            const uint16_t values[fl::solid::ValueCount] = {
                uint16_t(count > 0 ? 1 : 0),  // something in the volume
                area.allAverAmplitude,
                roundedAverage(ampSum, count),
                roundedAverage(distSum, count),
                count ? dMax : uint16_t(0),
                count ? dMin : uint16_t(0),
                cfg.referenceMm,
                cfg.rangeMaxMm,
                cfg.rangeMinMm,
                cfg.alarmThresholdMm,
                solidRoiAlarm(cfg, count, roundedAverage(distSum, count))};
            for (size_t i = 0; i < fl::solid::ValueCount; ++i) writeLe16(b + fl::solid::Values + 2 * i, values[i]);
            writeLe32(b + fl::solid::PixelCount, count);
            at += fl::solid::BlockHead + fl::solid::EntrySize * size_t(count);
        }
        p[fl::solid::Count] = n;
        // Trims the buffer to the bytes written plus the 4 bytes of CRC and tail that buildWhole
        // fills.
        packet_.resize(at + 4);
        buildWhole(uint8_t(kind), at - kDeviceHeadSize);
        break;
    }
    }
    return out_;
}

}  // namespace kor3d::sim
