// Writes the fuzzers' seed corpus into the directory given: stream/<kind>, reply/<command>,
// announcement/<case> and firmware_package/<case>.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FirmwarePackage.h"
#include "sdk/link/frames_packets.h"

using namespace kor3d;
using namespace kor3d::test;

namespace {

// Returns true only if every byte was written and the file closed without error.
bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs whether or not the write succeeded, so the handle is released even after a short
    // write.
    return std::fclose(f) == 0 && ok;
}

// Builds an input in the reply fuzzer's layout: the command byte, a buffer selector (1 for the
// long buffer, read there as data[1] & 1), then a device packet. Its code equals the command, so
// the fuzzer's check can accept the packet.
std::vector<uint8_t> reply(uint8_t command, bool longBuffer, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> input = {command, uint8_t(longBuffer ? 1 : 0)};
    const auto packet = devicePacket(command, payload);
    input.insert(input.end(), packet.begin(), packet.end());
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage, as distinct from 1 for a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // mkdir results are ignored, so an existing directory is not an error; a directory that cannot
    // be made shows up later as a failed write.
    for (const std::string& d : {dir, dir + "/stream", dir + "/reply", dir + "/announcement", dir + "/firmware_package"})
        ::mkdir(d.c_str(), 0755);

    std::vector<uint16_t> depth(fl::kPixels);
    // Every 97th pixel is 0; the others are 900 plus column plus row for a 640-wide image. For
    // example, i = 641 gives 900 + 1 + 1 = 902, and i = 0 gives 0.
    for (size_t i = 0; i < depth.size(); ++i) depth[i] = uint16_t(i % 97 == 0 ? 0 : 900 + (i % 640) + (i / 640));
    FullRoiBlock roi;
    roi.id = 2;
    // The bounds are inclusive here: columns 10..17 and rows 20..25 give 8 × 6 = 48 pixels, which
    // matches the 48 values assigned below.
    roi.left = 10, roi.top = 20, roi.right = 17, roi.bottom = 25;
    roi.pixels.assign(48, 1500);
    // A single pixel that stands out from the even 1500 background.
    roi.pixels[20] = 3000;
    SolidRoiBlock solid;
    solid.id = 1;
    solid.pixels = {{100, 1000}, {101, 1010}, {740, 0}, {307200, 5}};
    SimpleRoiEntry simple;
    simple.id = 3;
    simple.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

    // && stops at the first failed write, so later files are skipped and the program exits with 1.
    bool ok = write(dir + "/stream/simple_depth", simpleDepthPacket()) &&
              write(dir + "/stream/full_depth", fullDepthPacket(depth)) &&
              write(dir + "/stream/amplitude", amplitudePacket(depth)) &&
              write(dir + "/stream/full_roi", fullRoiPacket(0, {roi})) &&
              write(dir + "/stream/simple_roi", simpleRoiPacket(1, {simple})) &&
              write(dir + "/stream/solid_roi", solidRoiPacket(0, {solid})) &&
              write(dir + "/stream/heartbeat_reply", heartbeatReplyPacket());
    // Replies: address query, camera parameters (eight 32-bit values), a heartbeat reply.
    std::vector<uint8_t> params(32);
    // i * 13 wraps modulo 256 in the uint8_t cast.
    for (size_t i = 0; i < params.size(); ++i) params[i] = uint8_t(i * 13);
    ok = ok && write(dir + "/reply/address", reply(0xBA, false, {0x01})) &&
         write(dir + "/reply/camera_parameters", reply(0xCB, true, params)) &&
         write(dir + "/reply/heartbeat", reply(0xBF, false, {0x01, 0x04})) &&
         write(dir + "/reply/empty", reply(0xA0, false, {}));
    // Announcements (one datagram each: length byte, then the packet), alone and twice in a row.
    const std::vector<uint8_t> body = {'K', 'O', 'R', '3', 'D', '9', '1', '0', 192, 168, 30, 202, 255, 255,
                                       255, 0,   192, 168, 30,  1,   0x39, 0x30};
    std::vector<uint8_t> one = devicePacket(0xB9, body);
    // one.size() is read before the insert, so the length byte counts only the packet, matching
    // the announcement fuzzer's datagram framing.
    one.insert(one.begin(), uint8_t(one.size()));
    std::vector<uint8_t> two = one;
    // Two datagrams back to back, so the second arrives in a ring that already holds the first.
    two.insert(two.end(), one.begin(), one.end());
    ok = ok && write(dir + "/announcement/one", one) && write(dir + "/announcement/two", two);
    // Packages: empty body, "abc" as a driver, 300 bytes of firmware.
    std::vector<uint8_t> fw(300);
    // i * 7 wraps modulo 256, giving a non-constant body.
    for (size_t i = 0; i < fw.size(); ++i) fw[i] = uint8_t(i * 7);
    const uint8_t abc[] = {'a', 'b', 'c'};
    // The empty package tests the zero-length edge of the package check and of its frame split.
    ok = ok && write(dir + "/firmware_package/empty", kor910::firmware::makePackage(0xAA, nullptr, 0)) &&
         write(dir + "/firmware_package/abc", kor910::firmware::makePackage(0xAB, abc, 3)) &&
         write(dir + "/firmware_package/firmware", kor910::firmware::makePackage(0xAA, fw.data(), fw.size()));
    // 0 only if every file was written.
    return ok ? 0 : 1;
}
