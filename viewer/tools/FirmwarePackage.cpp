/*
 * Reads and checks firmware package files and builds them. checkPackage reads the header fields,
 * sorts the format byte and then compares the announced size and the checksum against the body,
 * stopping at the first failure. bodyChecksum uses a lookup table that is built once. framesOf and
 * makePackage serve the transfer and the tests.
 */
#include "FirmwarePackage.h"

#include <array>

namespace kor910::firmware {
namespace {

// Little-endian: bytes 10 27 00 00 give 0x2710, which is 10000.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// For each byte value, eight steps: XOR with kCrcPolynomial when the low bit is set, then shift
// right. The XOR comes before the shift.
std::array<uint32_t, 256> buildTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            if (c & 1u) c ^= kCrcPolynomial;
            c >>= 1;
        }
        table[i] = c;
    }
    return table;
}

}  // namespace

const uint32_t* checksumTable() {
    // Built on the first call; the initialisation of a function-local static is thread-safe in
    // C++11.
    static const std::array<uint32_t, 256> table = buildTable();
    return table.data();
}

uint32_t bodyChecksum(const uint8_t* data, size_t n) {
    const uint32_t* table = checksumTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    // An empty input gives 0, because 0xFFFFFFFF XOR 0xFFFFFFFF is 0.
    return c ^ 0xFFFFFFFFu;
}

PackageInfo checkPackage(const uint8_t* file, size_t n) {
    PackageInfo info;
    // Null or under 108 bytes: the default info is returned, with verdict TooShort.
    if (file == nullptr || n < kHeaderSize) return info;  // TooShort, "Error"

    info.formatByte = file[0];
    info.announcedSize = readU32(file + kSizeOffset);
    info.headerChecksum = readU32(file + kChecksumOffset);
    info.bodyLength = n - kHeaderSize;

    FORMAT_ENUM type = FORMAT_NONE;
    switch (info.formatByte) {
    case FORMAT_FIRMWARE:
        type = FORMAT_FIRMWARE;
        info.typeText = "Firmware";
        info.choice = Choice::Firmware;
        break;
    case FORMAT_DRIVER:
    case FORMAT_DRIVER_2:
        type = static_cast<FORMAT_ENUM>(info.formatByte);
        info.typeText = "Driver";
        info.choice = Choice::Driver;
        break;
    case FORMAT_SCRIPT:
        type = FORMAT_SCRIPT;
        info.typeText = "Script";
        info.choice = Choice::Script;
        break;
    // Format 0 goes on to the size and checksum checks, so it can be accepted, but with storedType
    // NONE it is never transferable.
    case FORMAT_NONE:
        info.typeText = "Unknown";
        break;
    // Any other byte, FORMAT_RESERVED included, is refused before the size and checksum are looked
    // at.
    default:
        info.verdict = PackageInfo::Verdict::WrongType;
        info.typeText = "Error";
        return info;
    }

    // The camera counts the bytes it receives against the announced size: a header that
    // announces another size than the body has can only end in a refused overwrite.
    if (info.announcedSize != info.bodyLength) {
        info.verdict = PackageInfo::Verdict::SizeMismatch;
        info.typeText = "Error";
        info.choice = Choice::None;
        return info;
    }
    info.computedChecksum = bodyChecksum(file + kHeaderSize, info.bodyLength);
    if (info.computedChecksum != info.headerChecksum) {
        info.verdict = PackageInfo::Verdict::Damaged;
        info.typeText = "Error";
        info.choice = Choice::None;
        return info;
    }
    info.verdict = PackageInfo::Verdict::Accepted;
    info.storedType = type;
    return info;
}

std::string refusalNotice(const PackageInfo& info) {
    switch (info.verdict) {
    case PackageInfo::Verdict::Accepted:
        return {};
    case PackageInfo::Verdict::TooShort:
    case PackageInfo::Verdict::WrongType:
        return "错误的固件类型!";
    case PackageInfo::Verdict::SizeMismatch:
    case PackageInfo::Verdict::Damaged:
        return "文件已损坏!";
    }
    return {};
}

std::vector<FrameSpan> framesOf(size_t bodyLength) {
    std::vector<FrameSpan> frames;
    frames.reserve((bodyLength + kFrameSize - 1) / kFrameSize);
    for (size_t offset = 0; offset < bodyLength; offset += kFrameSize) {
        const size_t left = bodyLength - offset;
        // For example, a 300-byte body gives the frames {0,128}, {128,128} and {256,44}.
        frames.push_back({offset, left < kFrameSize ? left : kFrameSize});
    }
    return frames;
}

std::vector<uint8_t> makePackage(uint8_t format, const uint8_t* body, size_t n) {
    std::vector<uint8_t> file(kHeaderSize, 0);
    file[0] = format;
    writeU32(file.data() + kSizeOffset, static_cast<uint32_t>(n));
    writeU32(file.data() + kChecksumOffset, bodyChecksum(body, n));
    // With n equal to 0, body is never read, since the checksum loop runs zero times and the
    // insert is skipped.
    if (n > 0) file.insert(file.end(), body, body + n);
    return file;
}

}  // namespace kor910::firmware
