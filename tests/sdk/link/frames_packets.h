// Test support: builds the camera's measurement frames byte by byte, as the camera sends them.
// Used by the frame tests and to write the fuzzers' seed corpus.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "link/frame_layout.h"
#include "link/packet.h"

namespace kor3d::test {

namespace fl = frame_layout;

// Builds camera measurement packets as byte vectors: each builder makes a zeroed body, writes
// little-endian fields at packet offsets taken from frame_layout, and wraps the body with
// devicePacket under its packet code. The put helpers turn a packet offset into a body index by
// subtracting kDeviceHeadSize, so every offset a builder passes counts from the start of the
// packet, not the body. The depth builders and the amplitude builder size the body once, up front.
// The full and solid ROI builders grow it block by block and take each block's offsets from the
// body's size at that moment. The struct defaults give each header and ROI field a distinct
// nonzero value, so a test can tell the fields apart after decoding.
struct DepthHeader {
    uint16_t averageDistance = 1500;
    uint16_t validAverAmplitude = 700;
    uint16_t allAverAmplitude = 600;
    uint32_t frameValue1 = 0x11223344;
    uint32_t frameValue2 = 0x55667788;
    uint16_t maxDistance = 2500;
    uint16_t minDistance = 500;
};

// Body bytes (the packet from offset 8 on) of a given size, zeroed.
inline std::vector<uint8_t> bodyOf(size_t packetSizeWithoutEnvelopeTail) {
    // The argument is the packet offset where the body ends, so passing an offset just past the
    // last field gives a body that ends exactly at that field.
    return std::vector<uint8_t>(packetSizeWithoutEnvelopeTail - kDeviceHeadSize, 0);
}
// Writes at a packet offset into a body vector.
inline void put16(std::vector<uint8_t>& body, size_t packetOffset, uint16_t v) {
    // The body is not grown here, so the caller must size it to cover the field first. The value
    // is written low byte first, like the camera sends it.
    writeLe16(body.data() + packetOffset - kDeviceHeadSize, v);
}
inline void put32(std::vector<uint8_t>& body, size_t packetOffset, uint32_t v) {
    writeLe32(body.data() + packetOffset - kDeviceHeadSize, v);
}
inline void put8(std::vector<uint8_t>& body, size_t packetOffset, uint8_t v) {
    body[packetOffset - kDeviceHeadSize] = v;
}

// The simple depth, full depth and solid ROI packets share these header offsets, so each of those
// builders writes its header through this one function.
inline void putDepthHeader(std::vector<uint8_t>& body, const DepthHeader& h) {
    put16(body, fl::depth::AverageDistance, h.averageDistance);
    put16(body, fl::depth::ValidAverAmplitude, h.validAverAmplitude);
    put16(body, fl::depth::AllAverAmplitude, h.allAverAmplitude);
    put32(body, fl::depth::FrameValue1, h.frameValue1);
    put32(body, fl::depth::FrameValue2, h.frameValue2);
    put16(body, fl::depth::MaxDistance, h.maxDistance);
    put16(body, fl::depth::MinDistance, h.minDistance);
}

// A simple depth packet is the header alone, so the body ends at HeaderEnd.
inline std::vector<uint8_t> simpleDepthPacket(const DepthHeader& h = {}) {
    auto body = bodyOf(fl::depth::HeaderEnd);
    putDepthHeader(body, h);
    return devicePacket(packet_code::SimpleDepth, body);
}

inline std::vector<uint8_t> fullDepthPacket(const std::vector<uint16_t>& distances, const DepthHeader& h = {}) {
    // The body holds the header, then kPixels 16-bit distances starting at fl::depth::Pixels.
    auto body = bodyOf(fl::depth::Pixels + 2 * fl::kPixels);
    putDepthHeader(body, h);
    // A shorter list leaves the remaining pixels zero, and entries past kPixels are dropped.
    for (size_t i = 0; i < fl::kPixels && i < distances.size(); ++i) put16(body, fl::depth::Pixels + 2 * i, distances[i]);
    return devicePacket(packet_code::FullDepth, body);
}

inline std::vector<uint8_t> amplitudePacket(const std::vector<uint16_t>& amplitudes, uint16_t validAver = 321,
                                            uint16_t minAmp = 12, uint16_t maxAmp = 4000) {
    // The body ends two bytes after MaxAmplitude, the last field in the layout.
    auto body = bodyOf(fl::amplitude::MaxAmplitude + 2);
    for (size_t i = 0; i < fl::kPixels && i < amplitudes.size(); ++i)
        put16(body, fl::amplitude::Pixels + 2 * i, amplitudes[i]);
    put16(body, fl::amplitude::ValidAverAmplitude, validAver);
    put16(body, fl::amplitude::MinAmplitude, minAmp);
    put16(body, fl::amplitude::MaxAmplitude, maxAmp);
    return devicePacket(packet_code::Amplitude, body);
}

struct FullRoiBlock {
    uint8_t id = 0;
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t allAver = 100, validAver = 110, average = 1200, maxDistance = 1300, minDistance = 1100;
    std::array<uint16_t, 5> further{{1, 2, 3, 4, 5}};
    uint8_t further8 = 9;
    std::vector<uint16_t> pixels;  // (right-left+1) x (bottom-top+1), filled with `average` if empty
};

inline std::vector<uint8_t> fullRoiPacket(uint8_t group, const std::vector<FullRoiBlock>& blocks,
                                          int countOverride = -1) {
    std::vector<uint8_t> body = bodyOf(fl::roi::Blocks);
    // countOverride lets the count field disagree with the blocks actually written. The value is
    // cast to uint8_t, so for example 300 is stored as 44.
    put8(body, fl::roi::Count, uint8_t(countOverride >= 0 ? countOverride : int(blocks.size())));
    put8(body, fl::roi::Group, group);
    for (const auto& b : blocks) {
        // The head is a packet offset (body size plus head size), because put8, put16 and put32
        // subtract kDeviceHeadSize again.
        const size_t head = body.size() + kDeviceHeadSize;
        body.resize(body.size() + fl::roi::BlockHead);
        put8(body, head + fl::roi::Id, b.id);
        put16(body, head + fl::roi::Left, b.left);
        put16(body, head + fl::roi::Top, b.top);
        put16(body, head + fl::roi::Right, b.right);
        put16(body, head + fl::roi::Bottom, b.bottom);
        put16(body, head + fl::roi::AllAverAmplitude, b.allAver);
        put16(body, head + fl::roi::ValidAverAmplitude, b.validAver);
        put16(body, head + fl::roi::AverageDistance, b.average);
        put16(body, head + fl::roi::MaxDistance, b.maxDistance);
        put16(body, head + fl::roi::MinDistance, b.minDistance);
        put16(body, head + fl::roi::Further1, b.further[0]);
        put8(body, head + fl::roi::Further8, b.further8);
        put16(body, head + fl::roi::Further2, b.further[1]);
        put16(body, head + fl::roi::Further3, b.further[2]);
        put16(body, head + fl::roi::Further4, b.further[3]);
        put16(body, head + fl::roi::Further5, b.further[4]);
        size_t count = 0;
        // For example, the rectangle 100,100 to 149,139 gives 50 × 40 = 2000 pixels. A rectangle
        // with right < left or bottom < top gives zero pixels.
        if (b.right >= b.left && b.bottom >= b.top) count = size_t(b.right - b.left + 1) * size_t(b.bottom - b.top + 1);
        // Given pixels are written as they are, whatever their number, so a test can make a block
        // disagree with its rectangle.
        std::vector<uint16_t> pixels = b.pixels.empty() ? std::vector<uint16_t>(count, b.average) : b.pixels;
        // The pixels start right after the block head, at the body's current end.
        const size_t at = body.size() + kDeviceHeadSize;
        body.resize(body.size() + 2 * pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) put16(body, at + 2 * i, pixels[i]);
    }
    return devicePacket(packet_code::FullRoi, body);
}

struct SimpleRoiEntry {
    uint8_t id = 0;
    std::array<uint16_t, 11> values{};  // packet order
};

inline std::vector<uint8_t> simpleRoiPacket(uint8_t group, const std::vector<SimpleRoiEntry>& entries,
                                            int countOverride = -1) {
    // Simple ROI entries have a fixed size, so the whole body is sized before any entry is
    // written.
    std::vector<uint8_t> body = bodyOf(fl::roi::Blocks + fl::roi::EntrySize * entries.size());
    put8(body, fl::roi::Count, uint8_t(countOverride >= 0 ? countOverride : int(entries.size())));
    put8(body, fl::roi::Group, group);
    for (size_t k = 0; k < entries.size(); ++k) {
        // Entry k starts EntrySize × k bytes after Blocks. Its id and values are offsets inside
        // the entry.
        const size_t e = fl::roi::Blocks + fl::roi::EntrySize * k;
        put8(body, e + fl::roi::Id, entries[k].id);
        for (size_t v = 0; v < 11; ++v) put16(body, e + fl::roi::EntryValues + 2 * v, entries[k].values[v]);
    }
    return devicePacket(packet_code::SimpleRoi, body);
}

struct SolidRoiBlock {
    uint8_t id = 0;
    std::array<uint16_t, 11> values{};
    // Each pixel is stored as a 4-byte index followed by a 2-byte distance (see below).
    std::vector<std::pair<uint32_t, uint16_t>> pixels;  // (index into the image, distance)
    int64_t countOverride = -1;                          // pixel count field, when not the real one
};

inline std::vector<uint8_t> solidRoiPacket(uint8_t group, const std::vector<SolidRoiBlock>& blocks,
                                           const DepthHeader& h = {}, uint32_t frameValue = 0xCAFE) {
    // A solid ROI packet carries a full depth header plus its own count, group and frame value
    // before the blocks.
    std::vector<uint8_t> body = bodyOf(fl::solid::Blocks);
    putDepthHeader(body, h);
    // There is no count override here, and more than 255 blocks would wrap the stored count.
    put8(body, fl::solid::Count, uint8_t(blocks.size()));
    put8(body, fl::solid::Group, group);
    put32(body, fl::solid::FrameValue, frameValue);
    for (const auto& b : blocks) {
        const size_t head = body.size() + kDeviceHeadSize;
        // Each block takes BlockHead bytes plus EntrySize bytes per pixel. The whole block is
        // reserved first so the writes below stay inside the body.
        body.resize(body.size() + fl::solid::BlockHead + fl::solid::EntrySize * b.pixels.size());
        put8(body, head + fl::solid::Id, b.id);
        for (size_t v = 0; v < 11; ++v) put16(body, head + fl::solid::Values + 2 * v, b.values[v]);
        // When countOverride is set, the stored pixel count can differ from the number of pixel
        // entries that follow.
        put32(body, head + fl::solid::PixelCount,
              b.countOverride >= 0 ? uint32_t(b.countOverride) : uint32_t(b.pixels.size()));
        for (size_t i = 0; i < b.pixels.size(); ++i) {
            // Pixel i starts EntrySize × i bytes after the block head. It holds the index, then
            // the distance at +4.
            const size_t e = head + fl::solid::BlockHead + fl::solid::EntrySize * i;
            put32(body, e, b.pixels[i].first);
            put16(body, e + 4, b.pixels[i].second);
        }
    }
    return devicePacket(packet_code::SolidRoi, body);
}

inline std::vector<uint8_t> heartbeatReplyPacket() { return devicePacket(packet_code::Heartbeat, {0x01, 0x04}); }

// A full image of one distance.
inline std::vector<uint16_t> flatImage(uint16_t d) { return std::vector<uint16_t>(fl::kPixels, d); }

}  // namespace kor3d::test
