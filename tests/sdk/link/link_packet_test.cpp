// Packet envelopes and CRC: the bytes on the wire.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "link/packet.h"

using namespace kor3d;
using Bytes = std::vector<uint8_t>;

// The value over "123456789" and three table entries pin down the CRC variant; table[1] equals the
// polynomial 0x1021, as in any MSB-first table, and empty input returns the seed unchanged.
TEST(Crc16, CheckValueAndTable) {
    const std::string check = "123456789";
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
    EXPECT_EQ(crc16(nullptr, 0), 0xFFFF);  // init value, no final XOR
    EXPECT_EQ(crc16Table()[0], 0x0000);
    EXPECT_EQ(crc16Table()[1], 0x1021);
    EXPECT_EQ(crc16Table()[255], 0x1EF0);
}

TEST(Crc16, FastFormEqualsTheByteTableForEveryLengthAndSeed) {
    std::mt19937 rng(7);
    // Three spare bytes let every length start at offsets 0, 1 and 3 without reading past the
    // buffer; offsets 1 and 3 make the data unaligned.
    Bytes data(4096 + 3);
    for (auto& b : data) b = uint8_t(rng());
    // Short runs take the sliced loop, long ones the folded one (64 bytes per step, then a tail).
    for (size_t n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 256, 257, 319, 320, 321, 1000, 4095, 4096})
        for (uint16_t seed : {0xFFFF, 0x0000, 0x1234})
            for (size_t at : {0, 1, 3})
                EXPECT_EQ(crc16(data.data() + at, n, seed), crc16Bytewise(data.data() + at, n, seed))
                    << "n=" << n << " at=" << at;
}

// Layout checked below: head F5 0A, N, code, payload, then a CRC over the code and payload. N
// counts the code, the payload and the two CRC bytes, so the heartbeat's two payload bytes give N
// = 5 and 8 bytes in all.
TEST(CommandPacket, EnvelopeLayouts) {
    struct Case {
        const char* what;
        uint8_t code;
        Bytes payload;
    };
    const Case cases[] = {
        {"empty payload: six bytes, CRC over the code alone", 0xA0, {}},
        {"heartbeat: eight bytes, N = 5", 0xBF, {0x00, 0x04}},
        {"run mode continuous", 0xA3, {0x01, 0x01, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes p = commandPacket(c.code, c.payload);
        ASSERT_EQ(p.size(), c.payload.size() + 6);
        EXPECT_EQ(p[0], 0xF5);
        EXPECT_EQ(p[1], 0x0A);
        EXPECT_EQ(p[2], c.payload.size() + 3);
        EXPECT_EQ(p[3], c.code);
        EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), p.begin() + 4));
        const uint16_t crc = crc16(p.data() + 3, c.payload.size() + 1);
        EXPECT_EQ(p[p.size() - 2], crc & 0xFF) << "CRC low byte first";
        EXPECT_EQ(p[p.size() - 1], crc >> 8);
    }
    EXPECT_EQ(commandPacket(0xBF, {0x00, 0x04}).size(), 8u);
    EXPECT_EQ(commandPacket(0xA0, {}).size(), 6u);
}

// N is one byte, so 252 is the longest payload: 252 + 3 = 255, giving a 258-byte packet, while 253
// would need N = 256. Building returns 0 both when the payload is too long and when the buffer is
// one byte short.
TEST(CommandPacket, PayloadLimitIs252Bytes) {
    uint8_t out[300];
    const Bytes max(252, 0x55), over(253, 0x55);
    EXPECT_EQ(buildCommandPacket(0xC1, max.data(), max.size(), out, sizeof out), 258u);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(buildCommandPacket(0xC1, over.data(), over.size(), out, sizeof out), 0u);
    EXPECT_EQ(buildCommandPacket(0xC1, max.data(), max.size(), out, 257), 0u) << "too little room";
}

TEST(CommandPacket, ParseRoundTripAndRefusals) {
    const Bytes p = commandPacket(0xA4, {0x01, 0x01, 0x10, 0x27, 0, 0});
    CommandView view;
    size_t used = 0;
    // used reports how many input bytes the packet took, here the whole buffer.
    ASSERT_EQ(parseCommandPacket(p.data(), p.size(), view, used), CommandParse::Ok);
    EXPECT_EQ(used, p.size());
    EXPECT_EQ(view.command, 0xA4);
    EXPECT_EQ(Bytes(view.payload, view.payload + view.payloadLen), (Bytes{0x01, 0x01, 0x10, 0x27, 0, 0}));

    // One byte short of the length N announces: the parser asks for more input rather than
    // failing.
    EXPECT_EQ(parseCommandPacket(p.data(), p.size() - 1, view, used), CommandParse::NeedMore);
    Bytes bad = p;
    // Flipping a bit of the CRC's high byte leaves the envelope intact, so only the checksum can
    // fail.
    bad.back() ^= 1;
    EXPECT_EQ(parseCommandPacket(bad.data(), bad.size(), view, used), CommandParse::BadChecksum);
    EXPECT_EQ(used, p.size()) << "a bad packet is consumed whole";
    // A head that is not at the first byte is refused as BadHead.
    const Bytes notHead = {0x00, 0xF5, 0x0A};
    EXPECT_EQ(parseCommandPacket(notHead.data(), notHead.size(), view, used), CommandParse::BadHead);
    // N = 2 is below the minimum of 3 (code plus CRC), so the packet is refused even though its
    // head marker is right.
    const Bytes shortN = {0xF5, 0x0A, 0x02, 0xA0, 0, 0};
    EXPECT_EQ(parseCommandPacket(shortN.data(), shortN.size(), view, used), CommandParse::BadHead);
}

// Device packets have a 2-byte head and a 4-byte little-endian L, then a reserved byte, the code,
// the payload, the CRC and a 2-byte tail. An empty payload gives L = 6 and 12 bytes, so the six
// payload bytes here give L = 12 and 18 bytes.
TEST(DevicePacket, CheckResults) {
    const Bytes sound = devicePacket(0xA0, {22, 2, 8, 1, 0, 5});
    ASSERT_EQ(sound.size(), 18u);
    EXPECT_EQ(readLe32(sound.data() + 2), 12u) << "L counts everything after the length field";

    struct Case {
        const char* what;
        Bytes packet;
        Result expected;
    };
    // Only the two tail bytes change, so the CRC still matches and the packet can fail only on its
    // markers.
    Bytes tailSwapped(sound.begin(), sound.end() - 2);
    tailSwapped.push_back(0xF5);
    tailSwapped.push_back(0x5F);
    Bytes reservedChanged = sound;
    // Byte 6 is the reserved byte; the case checks that the CRC covers it.
    reservedChanged[6] ^= 0x01;
    Bytes bodyChanged = sound;
    bodyChanged[9] ^= 0x80;
    Bytes badHead = sound;
    // The second head byte is replaced with the second head byte of a command packet.
    badHead[1] = 0x0A;
    const Case cases[] = {
        {"sound", sound, Result::Ok},
        {"no payload (L = 6)", devicePacket(0xBF, {}), Result::Ok},
        {"tail F5 5F with a right CRC", tailSwapped, Result::BadMarkers},
        {"reserved byte is covered by the CRC", reservedChanged, Result::BadChecksum},
        {"body byte changed", bodyChanged, Result::BadChecksum},
        {"head wrong", badHead, Result::BadMarkers},
        {"shorter than the envelope", Bytes{0xF5, 0x5F, 0x5F, 0xF5}, Result::BadMarkers},
    };
    for (const auto& c : cases) EXPECT_EQ(checkDevicePacket(c.packet.data(), c.packet.size()), c.expected) << c.what;
    // A null pointer with a nonzero length is reported as Failed, apart from the marker and
    // checksum results.
    EXPECT_EQ(checkDevicePacket(nullptr, 18), Result::Failed);

    const Bytes empty = devicePacket(0xBF, {});
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_EQ(empty[7], 0xBF);
    EXPECT_EQ(readLe16(empty.data() + 8), crc16(empty.data() + 6, 2)) << "CRC right after the code";
}
