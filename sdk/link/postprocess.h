// Post-processing of decoded frames: edge filters, point clouds and the grayscale image.
//
// Pure functions over caller-owned buffers; none allocates. Images are row-major. The inner
// loops are written without branches and with per-row / per-column factors computed once, so
// the compiler vectorises them; the results are those of the plain per-pixel definitions (the
// tests hold them against straightforward reference loops).
#pragma once

#include <array>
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

// The full-image edge filter row by row, in order, as the source rows come in: output row r
// needs source rows up to r + 2 (only row r for the two outermost rows at each end). Writes every
// pixel of each output row (the unfiltered border ones copied), so src and dst may differ; the
// result equals edgeFilterImage's.
class EdgeRowFilter {
public:
    void start(int w, int h, uint32_t threshold);  // 5 <= w <= 640, h >= 5
    // Filters the output rows from the next one up to (not including) upTo.
    void run(const uint16_t* src, uint16_t* dst, int upTo);
    int done() const { return next_; }

private:
    void sumRow(const uint16_t* src, int row);
    int w_ = 0, h_ = 0;
    uint32_t threshold_ = 0;
    int next_ = 0;    // next output row
    int summed_ = 0;  // next row whose three-pixel sums are wanted
    int32_t rowSum_[3][kImageWidth];  // rows r - 1, r, r + 1 by row % 3
};

// Edge filter of one ROI block (w x h, row-major). A neighbour >= 65,300 invalidates the pixel
// (zero does not); a gradient (weights 1-2-1) of at least threshold repairs the pixel towards the
// nearer side of the edge.
void edgeFilterBlock(uint16_t* block, int w, int h, uint16_t* scratch, uint32_t threshold);

// Point cloud of a full distance image (w <= 640, h <= 480). Returns the number of points
// written to out (room for w x h points).
uint32_t pointCloudImage(const uint16_t* image, int w, int h, const Intrinsics& in, uint8_t mirror,
                         bool leaveInvalidOut, KOR3D_Point3D* out);

// The full-image point cloud row by row, in order; the result equals pointCloudImage's.
class CloudRowWriter {
public:
    void start(int w, const Intrinsics& in, uint8_t mirror, bool leaveInvalidOut, KOR3D_Point3D* out);
    // Converts the rows from the next one up to (not including) upTo (at most 480).
    void run(const uint16_t* image, int upTo);
    uint32_t count() const { return count_; }

private:
    int w_ = 0;
    bool leaveInvalidOut_ = true;
    KOR3D_Point3D* out_ = nullptr;
    int next_ = 0;
    uint32_t count_ = 0;
    double lastX_ = 0.0, lastY_ = 0.0;  // of the last valid pixel (invalid points keep them)
    std::array<double, kImageWidth> col_;   // x = col_[c] * z, mirror included
    std::array<double, kImageHeight> row_;  // y = row_[r] * z
};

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

// The work on a full depth frame done while its bytes arrive: each row is filtered and converted
// as soon as the rows it needs are in, into the back images of the store, with the settings read
// when the frame began. publish() makes them the front once the whole frame has passed its check;
// a frame that fails it is simply never published, and the accessors keep serving the last one.
class DepthRowPipeline {
public:
    void begin(const ProcessingSettings& settings, FrameStore& store);
    void reset() { active_ = false; }
    bool active() const { return active_; }
    // Whether the frame was begun with these settings (a change while it arrived means the
    // caller processes it anew with the new ones).
    bool begunWith(const ProcessingSettings& settings) const;
    // raw: the frame's 307,200 distances as they lie in the packet (little-endian), of which
    // the rows [0, rows) have arrived.
    void advance(const uint16_t* raw, int rows, FrameStore& store);
    // Every row processed (advance with all 480): flips the images and returns the event.
    uint8_t publish(FrameStore& store);

private:
    bool active_ = false;
    ProcessingSettings s_;
    int copied_ = 0;  // output rows final in the back image
    EdgeRowFilter filter_;
    CloudRowWriter cloud_;
};

// Full-image and ROI point clouds into the store (used by processFrame).
void storeImagePointCloud(FrameStore& store, const ProcessingSettings& settings);
void storeRoiPointCloud(FrameStore& store, const ProcessingSettings& settings);
void filterRois(FrameStore& store, uint32_t threshold);

}  // namespace kor3d
