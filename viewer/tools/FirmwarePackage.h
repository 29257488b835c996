// Firmware package files: the 108-byte header, the body checksum, the check the upgrade window
// makes when a file is chosen, and how the body is cut into transfer frames. Plain C++ over
// byte buffers (no Qt), shared by the upgrade worker, the fuzz target and the tests.
//
// Header: byte 0 format, bytes 4..7 body size (u32 LE, announced to the camera), bytes
// 104..107 body checksum (u32 LE); the body follows from byte 108.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kor910 {

// Format byte of a package; the value is what the transfer announces to the camera.
enum FORMAT_ENUM : uint8_t {
    FORMAT_NONE = 0x00,  // no valid package chosen (also a package of format 0: "Unknown")
    FORMAT_FIRMWARE = 0xAA,
    FORMAT_DRIVER = 0xAB,
    FORMAT_RESERVED = 0xAC,  // the camera takes it, the viewer refuses it
    FORMAT_SCRIPT = 0xAD,
    FORMAT_DRIVER_2 = 0xAE,
};

// Codes the upgrade worker reports with its progress.
enum ERR_CODE_ENUM : uint8_t {
    ERR_CODE_SUCCESS = 1,
    ERR_CODE_FAILED = 2,
    ERR_CODE_FIRMWARE = 3,
    ERR_CODE_PROGRESS = 6,
};

namespace firmware {

constexpr size_t kHeaderSize = 108;
constexpr size_t kSizeOffset = 4;
constexpr size_t kChecksumOffset = 104;
constexpr size_t kFrameSize = 128;  // bytes per transfer frame; the last one may be shorter
constexpr uint32_t kCrcPolynomial = 0x09823B6E;

// The package's 32-bit body checksum: a table-driven CRC whose table is built from
// kCrcPolynomial (not the common CRC-32 table), start 0xFFFFFFFF, final complement.
uint32_t bodyChecksum(const uint8_t* data, size_t n);
const uint32_t* checksumTable();

// Which radio button of the upgrade window a package checks.
enum class Choice { None, Firmware, Driver, Script };

struct PackageInfo {
    enum class Verdict {
        Accepted,    // type and checksum fine (format 0 included: "Unknown", stored type 0)
        TooShort,    // fewer than 108 bytes
        WrongType,   // a format byte the viewer does not take
        SizeMismatch,  // header size differs from the body's length
        Damaged,     // body checksum differs from the header's
    };
    Verdict verdict = Verdict::TooShort;
    uint8_t formatByte = 0;
    FORMAT_ENUM storedType = FORMAT_NONE;  // what the transfer announces; 0 unless accepted
    std::string typeText = "Error";        // "Firmware", "Driver", "Script", "Unknown" or "Error"
    Choice choice = Choice::None;
    uint32_t announcedSize = 0;
    uint32_t headerChecksum = 0;
    uint32_t computedChecksum = 0;
    size_t bodyLength = 0;

    bool accepted() const { return verdict == Verdict::Accepted; }
    // A package that can be sent: accepted and of a type the camera is told about.
    bool transferable() const { return accepted() && storedType != FORMAT_NONE; }
};

// The check made on the whole file's bytes.
PackageInfo checkPackage(const uint8_t* file, size_t n);

// The user notice for a refused package ("错误的固件类型!" or "文件已损坏!"); empty when accepted.
std::string refusalNotice(const PackageInfo& info);

// One transfer frame: [offset, offset + length) of the body.
struct FrameSpan {
    size_t offset;
    size_t length;
};
// ceil(bodyLength / 128) frames of 128 bytes, the last one shorter; none for an empty body.
std::vector<FrameSpan> framesOf(size_t bodyLength);

// A package around body (tests, tools): header with format, size and checksum.
std::vector<uint8_t> makePackage(uint8_t format, const uint8_t* body, size_t n);

}  // namespace firmware
}  // namespace kor910
