// Firmware transfer: announce, frames, overwrite; all on the system command 0xA1 with the
// firmware marker 0xC3 0x3C after the address byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "commands/wire_codec.h"

namespace kor3d::cmd::fw {

constexpr uint8_t kCode = 0xA1;
constexpr uint8_t kMarker0 = 0xC3;
constexpr uint8_t kMarker1 = 0x3C;
constexpr uint16_t kTimeoutMs = 5000;

//                                                        format   size of the body
inline constexpr Command<Fields<uint8_t, uint32_t>> kAnnounce{longOp(kCode, kTimeoutMs, kMarker0, kMarker1, 0x1A, 0x05)};
inline constexpr Op kFrame = longOp(kCode, kTimeoutMs, kMarker0, kMarker1, 0x2B);  // + length, data
inline constexpr Op kOverwrite = longOp(kCode, kTimeoutMs, kMarker0, kMarker1, 0xFE, 0x00);

// The frame's length byte and the packet's own length byte both bound a frame's data.
constexpr size_t kMaxFrameData = kMaxCommandPayload - kFrame.paramsAt() - 1;
static_assert(kMaxFrameData == 247, "a firmware frame carries at most 247 bytes");

// Nothing when n exceeds kMaxFrameData (no encoding exists for it).
std::optional<Request> frameWrite(uint8_t addressByte, const uint8_t* data, size_t n);

// Camera side: the data of a frame request; nothing when its length byte and size disagree.
std::optional<View> parseFrame(View request);

}  // namespace kor3d::cmd::fw
