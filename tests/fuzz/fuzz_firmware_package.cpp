// Fuzzes the firmware upgrade's check of a package file: the input is the whole file. What is
// accepted must be what the transfer can send: the announced size is the body's, its checksum
// matches, and the frames cover the body exactly, none longer than 128 bytes.
#include <cstddef>
#include <cstdint>

#include "FirmwarePackage.h"

using namespace kor910;
using namespace kor910::firmware;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PackageInfo info = checkPackage(data, size);
    if (!info.accepted()) {
        if (info.storedType != FORMAT_NONE || refusalNotice(info).empty()) __builtin_trap();
        return 0;
    }
    if (info.announcedSize != size - kHeaderSize || info.bodyLength != info.announcedSize) __builtin_trap();
    if (bodyChecksum(data + kHeaderSize, info.bodyLength) != info.headerChecksum) __builtin_trap();
    size_t covered = 0;
    for (const FrameSpan& f : framesOf(info.bodyLength)) {
        if (f.offset != covered || f.length == 0 || f.length > kFrameSize) __builtin_trap();
        covered += f.length;
    }
    if (covered != info.bodyLength) __builtin_trap();
    // The same body wrapped again is the same file.
    const std::vector<uint8_t> again = makePackage(data[0], data + kHeaderSize, info.bodyLength);
    if (checkPackage(again.data(), again.size()).verdict != info.verdict) __builtin_trap();
    return 0;
}
