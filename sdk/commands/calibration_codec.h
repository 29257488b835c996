// Calibration and compensation commands: temperature, optical and nonlinear compensation,
// distance offset, lens correction and the eight camera parameters, start phase, the
// miscellaneous parameter block and the laser driver (ISL58307).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/wire_codec.h"

namespace kor3d::cmd::calib {

// --- Commands -------------------------------------------------------------------------------------
// Temperature compensation: written as [0x01, 0x00, 0x00, enable, 0x00]; the reply's D[2] is it.
//                                                                        enable   0x00
inline constexpr Command<Fields<uint8_t, uint8_t>> kTemperWrite{shortOp(0xA8, 0x01, 0x00, 0x00)};
inline constexpr Op kTemperRead = shortOp(0xA8, 0x02);
constexpr size_t kTemperReplyAt = 2;
inline constexpr Setting<Fields<uint8_t>> kOptical{shortOp(0xB3, 0x01), shortOp(0xB3, 0x03), 0};
inline constexpr Setting<Fields<int16_t>> kOffset{shortOp(0xB6, 0x01), shortOp(0xB6, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kNonlinear{shortOp(0xC1, 0x01), shortOp(0xC1, 0x02), 0};
inline constexpr Command<Fields<uint8_t>> kNonlinearTableRead{longOp(0xC1, 2000, 0x04)};
constexpr uint8_t kNonlinearTableArgument = 0x1E;
//                                                       enable   first phase (same order both ways)
inline constexpr Setting<Fields<uint8_t, uint16_t>> kStartPhase{shortOp(0xCA, 0x03), shortOp(0xCA, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kLens{shortOp(0xCB, 0x01), shortOp(0xCB, 0x02), 0};
inline constexpr Op kCameraParamsWrite = longOp(0xCB, 5000, 0x03);  // + 8 x i32 (value x 1,000,000)
inline constexpr Op kCameraParamsRead = longOp(0xCB, 1000, 0x04);   // reply: 8 x i32
inline constexpr Op kMiscWrite = longOp(0xB1, 1000, 0xA1, 0x01);    // + 42 bytes, table below
inline constexpr Op kMiscRead = longOp(0xB1, 100, 0xA1, 0x02);      // reply: read form below
inline constexpr Op kLaserWrite = shortOp(0xC6, 0xA1, 0x02);        // + 6 x (byte, u16)

// --- Value rules ----------------------------------------------------------------------------------
// Reads of the enable switches: on only when the byte at `at` is exactly 1.
std::optional<uint8_t> flagReply(View reply, size_t at);

// Camera parameters: cx, cy, fx, fy, K1, K2, P1, P2, travelling as value x 1,000,000.
constexpr size_t kCameraParamCount = 8;
constexpr double kCameraParamScale = 1000000.0;
using CameraParams = std::array<double, kCameraParamCount>;
// Nothing when a value does not fit the wire.
std::optional<Request> cameraParamsWrite(uint8_t addressByte, const CameraParams& params);
std::optional<CameraParams> cameraParamsReply(View reply);

// Miscellaneous block, write form: 17 values, each an integer of 1, 2 or 4 bytes (low bytes kept)
// or a value x 1000 in 4 bytes.
constexpr size_t kMiscWriteCount = 17;
using MiscValues = std::array<double, kMiscWriteCount>;
struct MiscField {
    uint8_t width;  // bytes on the wire
    bool milli;     // value x 1000 as a signed 32-bit integer
};
inline constexpr std::array<MiscField, kMiscWriteCount> kMiscWriteLayout{{
    {1, false},  // 0 modulation frequency            payload 3
    {4, true},   // 1 temperature coefficient F1      4..7
    {1, false},  // 2 temperature reference point     8
    {2, false},  // 3                                 9..10
    {1, false},  // 4                                 11
    {2, false},  // 5                                 12..13
    {2, false},  // 6                                 14..15
    {2, false},  // 7 minimum amplitude               16..17
    {4, false},  // 8                                 18..21
    {4, false},  // 9                                 22..25
    {1, false},  // 10                                26
    {4, true},   // 11                                27..30
    {4, true},   // 12 temperature coefficient F2     31..34
    {2, false},  // 13                                35..36
    {2, false},  // 14                                37..38
    {2, false},  // 15                                39..40
    {4, true},   // 16                                41..44
}};
constexpr size_t kMiscWritePayload = 45;
// Nothing when a value does not fit its field's integer conversion.
std::optional<Request> miscWrite(uint8_t addressByte, const MiscValues& values);

// Miscellaneous block, read form: 5 values from other positions of the reply.
constexpr size_t kMiscReadCount = 5;
enum class MiscReadKind : uint8_t { Milli32, Byte, U16 };
struct MiscReadField {
    uint8_t at;  // offset in the reply payload
    MiscReadKind kind;
};
inline constexpr std::array<MiscReadField, kMiscReadCount> kMiscReadLayout{{
    {2, MiscReadKind::Milli32},   // temperature coefficient F1
    {31, MiscReadKind::Milli32},  // temperature coefficient F2
    {1, MiscReadKind::Byte},      // temperature reference point
    {6, MiscReadKind::Byte},      // modulation frequency
    {16, MiscReadKind::U16},      // minimum amplitude
}};
using MiscReadValues = std::array<double, kMiscReadCount>;
std::optional<MiscReadValues> miscReply(View reply);

// Nonlinear difference table: 60 entries of two bytes, 0xFF in the first meaning negative.
constexpr size_t kNonlinearTableSize = 60;
using NonlinearTable = std::array<int64_t, kNonlinearTableSize>;
std::optional<NonlinearTable> nonlinearTableReply(View reply);

// Laser driver: A = min(13 x scale, 1300), B = min(7 x scale, 700); the sixth group's byte is 0.
Request laserWrite(uint8_t addressByte, uint8_t level, uint8_t scale);
constexpr size_t kLaserPayload = 21;

// --- Camera side ------------------------------------------------------------------------------------
std::vector<uint8_t> temperBody(uint8_t enable);
std::optional<std::array<int32_t, kCameraParamCount>> parseCameraParamsWrite(View request);
std::vector<uint8_t> cameraParamsBody(const std::array<int32_t, kCameraParamCount>& raw);
// The 17 fields of a write as the integers on the wire (x 1000 fields as their signed value).
std::optional<std::array<int64_t, kMiscWriteCount>> parseMiscWrite(View request);
// The read form built from the 17 stored fields.
std::vector<uint8_t> miscReadBody(const std::array<int64_t, kMiscWriteCount>& fields);
// Entries outside -256..255 cannot be sent; they are clamped.
std::vector<uint8_t> nonlinearTableBody(const NonlinearTable& table);

}  // namespace kor3d::cmd::calib
