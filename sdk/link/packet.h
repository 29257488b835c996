// Packet envelopes of the camera link and their CRC.
//
// Pure functions over byte buffers: the SDK and the simulator both frame and check packets here,
// so the wire format exists once.
//
// Command packet (host -> camera):  F5 0A N code payload[N-3] crc_lo crc_hi
//   N counts code, payload and CRC; CRC covers code and payload.
// Device packet (camera -> host):   F5 5F L(u32 LE) reserved code body[L-6] crc_lo crc_hi 5F F5
//   L counts everything after the L field; CRC covers reserved, code and body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kor3d {

// Result codes shared with the public API (KOR3D_SDK.h spells them for C callers).
enum class Result : uint8_t {
    Ok = 1,
    Failed = 2,
    ConnectFailed = 4,
    ThreadFailed = 5,
    SocketError = 6,
    Timeout = 7,
    BadMarkers = 8,
    BadChecksum = 9,
};
constexpr uint8_t code(Result r) { return static_cast<uint8_t>(r); }

// CRC-16/CCITT-FALSE: poly 0x1021, init 0xFFFF, MSB first, no reflection, no final XOR.
uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);
// The plain one-table form, kept as the reference the fast form is tested against.
uint16_t crc16Bytewise(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);
// The standard 256-entry table of the polynomial.
const uint16_t* crc16Table();

constexpr uint8_t kHead0 = 0xF5;
constexpr uint8_t kCommandHead1 = 0x0A;
constexpr uint8_t kDeviceHead1 = 0x5F;
constexpr size_t kMaxCommandPayload = 252;      // N is one byte and counts 3 more
constexpr size_t kCommandOverhead = 6;
constexpr size_t kDeviceHeadSize = 8;           // F5 5F L(4) reserved code
constexpr size_t kDeviceOverhead = 12;          // head + CRC + tail

// Device packet codes the link layer itself looks at.
namespace packet_code {
constexpr uint8_t Amplitude = 0x10;
constexpr uint8_t SimpleRoi = 0x16;
constexpr uint8_t FullRoi = 0x17;
constexpr uint8_t FullDepth = 0x18;
constexpr uint8_t SimpleDepth = 0x19;
constexpr uint8_t SolidRoi = 0x21;
constexpr uint8_t RunMode = 0xA3;
constexpr uint8_t Announcement = 0xB9;
constexpr uint8_t Heartbeat = 0xBF;
}  // namespace packet_code

inline uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void writeLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void writeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Writes a command packet into out; returns its size (payload + 6), or 0 when the payload is
// longer than 252 bytes or out has less room than the packet needs.
size_t buildCommandPacket(uint8_t command, const uint8_t* payload, size_t payloadLen, uint8_t* out,
                          size_t outCap);
std::vector<uint8_t> commandPacket(uint8_t command, const std::vector<uint8_t>& payload);

// One command packet found at the start of a byte buffer (used by the simulator).
struct CommandView {
    uint8_t command = 0;
    const uint8_t* payload = nullptr;
    size_t payloadLen = 0;
};
enum class CommandParse { Ok, NeedMore, BadHead, BadChecksum };
// Looks at buf[0..n): Ok fills view and consumed; BadChecksum sets consumed to the packet size;
// BadHead means buf[0] does not start a packet (or N < 3) and the caller should skip a byte.
CommandParse parseCommandPacket(const uint8_t* buf, size_t n, CommandView& view, size_t& consumed);

// Device packet built in place: the caller has written the body at buf + 8; this fills the head,
// CRC and tail around it. buf must hold bodyLen + 12 bytes. Returns the packet size.
size_t sealDevicePacket(uint8_t* buf, uint8_t packetCode, size_t bodyLen, uint8_t reserved = 0);
std::vector<uint8_t> devicePacket(uint8_t packetCode, const std::vector<uint8_t>& body,
                                  uint8_t reserved = 0);

// Checks a whole device packet of size S: 1 sound, 2 no buffer, 8 markers wrong, 9 CRC wrong.
// A buffer shorter than the 12-byte envelope is refused with 8.
Result checkDevicePacket(const uint8_t* packet, size_t size);

}  // namespace kor3d
