// One frame as the viewer hands it around: published once by the device that received it, as an
// immutable shared object, and read by every window that subscribes (live image, recording,
// point cloud, curve, ROI). Nobody locks anything to read a frame; nobody writes one after it
// was published.
#pragma once

#include "KOR3D_SDK.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kor910 {

constexpr uint8_t kNoDevice = 99;  // "no device" in the viewer's own records
constexpr int kImageWidth = KOR3D_IMAGE_WIDTH;
constexpr int kImageHeight = KOR3D_IMAGE_HEIGHT;
constexpr int kImagePixels = KOR3D_IMAGE_PIXELS;
constexpr int kRoiCount = KOR3D_MAX_ROIS;
constexpr int kMaxDevices = KOR3D_MAX_DEVICES;

// What a frame (or the device's current output) holds; the device's output data type.
enum OutputType : uint32_t {
    kAmplitude = 0,
    kFullDepth = 1,
    kSimpleDepth = 2,
    kRoi = 3,
};

// What the last frame of each kind said about the whole image.
struct FrameStatistics {
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t maxAmplitude = 0;
    uint16_t minAmplitude = 0;
    uint16_t allAverAmplitude = 0;
};

// One ROI of an ROI frame: its pixels (row-major inside the rectangle), its rectangle (left, top,
// right, bottom, inclusive) and its statistics.
struct RoiBlock {
    std::vector<uint16_t> distance;
    std::array<uint16_t, 4> rect{};
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t allAverAmplitude = 0;
};

// Which ROIs an ROI frame carried.
struct RoiFrameHeader {
    std::array<uint8_t, kRoiCount> ids{};
    uint8_t group = 0;
    uint8_t count = 0;
};

struct Frame {
    uint8_t handle = kNoDevice;   // the device that received it
    uint8_t event = 0;            // the library's output event
    uint64_t sequence = 0;        // counts the device's published frames from 1
    OutputType type = kSimpleDepth;
    // The device's statistics after this frame (fields a frame kind does not carry keep the
    // value of the last frame that did).
    FrameStatistics stats;
    std::vector<uint16_t> distance;   // full frames: 640 x 480, row-major; empty otherwise
    std::vector<uint16_t> amplitude;  // amplitude frames: 640 x 480; empty otherwise
    RoiFrameHeader roiHeader;         // ROI frames
    std::array<RoiBlock, kRoiCount> roiBlocks;  // ROI frames: the listed ids are filled
    std::array<KOR3D_SolidRoiParam, kRoiCount> solidRoi{};  // the last solid-ROI record
    // The selected pixel when the frame arrived, and its value in this frame.
    uint16_t selectedX = kImageWidth / 2;
    uint16_t selectedY = kImageHeight / 2;
    uint16_t selectedValue = 0;
    uint8_t selectedRoi = kNoDevice;
    // Frames with a point cloud (events 5 and 6): the points; null otherwise.
    std::shared_ptr<const std::vector<KOR3D_Point3D>> pointCloud;
};

using FramePtr = std::shared_ptr<const Frame>;

// The ROI (among the listed ones) that contains pixel (x, y), and the pixel's value in it. When
// several contain it the last listed wins. Ids of 8 or more and malformed rectangles are skipped.
struct RoiPixelHit {
    bool found = false;
    uint8_t roi = kNoDevice;
    uint16_t value = 0;
};
RoiPixelHit locateRoiPixel(const std::array<RoiBlock, kRoiCount>& blocks, const RoiFrameHeader& header,
                           uint16_t x, uint16_t y);

}  // namespace kor910
