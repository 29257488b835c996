#include "PointCloudScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ColorMap.h"

namespace kor910::pointcloud {
namespace {

// Offsets above the colour minimum count as at most this far (2 x 10^9 mm stays in 32 bits).
// Only a colour range wider than 2000 km sees the difference.
constexpr double kFarthestMetres = 2.0e6;

// The colour rule of one frame, set up once so the per-point work has no division.
//
// The entry is (T(v - min) x 65534) div T(max - min), T(d) = whole millimetres of d in 16 bits.
// The numerator stays below 2^32 and the divisor is 1 … 65535, so the quotient is computed as
// numerator x (1 / divisor) plus a small margin: the product's rounding error stays below 1e-6,
// while a quotient that is not a whole number lies at least 1 / 65535 (1.5e-5) below the next
// one, so a margin of 4e-6 lifts exact quotients back onto their integer and moves no other.
struct IndexRule {
    double min = 0.0;
    double max = 0.0;
    int64_t span = 0;  // T(max - min)
    double scale = 0.0;  // 65534 / span

    bool wraps = false;  // the span is 65,536 mm or more, so T(max - min) wrapped

    IndexRule(double lo, double hi) : min(lo), max(hi) {
        if (hi > lo) {
            span = millimetres16(hi - lo);
            wraps = std::min(kFarthestMetres, hi - lo) * 1000.0 >= 65536.0;
        }
        if (span != 0) scale = double(kTopColorIndex) * (1.0 / double(span));
    }

    static int64_t millimetres16(double d) {
        // d > 0 here; truncation toward zero, then modulo 65536.
        return int64_t(std::min(kFarthestMetres, d) * 1000.0) & 0xFFFF;
    }

    uint32_t operator()(double v) const {
        if (v <= min) return 0;
        if (v >= max) return kTopColorIndex;
        if (span == 0) return 0;
        return fromMillimetres(double(millimetres16(v - min)));
    }

    // Entry for t whole millimetres above the minimum (0 … 65535); span must not be 0.
    uint32_t fromMillimetres(double t) const {
        const auto q = uint64_t(t * scale + 4e-6) & 0xFFFF;
        return q > kTopColorIndex ? kTopColorIndex : uint32_t(q);
    }
};

constexpr uint32_t kBlock = 2048;  // points per block: 48 KiB of input
constexpr int32_t kTopSlot = 65536;  // colour lookup slot of values at or above the maximum

void writePositions(const KOR3D_Point3D* p, uint32_t begin, uint32_t end, double sx, double sy, float* out) {
    for (uint32_t i = begin; i < end; ++i) {
        out[3 * size_t(i) + 0] = float(p[i].x * sx);
        out[3 * size_t(i) + 1] = float(p[i].y * sy);
        out[3 * size_t(i) + 2] = float(p[i].z);
    }
}

}  // namespace

Bounds rawBounds(const KOR3D_Point3D* points, uint32_t n) {
    // Two running sets (even and odd points), so consecutive comparisons do not wait on each other.
    std::array<double, 6> hiLo[2];
    for (auto& h : hiLo) h = {-kBoundStart, kBoundStart, -kBoundStart, kBoundStart, -kBoundStart, kBoundStart};
    auto take = [](std::array<double, 6>& h, const KOR3D_Point3D& p) {
        h[0] = std::max(h[0], p.x);
        h[1] = std::min(h[1], p.x);
        h[2] = std::max(h[2], p.y);
        h[3] = std::min(h[3], p.y);
        h[4] = std::max(h[4], p.z);
        h[5] = std::min(h[5], p.z);
    };
    uint32_t i = 0;
    for (; i + 1 < n; i += 2) {
        take(hiLo[0], points[i]);
        take(hiLo[1], points[i + 1]);
    }
    if (i < n) take(hiLo[0], points[i]);
    const auto& a = hiLo[0];
    const auto& b = hiLo[1];
    return Bounds{std::max(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]),
                  std::min(a[3], b[3]), std::max(a[4], b[4]), std::min(a[5], b[5])};
}

Bounds displayedBounds(const Bounds& raw, Mirror mirror) {
    Bounds d = raw;
    if (negatesX(mirror)) {
        d.xMax = -raw.xMin;
        d.xMin = -raw.xMax;
    }
    if (negatesY(mirror)) {
        d.yMax = -raw.yMin;
        d.yMin = -raw.yMax;
    }
    return d;
}

Bounds rebaseBounds(const Bounds& displayed, Mirror from, Mirror to) {
    return displayedBounds(displayedBounds(displayed, from), to);
}

uint32_t colorIndex(double v, double min, double max) { return IndexRule(min, max)(v); }

double parseRangeText(const char* text) {
    if (text == nullptr) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return 0.0;
    while (*end == ' ') ++end;
    return *end == '\0' && std::isfinite(v) ? v : 0.0;
}

bool FrameDivider::accept(uint32_t divider) {
    ++counter_;
    if (divider > 1 && counter_ % divider != 0) return false;
    counter_ = 0;
    return true;
}

PointCloudScene::PointCloudScene()
    : table_(size_t(kColorEntries) * 4), points_(kMaxPoints), positions_(size_t(kMaxPoints) * 3, 0.0f),
      colors_(size_t(kMaxPoints) * 4, 0), lut_(kTopSlot + 1) {
    // The cloud always uses the whole base palette, whatever range the image view has chosen.
    const color::ColorTable whole;
    for (uint32_t i = 0; i < kColorEntries; ++i) {
        const color::Rgba c = whole.entry(i);
        table_[size_t(i) * 4 + 0] = uint8_t(c.r);
        table_[size_t(i) * 4 + 1] = uint8_t(c.g);
        table_[size_t(i) * 4 + 2] = uint8_t(c.b);
        table_[size_t(i) * 4 + 3] = 255;
    }
    for (size_t i = 0; i < kMaxPoints; ++i) colors_[i * 4 + 3] = 255;
    std::memcpy(&lut_[kTopSlot], &table_[size_t(kTopColorIndex) * 4], 4);
}

uint32_t PointCloudScene::takeFrame(const KOR3D_Point3D* points, uint32_t count, Mirror mirror) {
    count_ = points == nullptr ? 0 : std::min(count, kMaxPoints);
    // Copied and measured block by block, so the source is read from memory once.
    Bounds raw;
    for (uint32_t begin = 0; begin < count_; begin += kBlock) {
        const uint32_t n = std::min(count_ - begin, kBlock);
        std::memcpy(points_.data() + begin, points + begin, sizeof(KOR3D_Point3D) * n);
        const Bounds b = rawBounds(points_.data() + begin, n);
        raw.xMax = std::max(raw.xMax, b.xMax);
        raw.xMin = std::min(raw.xMin, b.xMin);
        raw.yMax = std::max(raw.yMax, b.yMax);
        raw.yMin = std::min(raw.yMin, b.yMin);
        raw.zMax = std::max(raw.zMax, b.zMax);
        raw.zMin = std::min(raw.zMin, b.zMin);
    }
    mirror_ = mirror;
    displayed_ = displayedBounds(raw, mirror);
    return count_;
}

void PointCloudScene::setMirror(Mirror mirror) {
    displayed_ = rebaseBounds(displayed_, mirror_, mirror);
    mirror_ = mirror;
}

void PointCloudScene::colorRange(const SceneSettings& s, double* min, double* max) const {
    *min = s.manual ? s.manualMin : displayed_.min(s.axis);
    *max = s.manual ? s.manualMax : displayed_.max(s.axis);
}

void PointCloudScene::update(const SceneSettings& s, float* positions, uint8_t* rgba) {
    // Mirroring multiplies by -1, which negates exactly, as the bounds do.
    const double sx = negatesX(mirror_) ? -1.0 : 1.0;
    const double sy = negatesY(mirror_) ? -1.0 : 1.0;
    const KOR3D_Point3D* p = points_.data();
    if (s.coloring) {
        double lo = 0.0, hi = 0.0;
        colorRange(s, &lo, &hi);
        const IndexRule rule(lo, hi);
        // Between the limits the entry depends only on the whole millimetres above the minimum
        // (16 bits) and on the span, so one colour per millimetre value serves the whole frame.
        // A point below the maximum is at most the span above the minimum, so unless the span
        // wraps in 16 bits (65.536 m or more) only the slots up to the span are ever read.
        const uint32_t used = rule.wraps ? 65536u : uint32_t(rule.span) + 1;
        if (rule.span != lutSpan_ || used > lutUsed_) {
            for (uint32_t t = 0; t < used; ++t) {
                const uint32_t i = rule.span == 0 ? 0 : rule.fromMillimetres(double(t));
                std::memcpy(&lut_[t], &table_[size_t(i) * 4], 4);
            }
            lutSpan_ = rule.span;
            lutUsed_ = used;
        }
        const double axisSign = s.axis == Axis::X ? sx : s.axis == Axis::Y ? sy : 1.0;
        const size_t axis = size_t(s.axis);
        const uint32_t* lut = lut_.data();
        // In blocks that stay in the cache: positions, then each point's slot in the colour
        // lookup (both loops vectorise), then the colours themselves.
        alignas(64) int32_t slot[kBlock];
        for (uint32_t begin = 0; begin < count_; begin += kBlock) {
            const uint32_t end = std::min(count_, begin + kBlock);
            writePositions(p, begin, end, sx, sy, positions);
            const KOR3D_Point3D* b = p + begin;
            const uint32_t n = end - begin;
            for (uint32_t i = 0; i < n; ++i) {
                const double v = (&b[i].x)[axis] * axisSign;
                // At or below the minimum the millimetres are 0, whose slot holds entry 0.
                // (Written without branches so that the loop vectorises.)
                const double above = v - lo > 0.0 ? v - lo : 0.0;
                const double d = above < kFarthestMetres ? above : kFarthestMetres;
                const int32_t t = int32_t(d * 1000.0) & 0xFFFF;
                const bool atTop = (v >= hi) & (v > lo);
                slot[i] = atTop ? kTopSlot : t;
            }
            for (uint32_t i = 0; i < n; ++i) std::memcpy(rgba + 4 * size_t(begin + i), &lut[slot[i]], 4);
        }
    } else {
        writePositions(p, 0, count_, sx, sy, positions);
        std::memset(rgba, 255, size_t(count_) * 4);
    }
    const size_t rest = kMaxPoints - count_;
    std::memset(positions + size_t(count_) * 3, 0, rest * 3 * sizeof(float));
    const uint8_t black[4] = {0, 0, 0, 255};
    for (size_t i = count_; i < kMaxPoints; ++i) std::memcpy(rgba + 4 * i, black, 4);
}

const std::array<CameraPreset, 12>& cameraPresets() {
    static const std::array<CameraPreset, 12> presets{{
        {"主视", "Front View", {0, 0, 1}},
        {"主上45°", "Front And Up 45°", {0, 1, 1}},
        {"主下45°", "Front And Down 45°", {0, -1, 1}},
        {"后视", "Back View", {0, 0, -1}},
        {"后上45°", "Back And Up 45°", {0, 1, -1}},
        {"后下45°", "Back And Down 45°", {0, -1, -1}},
        {"左视", "Left View", {-1, 0, 0}},
        {"左上45°", "Left And Up 45 °", {-1, 1, 0}},
        {"左下45°", "Left And Down 45 °", {-1, -1, 0}},
        {"右视", "Right View", {1, 0, 0}},
        {"右上45°", "Right And Up 45°", {1, 1, 0}},
        {"右下45°", "Right And Down 45°", {1, -1, 0}},
    }};
    return presets;
}

std::array<Vec3, 4> viewRayEnds(const Intrinsics& in, double depthMm) {
    const double d = depthMm / 1000.0;
    const double x0 = (0.0 - in.cx) * d / in.fx;
    const double x640 = (640.0 - in.cx) * d / in.fx;
    const double y0 = in.cy * d / in.fy;
    const double y480 = (in.cy - 480.0) * d / in.fy;
    return {{{x0, y0, d}, {x640, y0, d}, {x0, y480, d}, {x640, y480, d}}};
}

Box roiBox(int left, int top, int right, int bottom, double referenceMm, double limitAMm, double limitBMm,
           const Intrinsics& in) {
    const double s = referenceMm / 1000.0;
    const double lx = (left - in.cx) * s / in.fx;
    const double rx = (right - in.cx) * s / in.fx;
    const double ty = (in.cy - top) * s / in.fy;
    const double by = (in.cy - bottom) * s / in.fy;
    Box b;
    b.center = {(lx + rx) / 2.0, (ty + by) / 2.0, (limitAMm + limitBMm) / 2000.0};
    b.lengths = {std::abs(lx - rx), std::abs(ty - by), std::abs(limitAMm - limitBMm) / 1000.0};
    return b;
}

}  // namespace kor910::pointcloud
