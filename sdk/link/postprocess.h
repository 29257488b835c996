// Post-processing of decoded frames: edge filters, point clouds and the grayscale image.
//
// Pure functions over caller-owned buffers; none allocates. Images are row-major. The inner
// loops are written without branches and with per-row / per-column factors computed once, so
// the compiler vectorises them; the results are those of the plain per-pixel definitions (the
// tests hold them against straightforward reference loops).
#pragma once

#include <cstddef>
#include <cstdint>

#include "KOR3D_SDK.h"
#include "link/frame_decode.h"
#include "link/frame_store.h"

namespace kor3d {

// Library-wide switch of KOR3D_SetInvalidPointEnable: true (the default at load) leaves invalid
// pixels out of the full-image point cloud; false turns each into a point with z = 0 at the x and
// y of the last valid pixel before it.
void setInvalidPointEnable(bool leaveOut);
bool invalidPointEnable();

struct Intrinsics {
    double cx = 320.0;  // principal-point column, pixels
    double cy = 240.0;  // principal-point row, pixels
    double fx = 1.0;    // focal lengths, pixels
    double fy = 1.0;
};

// Mirror modes of the point cloud: 0 (x, y, z), 1 (-x, y, z), 2 (x, -y, z), 3 (-x, -y, z); any
// other value keeps the point as it is.

// Edge filter of a full distance image (w x h, at least 5 x 5 to change anything). scratch must
// hold w x h values. Pixels of the two outermost rows and columns are never changed. A pixel is
// set to 65,300 when one of its 13 neighbours (3 x 3 block, LL, RR, UU, DD) is 0 or >= 65,300, or
// when |gx| + |gy| >= threshold with the unit-weight gradients.
void edgeFilterImage(uint16_t* image, int w, int h, uint16_t* scratch, uint32_t threshold);

// Edge filter of one ROI block (w x h, row-major). A neighbour >= 65,300 invalidates the pixel
// (zero does not); a gradient (weights 1-2-1) of at least threshold repairs the pixel towards the
// nearer side of the edge.
void edgeFilterBlock(uint16_t* block, int w, int h, uint16_t* scratch, uint32_t threshold);

// Point cloud of a full distance image (w <= 640, h <= 480). Returns the number of points
// written to out (room for w x h points).
uint32_t pointCloudImage(const uint16_t* image, int w, int h, const Intrinsics& in, uint8_t mirror,
                         bool leaveInvalidOut, KOR3D_Point3D* out);

// Points of one ROI block whose rectangle starts at image column left and row top. Pixels that
// are 0 or above maxDistance are skipped. Writes at most capacity points; returns the number.
uint32_t pointCloudBlock(const uint16_t* block, int w, int h, int left, int top, uint16_t maxDistance,
                         const Intrinsics& in, uint8_t mirror, KOR3D_Point3D* out, uint32_t capacity);

// Grayscale of an amplitude image of n pixels: with m the minimum and t the tenth largest value,
// (a - m) x 255 / (t - m) truncated, and 255 above t. A uniform image (t == m) maps to 0.
void grayscaleImage(const uint16_t* amplitude, size_t n, uint8_t* out);

// The processing settings of one device, read once per frame.
struct ProcessingSettings {
    bool edgeFilterOn = true;
    uint32_t edgeThreshold = 300;
    bool pointCloudOn = false;
    uint8_t mirrorMode = 0;
    bool leaveInvalidOut = true;
    Intrinsics intrinsics;
};

// Runs the post-processing a decoded frame of this kind needs and returns the event it raises
// (EVENT_NONE for a heartbeat reply or nothing decoded).
uint8_t processFrame(PacketKind kind, FrameStore& store, const ProcessingSettings& settings);

// Full-image and ROI point clouds into the store (used by processFrame).
void storeImagePointCloud(FrameStore& store, const ProcessingSettings& settings);
void storeRoiPointCloud(FrameStore& store, const ProcessingSettings& settings);
void filterRois(FrameStore& store, uint32_t threshold);

}  // namespace kor3d
