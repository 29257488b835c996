// Network, digital I/O and profile commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "KOR3D_SDK.h"
#include "commands/wire_codec.h"

namespace kor3d::cmd {

namespace ethernet {
//                                                  address[4] mask[4] gateway[4] as 12 bytes, then port
inline constexpr Op kConfigWrite = shortOp(0xB9, 0x05);
inline constexpr Op kSave = longOp(0xB9, 2000, 0xFF);

Request configWrite(uint8_t addressByte, const uint8_t* address, const uint8_t* mask, const uint8_t* gateway,
                    uint16_t port);
// Camera side.
std::optional<KOR3D_EthernetConf> parseConfigWrite(View request);
}  // namespace ethernet

namespace io {
//                                                        port     function polarity
inline constexpr Command<Fields<uint8_t, uint8_t, uint8_t>> kInputWrite{sendOnlyOp(0xB8, 0x01)};
inline constexpr Command<Fields<uint8_t>> kInputRead{shortOp(0xB8, 0x02)};
inline constexpr Command<Fields<uint8_t, uint8_t, uint8_t>> kOutputWrite{shortOp(0xB0, 0x01)};
inline constexpr Command<Fields<uint8_t>> kOutputRead{shortOp(0xB0, 0x02)};
//                        function polarity
using PortReply = Fields<uint8_t, uint8_t>;

constexpr bool inputPortValid(uint8_t port) { return port >= 1 && port <= 3; }
constexpr bool outputPortValid(uint8_t port) { return port >= 10 && port <= 12; }
constexpr bool inputFunctionValid(uint8_t f) { return f < 3; }
constexpr bool outputFunctionValid(uint8_t f) { return f < 4; }
constexpr bool polarityValid(uint8_t p) { return p <= 1; }
}  // namespace io

namespace profile {
// The two bytes after the address byte select the profile.
inline constexpr Op kSaveUser = shortOp(0xA9, 0xFE, 0x3F);
inline constexpr Op kSaveFactory = shortOp(0xA9, 0xFA, 0x3A);
inline constexpr Op kClearUser = shortOp(0xAA, 0xFE, 0x3F);
inline constexpr Op kClearFactory = shortOp(0xAA, 0xFA, 0x3A);
inline constexpr Op kRestoreFactory = shortOp(0xAB, 0xF0, 0x1F);
constexpr int kRestorePauseMs = 200;  // after the restore and after resetting the smoothing filter
}  // namespace profile

}  // namespace kor3d::cmd
