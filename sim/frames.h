// The measurement frames the simulated camera streams, built from a scene step and the ROI
// configuration. Pure code over buffers: no socket here.
//
// Every frame carries the camera's frame counter: the 32-bit value at offset 16 (the depth
// header's first frame value; uninterpreted bytes of the ROI frames), and its low 16 bits at
// offset 8 of amplitude frames, whose header has no other free bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/scene.h"
#include "sim/state.h"

namespace kor3d::sim {

enum class FrameKind : uint8_t {
    Amplitude = 0x10,
    SimpleRoi = 0x16,
    FullRoi = 0x17,
    FullDepth = 0x18,
    SimpleDepth = 0x19,
    SolidRoi = 0x21,
};

// Largest frame packet the camera sends: what the SDK's stream thread can take in one piece.
// Solid-ROI frames that would be longer carry fewer pixel entries.
constexpr size_t kMaxFramePacket = 5000000;

// The frame kind for an output selection and ROI configuration: amplitude kind -> amplitude;
// depth kind -> solid ROI when a solid ROI of the current group is enabled, else full / simple
// ROI (by the depth form) when a ROI is enabled, else full / simple depth.
FrameKind frameKindFor(const CameraState& s);

// The enabled ROIs (or solid ROIs) of the current group, in id order, copied out of the state
// under its lock so that a frame can be built without it.
struct RoiSnapshot {
    uint8_t group = 0;
    uint8_t count = 0;
    std::array<uint8_t, kRoisPerGroup> ids{};
    std::array<SolidRoiConfig, kRoisPerGroup> rois{};  // rectangle (and range, for solid ROIs)
};
RoiSnapshot roiSnapshot(const CameraState& s, bool solid);

// Statistics of the pixels of a rectangle (clipped to the image). Distances and the "valid"
// amplitude average over the pixels with a valid distance.
struct RoiStats {
    bool inImage = false;  // false: the rectangle lies outside the image or is inverted
    RoiRect clipped;
    uint32_t pixels = 0;
    uint32_t validPixels = 0;
    uint16_t allAverAmplitude = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
};
RoiStats roiStats(const Scene::Step& step, const RoiRect& rect);

// The alarm state of a solid ROI (the last of its eleven frame values): 1 while the average
// distance of the pixels in its volume has crossed the alarm threshold, seen from the reference
// distance: below the threshold when the reference lies at or above it, above the threshold when
// the reference lies below it. No alarm while no pixel is in the volume; a threshold of 0 with a
// reference at or above it never alarms.
uint16_t solidRoiAlarm(const SolidRoiConfig& cfg, uint32_t pixelsInVolume, uint16_t averageMm);

// A packet ready for the socket, in up to three pieces (the big middle piece may be the scene's
// shared image, so a full frame is never copied). Valid until the next build.
struct OutPacket {
    struct Piece {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    std::array<Piece, 3> pieces{};
    size_t count = 0;
    uint8_t* crc = nullptr;  // the packet's two CRC bytes (low first), for fault injection
    size_t size() const;
    std::vector<uint8_t> bytes() const;  // the packet in one piece (for tests)
};

// Builds frames into buffers it keeps: once each kind has been built, nothing is allocated.
class FrameBuilder {
public:
    FrameBuilder();
    // counter: the camera's frame number; timeMs: milliseconds since the camera started (the
    // depth header's second frame value). rois is used by the ROI kinds only.
    const OutPacket& build(FrameKind kind, const Scene::Step& step, uint32_t counter, uint32_t timeMs,
                           const RoiSnapshot& rois);

private:
    void finishPieces(size_t headSize, const uint8_t* body, size_t bodySize, size_t trailerPrefix);
    void buildWhole(uint8_t code, size_t bodyLen);

    std::array<uint8_t, 48> head_{};     // envelope and header of full-depth and amplitude frames
    std::array<uint8_t, 10> trailer_{};  // amplitude statistics, CRC, tail
    std::vector<uint8_t> packet_;        // whole packets of the other kinds (reserved once)
    OutPacket out_;
};

}  // namespace kor3d::sim
