// Fuzzes everything the stream thread does with bytes from the camera, except the threads:
// the input goes into a stream ring as received, and every packet found there is decoded and
// post-processed. The input is also sealed as one packet with a sound CRC (its code from byte 7,
// its body from byte 8 up to the last four bytes), so that mutated frames reach the decoders
// instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "link/byte_ring.h"
#include "link/frame_decode.h"
#include "link/frame_store.h"
#include "link/packet.h"
#include "link/postprocess.h"

using namespace kor3d;

namespace {

FrameStore& store() {
    static const std::unique_ptr<FrameStore> s = std::make_unique<FrameStore>();
    return *s;
}

// The processing settings also come from the input, so that every path of every kernel runs.
ProcessingSettings settingsFrom(const uint8_t* data, size_t size) {
    const uint8_t b = size > 0 ? data[size / 2] : 0;
    ProcessingSettings s;
    s.edgeFilterOn = (b & 1) != 0;
    s.edgeThreshold = (b & 2) != 0 ? 300 : uint32_t(b) << 4;
    s.pointCloudOn = (b & 4) != 0;
    s.mirrorMode = uint8_t((b >> 3) & 7);
    s.leaveInvalidOut = (b & 0x40) == 0;
    s.intrinsics = Intrinsics{319.5, 239.5, 500.0 + b, 510.0 - b};
    return s;
}

void decodeAndProcess(const uint8_t* packet, size_t size, const ProcessingSettings& s) {
    const DecodeResult r = decodePacket(packet, size, store());
    processFrame(r.kind, store(), s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ByteRing ring(size_t(1) << 23);
    const ProcessingSettings s = settingsFrom(data, size);

    ring.discardAll();
    ring.put(data, size);
    PacketAssembly assembly;
    // As the stream thread does, minus its waits: stop when the ring no longer gives anything
    // (an incomplete packet, or a head whose length has not arrived).
    for (;;) {
        const size_t before = ring.buffered();
        const TakeResult t = takePacket(ring, store().packet.data(), store().packet.size(), assembly, 0);
        if (t.status == TakeStatus::Packet) {
            decodeAndProcess(store().packet.data(), t.size, s);
            continue;
        }
        if (t.status == TakeStatus::Incomplete || ring.buffered() < 2 || ring.buffered() == before) break;
    }

    if (size >= kDeviceOverhead && size <= kPacketBufferSize) {
        static std::vector<uint8_t> sealed(kPacketBufferSize);
        const size_t bodyLen = size - kDeviceOverhead;
        std::memcpy(sealed.data() + kDeviceHeadSize, data + kDeviceHeadSize, bodyLen);
        sealDevicePacket(sealed.data(), data[7], bodyLen, data[6]);
        decodeAndProcess(sealed.data(), size, s);
    }
    return 0;
}
