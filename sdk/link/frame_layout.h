// Byte layouts of the measurement frames the camera streams (device packets, see packet.h).
//
// Offsets are counted from the start of the packet, all fields little-endian. Shared by the
// SDK's frame decoding and the simulator's frame building, so the layouts exist once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor3d::frame_layout {

constexpr size_t kWidth = 640;
constexpr size_t kHeight = 480;
constexpr size_t kPixels = kWidth * kHeight;  // 307,200

// Depth header: simple depth (0x19), full depth (0x18) and solid ROI (0x21).
namespace depth {
constexpr size_t AverageDistance = 10;
constexpr size_t ValidAverAmplitude = 12;
constexpr size_t AllAverAmplitude = 14;
constexpr size_t FrameValue1 = 16;  // u32, not interpreted by the decoder
constexpr size_t FrameValue2 = 20;  // u32, not interpreted by the decoder
constexpr size_t MaxDistance = 24;
constexpr size_t MinDistance = 26;
constexpr size_t HeaderEnd = 28;
constexpr size_t SimplePacketSize = HeaderEnd + 4;    // header, CRC, tail: 32
constexpr size_t Pixels = 48;                         // full depth: 307,200 u16 distances
constexpr size_t FullPacketSize = Pixels + 2 * kPixels + 4;  // 614,452
}  // namespace depth

// Amplitude frame (0x10).
namespace amplitude {
constexpr size_t Pixels = 10;                          // 307,200 u16 amplitudes
constexpr size_t ValidAverAmplitude = Pixels + 2 * kPixels;  // 614,410
constexpr size_t MinAmplitude = ValidAverAmplitude + 2;
constexpr size_t MaxAmplitude = ValidAverAmplitude + 4;
constexpr size_t PacketSize = MaxAmplitude + 2 + 4;    // 614,420
}  // namespace amplitude

// Full ROI (0x17) and simple ROI (0x16) frames.
namespace roi {
constexpr size_t Count = 8;
constexpr size_t Group = 9;
constexpr size_t Blocks = 32;      // first block (full) or entry (simple)
constexpr size_t BlockHead = 32;   // full ROI: block head, then the rectangle's u16 distances
constexpr size_t EntrySize = 32;   // simple ROI: one fixed-size entry per ROI
// Within a full ROI block head.
constexpr size_t Id = 0;
constexpr size_t Left = 2, Top = 4, Right = 6, Bottom = 8;
constexpr size_t AllAverAmplitude = 10;
constexpr size_t ValidAverAmplitude = 12;
constexpr size_t AverageDistance = 14;
constexpr size_t MaxDistance = 16;
constexpr size_t MinDistance = 18;
constexpr size_t Further1 = 20;
constexpr size_t Further8 = 22;    // the 8-bit further value
constexpr size_t Further2 = 24, Further3 = 26, Further4 = 28, Further5 = 30;
// Within a simple ROI entry: id at 0, then eleven u16 values from offset 2.
constexpr size_t EntryValues = 2;
constexpr size_t EntryValueCount = 11;
}  // namespace roi

// Solid-ROI frame (0x21): the depth header, then the solid-ROI list and blocks.
namespace solid {
constexpr size_t Count = 40;
constexpr size_t Group = 41;
constexpr size_t FrameValue = 42;  // u32, not interpreted by the decoder
constexpr size_t Blocks = 48;
// Within a block.
constexpr size_t Id = 0;
constexpr size_t Values = 10;      // eleven u16 values
constexpr size_t ValueCount = 11;
constexpr size_t PixelCount = 32;  // u32
constexpr size_t BlockHead = 40;   // then PixelCount entries of EntrySize bytes
constexpr size_t EntrySize = 6;    // u32 pixel index into the full image, u16 distance
}  // namespace solid

}  // namespace kor3d::frame_layout
