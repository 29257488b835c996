#include "link/packet.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOR3D_CRC_CLMUL 1
#endif

namespace kor3d {
namespace {

// tables[k][b]: CRC (init 0) of byte b followed by k zero bytes. tables[0] is the standard table.
// Eight of them let the fast path fold eight bytes per step with the same result as the
// byte-at-a-time loop, which matters for 614 KB frames at hundreds of frames per second.
struct CrcTables {
    std::array<std::array<uint16_t, 256>, 8> t{};
    CrcTables() {
        for (unsigned b = 0; b < 256; ++b) {
            uint16_t crc = uint16_t(b << 8);
            for (int i = 0; i < 8; ++i) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            t[0][b] = crc;
        }
        for (size_t k = 1; k < t.size(); ++k)
            for (unsigned b = 0; b < 256; ++b)
                t[k][b] = uint16_t(t[0][t[k - 1][b] >> 8] ^ (t[k - 1][b] << 8));
    }
};

const CrcTables& tables() {
    static const CrcTables instance;
    return instance;
}

}  // namespace

const uint16_t* crc16Table() { return tables().t[0].data(); }

uint16_t crc16Bytewise(const uint8_t* data, size_t n, uint16_t crc) {
    const auto& t = tables().t[0];
    for (size_t i = 0; i < n; ++i) crc = uint16_t(t[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

namespace {

// Slicing by eight: eight table look-ups fold eight bytes per step.
uint16_t crc16Sliced(const uint8_t* data, size_t n, uint16_t crc) {
    const auto& t = tables().t;
    while (n >= 8) {
        const uint8_t b0 = uint8_t(data[0] ^ (crc >> 8));
        const uint8_t b1 = uint8_t(data[1] ^ (crc & 0xFF));
        crc = uint16_t(t[7][b0] ^ t[6][b1] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^
                       t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
        data += 8;
        n -= 8;
    }
    return crc16Bytewise(data, n, crc);
}

#if KOR3D_CRC_CLMUL
// Carry-less multiplication folds a long run 64 bytes per step, four 16-byte lanes at a time.
// The run is read as one polynomial, first byte's top bit highest (hence the byte reversal); the
// running CRC enters by XOR into its first two bytes. Folding keeps a 128-bit remainder that is
// congruent to everything folded so far modulo the polynomial, so the CRC of the run equals the
// CRC (from 0) of that remainder's 16 bytes, which the table loop finishes.

// x^n mod P for P = x^16 + x^12 + x^5 + 1.
constexpr uint64_t xPowModP(unsigned n) {
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x11021;
    }
    return r;
}

// For a lane X = H x^64 + L: X x^d is congruent to H (x^(d+64) mod P) + L (x^d mod P).
__attribute__((target("pclmul,ssse3"))) inline __m128i foldBy(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// 16 bytes as a lane: the first byte in the top bits.
__attribute__((target("pclmul,ssse3"))) inline __m128i loadLane(const uint8_t* p, __m128i reverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

__attribute__((target("pclmul,ssse3"))) uint16_t crc16Folded(const uint8_t* data, size_t n, uint16_t crc) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    static constexpr uint64_t k[8] = {xPowModP(128), xPowModP(192), xPowModP(256), xPowModP(320),
                                      xPowModP(384), xPowModP(448), xPowModP(512), xPowModP(576)};
    const __m128i k128 = _mm_set_epi64x(int64_t(k[1]), int64_t(k[0]));
    const __m128i k256 = _mm_set_epi64x(int64_t(k[3]), int64_t(k[2]));
    const __m128i k384 = _mm_set_epi64x(int64_t(k[5]), int64_t(k[4]));
    const __m128i k512 = _mm_set_epi64x(int64_t(k[7]), int64_t(k[6]));
    __m128i x0 = _mm_xor_si128(loadLane(data, reverse), _mm_set_epi64x(int64_t(uint64_t(crc) << 48), 0));
    __m128i x1 = loadLane(data + 16, reverse), x2 = loadLane(data + 32, reverse), x3 = loadLane(data + 48, reverse);
    size_t done = 64;
    for (; done + 64 <= n; done += 64) {
        x0 = _mm_xor_si128(foldBy(x0, k512), loadLane(data + done, reverse));
        x1 = _mm_xor_si128(foldBy(x1, k512), loadLane(data + done + 16, reverse));
        x2 = _mm_xor_si128(foldBy(x2, k512), loadLane(data + done + 32, reverse));
        x3 = _mm_xor_si128(foldBy(x3, k512), loadLane(data + done + 48, reverse));
    }
    const __m128i x = _mm_xor_si128(_mm_xor_si128(foldBy(x0, k384), foldBy(x1, k256)),
                                    _mm_xor_si128(foldBy(x2, k128), x3));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(x, reverse));
    return crc16Sliced(data + done, n - done, crc16Bytewise(rest, sizeof rest, 0));
}

bool haveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc) {
#if KOR3D_CRC_CLMUL
    if (n >= 256 && haveClmul()) return crc16Folded(data, n, crc);
#endif
    return crc16Sliced(data, n, crc);
}

size_t buildCommandPacket(uint8_t command, const uint8_t* payload, size_t payloadLen, uint8_t* out,
                          size_t outCap) {
    if (payloadLen > kMaxCommandPayload || out == nullptr || outCap < payloadLen + kCommandOverhead)
        return 0;
    if (payloadLen > 0 && payload == nullptr) return 0;
    out[0] = kHead0;
    out[1] = kCommandHead1;
    out[2] = uint8_t(payloadLen + 3);
    out[3] = command;
    if (payloadLen > 0) std::memcpy(out + 4, payload, payloadLen);
    writeLe16(out + 4 + payloadLen, crc16(out + 3, payloadLen + 1));
    return payloadLen + kCommandOverhead;
}

std::vector<uint8_t> commandPacket(uint8_t command, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(payload.size() + kCommandOverhead);
    out.resize(buildCommandPacket(command, payload.data(), payload.size(), out.data(), out.size()));
    return out;
}

CommandParse parseCommandPacket(const uint8_t* buf, size_t n, CommandView& view, size_t& consumed) {
    consumed = 0;
    if (n < 1) return CommandParse::NeedMore;
    if (buf[0] != kHead0) return CommandParse::BadHead;
    if (n < 2) return CommandParse::NeedMore;
    if (buf[1] != kCommandHead1) return CommandParse::BadHead;
    if (n < 3) return CommandParse::NeedMore;
    const size_t N = buf[2];
    if (N < 3) return CommandParse::BadHead;
    const size_t total = N + 3;
    if (n < total) return CommandParse::NeedMore;
    consumed = total;
    const size_t payloadLen = N - 3;
    if (crc16(buf + 3, payloadLen + 1) != readLe16(buf + 4 + payloadLen)) return CommandParse::BadChecksum;
    view.command = buf[3];
    view.payload = buf + 4;
    view.payloadLen = payloadLen;
    return CommandParse::Ok;
}

size_t sealDevicePacket(uint8_t* buf, uint8_t packetCode, size_t bodyLen, uint8_t reserved) {
    const uint32_t L = uint32_t(bodyLen + 6);
    buf[0] = kHead0;
    buf[1] = kDeviceHead1;
    writeLe32(buf + 2, L);
    buf[6] = reserved;
    buf[7] = packetCode;
    writeLe16(buf + 8 + bodyLen, crc16(buf + 6, bodyLen + 2));
    buf[10 + bodyLen] = kDeviceHead1;
    buf[11 + bodyLen] = kHead0;
    return bodyLen + kDeviceOverhead;
}

std::vector<uint8_t> devicePacket(uint8_t packetCode, const std::vector<uint8_t>& body, uint8_t reserved) {
    std::vector<uint8_t> out(body.size() + kDeviceOverhead);
    if (!body.empty()) std::memcpy(out.data() + kDeviceHeadSize, body.data(), body.size());
    sealDevicePacket(out.data(), packetCode, body.size(), reserved);
    return out;
}

Result checkDevicePacket(const uint8_t* packet, size_t size) {
    if (packet == nullptr) return Result::Failed;
    if (size < kDeviceOverhead) return Result::BadMarkers;
    if (packet[0] != kHead0 || packet[1] != kDeviceHead1 || packet[size - 2] != kDeviceHead1 ||
        packet[size - 1] != kHead0)
        return Result::BadMarkers;
    if (crc16(packet + 6, size - 10) != readLe16(packet + size - 4)) return Result::BadChecksum;
    return Result::Ok;
}

}  // namespace kor3d
