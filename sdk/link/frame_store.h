// Frame store of one device: the last decoded frame of every kind and its derived results.
//
// Allocated once per device slot (Device::frames) and reused for every frame: nothing here is
// allocated per frame. The stream thread is its only writer; the _CB accessors read it from
// inside the output callback, which runs on the stream thread too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "KOR3D_SDK.h"

namespace kor3d {

constexpr int kImageWidth = KOR3D_IMAGE_WIDTH;
constexpr int kImageHeight = KOR3D_IMAGE_HEIGHT;
constexpr size_t kImagePixels = KOR3D_IMAGE_PIXELS;
constexpr uint16_t kInvalidDistance = KOR3D_INVALID_DISTANCE_MIN;  // 0 and >= this are invalid
constexpr size_t kMaxRois = KOR3D_MAX_ROIS;                       // per ROI frame, ids 0..7
// ROI groups the store keeps results for (records are group x 8 + id). The viewer uses groups 0
// and 1; a frame of a higher group is dropped.
constexpr size_t kRoiGroups = 8;
// Largest device packet the stream thread takes: room for a full ROI frame of eight whole-image
// ROIs (32 + 8 x (32 + 614,400) bytes) plus its envelope.
constexpr size_t kPacketBufferSize = 5000000;

inline bool isInvalidDistance(uint16_t d) { return d == 0 || d >= kInvalidDistance; }

// An image the accessors read (the front) and a second one of the same size (the back) that a
// frame still arriving is built in; flip() makes the back the front once that frame has proved
// sound, so a frame that fails its check never touches what the accessors serve. Reads and
// writes through the std::array-like members go to the front.
template <typename T, size_t N>
class FrontBack {
public:
    T* data() { return buf_[front_].data(); }
    const T* data() const { return buf_[front_].data(); }
    T& operator[](size_t i) { return buf_[front_][i]; }
    const T& operator[](size_t i) const { return buf_[front_][i]; }
    T* begin() { return data(); }
    T* end() { return data() + N; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + N; }
    static constexpr size_t size() { return N; }
    void fill(const T& v) { buf_[front_].fill(v); }

    T* back() { return buf_[front_ ^ 1].data(); }
    void flip() { front_ ^= 1; }

private:
    alignas(64) std::array<std::array<T, N>, 2> buf_{};
    uint8_t front_ = 0;  // written by the stream thread only, like the images
};

// Statistics of the last depth frame (0x18, 0x19, 0x21) and of the last amplitude frame (0x10).
struct FrameStats {
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t maxAmplitude = 0;
    uint16_t minAmplitude = 0;
    uint16_t allAverAmplitude = 0;
    uint32_t frameValue1 = 0;  // depth header, offsets 16 and 20: stored, not interpreted
    uint32_t frameValue2 = 0;
};

// Results of one ROI (record group x 8 + id).
struct RoiResult {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive; not sent in simple ROI frames
    uint16_t allAverAmplitude = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    // Further values the camera sends for the ROI, stored uninterpreted: values 1..5 in both ROI
    // frame kinds, value 6 only in simple ROI frames (where it replaces further8).
    std::array<uint16_t, 6> further{};
    uint8_t further8 = 0;
    uint32_t pixelCount = 0;  // width x height of the rectangle
};

// The ROIs of the last ROI frame (0x16 or 0x17), in arrival order.
struct RoiList {
    uint8_t group = 0;
    uint8_t count = 0;
    std::array<uint8_t, kMaxRois> ids{};
    std::array<uint32_t, kMaxRois> pixelCount{};  // per list position; 0 in simple ROI frames
};

// The solid ROIs of the last solid-ROI frame (0x21).
struct SolidRoiList {
    uint8_t group = 0;
    uint8_t count = 0;
    std::array<uint8_t, kMaxRois> ids{};
    uint32_t frameValue = 0;  // offsets 42..45: stored, not interpreted
};

// Results of one solid-ROI id. Ids the last frame did not carry read as zero.
struct SolidRoiResult {
    std::array<uint16_t, 11> values{};  // in packet order; the first is not exported
    uint32_t pixelCount = 0;
};

struct FrameStore {
    FrameStats stats;

    FrontBack<uint16_t, kImagePixels> distance;
    std::array<uint16_t, kImagePixels> amplitude{};
    std::array<uint8_t, kImagePixels> grayscale{};

    RoiList roiList;
    std::array<RoiResult, kRoiGroups * kMaxRois> roi{};
    // Distance pixels of the last full ROI frame, by list position (row-major in the rectangle).
    std::array<std::array<uint16_t, kImagePixels>, kMaxRois> roiPixels{};

    SolidRoiList solidList;
    std::array<SolidRoiResult, kMaxRois> solid{};

    // Point cloud of the last frame converted (full image, solid ROIs or ROIs). The caller's
    // buffer holds 307,200 points, so the cloud never holds more: ROI points beyond that are
    // left out. Each ROI's own list is the slice [roiPointOffset, +roiPointCount) of it, by list
    // position.
    FrontBack<KOR3D_Point3D, kImagePixels> points;
    uint32_t pointCount = 0;
    std::array<uint32_t, kMaxRois> roiPointOffset{};
    std::array<uint32_t, kMaxRois> roiPointCount{};

    // Copy of the image (or of one ROI block) taken before an edge-filter pass: the filters
    // read neighbours from it and write into the live image.
    std::array<uint16_t, kImagePixels> scratch{};

    // The stream thread's packet buffer: each packet is copied here out of the stream ring,
    // checked, and decoded from here. Aligned so that the distances of a full depth frame
    // (offset 48) can be read in place as 16-bit values.
    alignas(64) std::array<uint8_t, kPacketBufferSize> packet{};

    const RoiResult& roiRecord(uint8_t group, uint8_t id) const { return roi[size_t(group) * kMaxRois + id]; }
    RoiResult& roiRecord(uint8_t group, uint8_t id) { return roi[size_t(group) * kMaxRois + id]; }
    // List position of a ROI id in the last ROI frame, or -1.
    int roiPosition(uint8_t id) const {
        for (int k = 0; k < roiList.count; ++k)
            if (roiList.ids[size_t(k)] == id) return k;
        return -1;
    }
};

}  // namespace kor3d
