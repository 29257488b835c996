// The point-cloud window's scene logic without VTK or widgets: the bounds of a frame under each
// mirror mode, the colour of a point by axis, the update of the scene's position and colour arrays,
// the display-frame divider, the camera presets and rotations, and the geometry of the view rays
// and the ROI boxes. The window copies the device's cloud into a PointCloudScene under the
// device's point-cloud mutex and hands the scene's arrays to VTK; nothing here locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KOR3D_SDK.h"

namespace kor910::pointcloud {

constexpr uint32_t kMaxPoints = 640 * 480;
constexpr uint32_t kColorEntries = 65535;      // colour table of the cloud: the whole base palette
constexpr uint32_t kTopColorIndex = kColorEntries - 1;
constexpr double kBoundStart = 65535.0;         // largest starts at -65535, smallest at +65535

enum class Mirror : uint32_t { None = 0, Horizontal = 1, Vertical = 2, Rotation = 3 };
enum class Axis : uint32_t { X = 0, Y = 1, Z = 2 };

// Whether a mirror mode negates X (horizontal, rotation) or Y (vertical, rotation).
constexpr bool negatesX(Mirror m) { return m == Mirror::Horizontal || m == Mirror::Rotation; }
constexpr bool negatesY(Mirror m) { return m == Mirror::Vertical || m == Mirror::Rotation; }

// Largest and smallest value per axis, in the window's order.
struct Bounds {
    double xMax = -kBoundStart, xMin = kBoundStart;
    double yMax = -kBoundStart, yMin = kBoundStart;
    double zMax = -kBoundStart, zMin = kBoundStart;

    double max(Axis a) const { return a == Axis::X ? xMax : a == Axis::Y ? yMax : zMax; }
    double min(Axis a) const { return a == Axis::X ? xMin : a == Axis::Y ? yMin : zMin; }
    bool operator==(const Bounds& o) const {
        return xMax == o.xMax && xMin == o.xMin && yMax == o.yMax && yMin == o.yMin && zMax == o.zMax &&
               zMin == o.zMin;
    }
};

// Bounds of n points as delivered (not mirrored). With no points every bound keeps its start value.
Bounds rawBounds(const KOR3D_Point3D* points, uint32_t n);

// The same bounds as drawn in a mirror mode: a negated axis has its bounds negated and swapped.
// Applying it twice with the same mode gives the raw bounds back, which a mirror change uses.
Bounds displayedBounds(const Bounds& raw, Mirror mirror);
Bounds rebaseBounds(const Bounds& displayed, Mirror from, Mirror to);

// Colour-table entry of value v for the range [min, max]: entry 0 at or below the minimum, the top
// entry at or above the maximum, in between the offset in whole millimetres (16 bits) scaled to
// the table. A range that truncates to 0 mm gives entry 0; an index beyond the table (a span
// that wrapped in 16 bits) is held at the top entry. Offsets beyond 2000 km count as 2000 km.
uint32_t colorIndex(double v, double min, double max);

// Manual colour range typed by the user: text that is no number counts as 0.
double parseRangeText(const char* text);

// Counts received frames and lets every n-th one through (n = 1 … 10 from the spin box).
class FrameDivider {
public:
    // True when this frame is to be drawn; a divider below 1 draws every frame.
    bool accept(uint32_t divider);
    void reset() { counter_ = 0; }

private:
    uint32_t counter_ = 0;
};

// How the points are coloured (the mirror mode belongs to the frame, see takeFrame/setMirror).
struct SceneSettings {
    bool coloring = false;  // off: every point white
    Axis axis = Axis::Z;
    bool manual = false;    // range from manualMin/manualMax instead of the frame's bounds
    double manualMin = 0.0;
    double manualMax = 0.0;
};

// The point buffer of the last displayed frame and the arrays the renderer draws: positions as
// 3 floats per point and colours as 4 bytes (r, g, b, a) per point, always for all 307,200
// points (points beyond the frame's count sit at the origin in black). Allocated once.
class PointCloudScene {
public:
    PointCloudScene();

    // Copies a frame (at most 307,200 points; more are cut) and finds its bounds. Call under the
    // device's point-cloud mutex. Returns the number of points taken.
    uint32_t takeFrame(const KOR3D_Point3D* points, uint32_t count, Mirror mirror);
    // Changes the mirror mode; the displayed bounds follow.
    void setMirror(Mirror mirror);

    // Writes positions (3 x 307,200 floats) and colours (4 x 307,200 bytes) for the current
    // frame. The arrays may be the renderer's own (VTK's write pointers).
    void update(const SceneSettings& s, float* positions, uint8_t* rgba);
    // Same, into the scene's own arrays.
    void update(const SceneSettings& s) { update(s, positions_.data(), colors_.data()); }

    uint32_t pointCount() const { return count_; }
    const Bounds& displayed() const { return displayed_; }
    Mirror mirror() const { return mirror_; }
    const std::vector<KOR3D_Point3D>& points() const { return points_; }
    const std::vector<float>& positions() const { return positions_; }
    const std::vector<uint8_t>& colors() const { return colors_; }
    // The colour range the update uses for these settings.
    void colorRange(const SceneSettings& s, double* min, double* max) const;
    // Table entry i as r, g, b, a bytes.
    const uint8_t* tableEntry(uint32_t i) const { return &table_[size_t(i) * 4]; }

private:
    std::vector<uint8_t> table_;          // kColorEntries x RGBA
    std::vector<KOR3D_Point3D> points_;   // kMaxPoints, as delivered
    uint32_t count_ = 0;
    Mirror mirror_ = Mirror::None;
    Bounds displayed_;
    std::vector<float> positions_;        // kMaxPoints x 3
    std::vector<uint8_t> colors_;         // kMaxPoints x 4
    std::vector<uint32_t> lut_;           // colour (RGBA bytes) per whole millimetre above the minimum,
                                          // then the colour at or above the maximum
    int64_t lutSpan_ = -1;                // the 16-bit span lut_ was built for
    uint32_t lutUsed_ = 0;                // slots 0 … lutUsed_ - 1 are built for it
};

// ---- Camera of the view ------------------------------------------------------------------------

using Vec3 = std::array<double, 3>;

struct CameraPreset {
    const char* chinese;
    const char* english;
    Vec3 position;  // the focal point is the origin and view-up is +Y
};
constexpr Vec3 kPresetFocalPoint{0, 0, 0};
constexpr Vec3 kPresetViewUp{0, 1, 0};
const std::array<CameraPreset, 12>& cameraPresets();

// The typed rotations: item 0 azimuth, 1 elevation, 2 roll, by the angle in degrees.
enum class Rotation : uint32_t { Azimuth = 0, Elevation = 1, Roll = 2 };

// ---- Scene furniture -----------------------------------------------------------------------------

struct Intrinsics {
    double cx = 324.4, cy = 240.4, fx = 533.7, fy = 533.7;  // used until the camera's are read
};
constexpr double kViewDepthMm = 5000.0;

// Ends of the four field-of-view rays from the origin: corners (0, 0), (640, 0), (0, 480),
// (640, 480) of the image projected at the view depth, in metres.
std::array<Vec3, 4> viewRayEnds(const Intrinsics& in, double depthMm = kViewDepthMm);

// Box of one ROI: its rectangle projected at the reference distance, between its range limits.
struct Box {
    Vec3 center;
    Vec3 lengths;
};
Box roiBox(int left, int top, int right, int bottom, double referenceMm, double limitAMm, double limitBMm,
           const Intrinsics& in);

}  // namespace kor910::pointcloud
