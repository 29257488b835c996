#include "sim/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kor3d::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiss = std::numeric_limits<double>::infinity();

// Room geometry, camera coordinates in millimetres: x right, y down, z along the optical axis.
constexpr double kWallZ = 3600.0;
constexpr double kFloorY = 900.0;
struct Box {
    double x0, x1, y0, y1, z0, z1;
};
constexpr Box kParcel{-1050.0, -500.0, 450.0, kFloorY, 1900.0, 2400.0};
struct Pillar {
    double x, z, radius, top;  // stands on the floor, top cap at y = top
};
constexpr Pillar kPillar{900.0, 2700.0, 250.0, 100.0};
constexpr double kBallRadius = 220.0;
constexpr double kBallZ = 1400.0;
// The dark poster on the back wall (x and y ranges on the wall plane).
constexpr double kPosterX0 = -300.0, kPosterX1 = 300.0, kPosterY0 = -900.0, kPosterY1 = -500.0;

// Reflectivities (0..1) and the sensor's response: amplitude = kGain x reflectivity x cos(angle)
// / range^2 (range in metres), clipped to kMaxAmplitude.
constexpr double kWallReflect = 0.55, kPosterReflect = 0.02, kFloorReflect = 0.45;
constexpr double kParcelReflect = 0.5, kPillarReflect = 0.7, kBallReflect = 0.85;
constexpr double kGain = 2600.0;
constexpr double kMaxAmplitude = 3000.0;
constexpr double kMinAmplitude = 20.0;  // below this the camera cannot measure: distance 0
constexpr double kGrazingCos = 0.12;    // object surfaces seen flatter than this: no valid echo

// What a ray hits first.
struct Hit {
    double t = kMiss;        // depth along the optical axis (mm); the ray is (a, b, 1) * t
    double cosAngle = 1.0;   // between the surface normal and the ray
    double reflect = 0.0;
    bool object = false;     // parcel, pillar or ball (edges there can be grazing)
};

double cosBetween(double nx, double ny, double nz, double a, double b) {
    const double len = std::sqrt(a * a + b * b + 1.0) * std::sqrt(nx * nx + ny * ny + nz * nz);
    return std::fabs(nx * a + ny * b + nz) / len;
}

void keepNearer(Hit& best, double t, double cosAngle, double reflect, bool object) {
    if (t > 0.0 && t < best.t) best = Hit{t, cosAngle, reflect, object};
}

void hitRoom(double a, double b, Hit& best) {
    const double x = a * kWallZ, y = b * kWallZ;
    const bool poster = x >= kPosterX0 && x <= kPosterX1 && y >= kPosterY0 && y <= kPosterY1;
    keepNearer(best, kWallZ, cosBetween(0, 0, 1, a, b), poster ? kPosterReflect : kWallReflect, false);
    if (b > 0.0) keepNearer(best, kFloorY / b, cosBetween(0, 1, 0, a, b), kFloorReflect, false);
}

// Slab test against an axis-aligned box; the ray starts at the origin, outside the box.
void hitBox(double a, double b, const Box& box, Hit& best) {
    double tNear = 0.0, tFar = kMiss;
    int axis = -1;
    const double dir[3] = {a, b, 1.0};
    const double lo[3] = {box.x0, box.y0, box.z0}, hi[3] = {box.x1, box.y1, box.z1};
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0) {
            if (lo[i] > 0.0 || hi[i] < 0.0) return;
            continue;
        }
        double t0 = lo[i] / dir[i], t1 = hi[i] / dir[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return;
    }
    if (axis < 0) return;
    const double n[3] = {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
    keepNearer(best, tNear, cosBetween(n[0], n[1], n[2], a, b), kParcelReflect, true);
}

void hitPillar(double a, double b, const Pillar& p, Hit& best) {
    // Side: (t a - x)^2 + (t - z)^2 = r^2, with the hit between the top and the floor.
    const double qa = a * a + 1.0, qb = -2.0 * (a * p.x + p.z), qc = p.x * p.x + p.z * p.z - p.radius * p.radius;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc >= 0.0) {
        const double t = (-qb - std::sqrt(disc)) / (2.0 * qa);
        const double y = t * b;
        if (y >= p.top && y <= kFloorY)
            keepNearer(best, t, cosBetween(t * a - p.x, 0.0, t - p.z, a, b), kPillarReflect, true);
    }
    // Top cap, seen from above.
    if (b > 0.0) {
        const double t = p.top / b;
        const double dx = t * a - p.x, dz = t - p.z;
        if (dx * dx + dz * dz <= p.radius * p.radius)
            keepNearer(best, t, cosBetween(0, 1, 0, a, b), kPillarReflect, true);
    }
}

void hitBall(double a, double b, double cxb, double cyb, double czb, Hit& best) {
    const double qa = a * a + b * b + 1.0, qb = -2.0 * (a * cxb + b * cyb + czb);
    const double qc = cxb * cxb + cyb * cyb + czb * czb - kBallRadius * kBallRadius;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return;
    const double t = (-qb - std::sqrt(disc)) / (2.0 * qa);
    keepNearer(best, t, cosBetween(t * a - cxb, t * b - cyb, t - czb, a, b), kBallReflect, true);
}

// Ball centre at a motion step: a hop from left to right, eased at both ends.
void ballAt(int step, double& x, double& y, double& z) {
    const double s = 0.5 * (1.0 - std::cos(kPi * step / (Scene::kSteps - 1)));
    x = -250.0 + 600.0 * s;
    y = kFloorY - kBallRadius - 380.0 * std::sin(kPi * s);
    z = kBallZ;
}

// Deterministic noise in [-1, 1) per pixel and step (sensor noise that changes frame to frame).
double noise(uint32_t pixel, uint32_t step) {
    uint32_t h = pixel * 0x9E3779B1u ^ (step + 1) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h >> 8) * (2.0 / 16777216.0) - 1.0;
}

// Turns what a pixel sees into the camera's distance and amplitude.
void measure(const Hit& hit, double a, double b, uint32_t pixel, uint32_t step, uint16_t& distance,
             uint16_t& amplitude) {
    const double range = hit.t * std::sqrt(a * a + b * b + 1.0) / 1000.0;
    double amp = kGain * hit.reflect * hit.cosAngle / (range * range);
    amp *= 1.0 + 0.02 * noise(pixel, step ^ 0x5555u);
    amp = std::clamp(amp, 0.0, kMaxAmplitude);
    amplitude = uint16_t(std::lround(amp));
    if (amp < kMinAmplitude) {
        distance = 0;
        return;
    }
    if (hit.object && hit.cosAngle < kGrazingCos) {
        distance = kNoEcho;
        return;
    }
    const double sigma = 1.5 + 40.0 / std::sqrt(amp);  // weaker echoes are noisier
    const double d = std::round(hit.t + sigma * noise(pixel, step));
    distance = uint16_t(std::clamp(d, 1.0, double(kInvalidFrom - 1)));
}

uint16_t roundedAverage(uint64_t sum, uint64_t count) {
    return count == 0 ? 0 : uint16_t((sum + count / 2) / count);
}

}  // namespace

FrameStats computeStats(const uint16_t* distance, const uint16_t* amplitude, size_t n) {
    FrameStats s;
    uint64_t distSum = 0, validAmpSum = 0, allAmpSum = 0;
    uint32_t valid = 0;
    uint16_t dMin = 0xFFFF, dMax = 0, aMin = 0xFFFF, aMax = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t d = distance[i], a = amplitude[i];
        allAmpSum += a;
        aMin = std::min(aMin, a);
        aMax = std::max(aMax, a);
        if (!validDistance(d)) continue;
        ++valid;
        distSum += d;
        validAmpSum += a;
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    s.validPixels = valid;
    s.averageDistance = roundedAverage(distSum, valid);
    s.maxDistance = valid ? dMax : 0;
    s.minDistance = valid ? dMin : 0;
    s.validAverAmplitude = roundedAverage(validAmpSum, valid);
    s.allAverAmplitude = roundedAverage(allAmpSum, n);
    s.minAmplitude = n ? aMin : 0;
    s.maxAmplitude = n ? aMax : 0;
    return s;
}

Scene::Scene(double cx, double cy, double fx, double fy) {
    // The still part of the room, once.
    std::vector<Hit> still(kPixels);
    for (int v = 0; v < kHeight; ++v) {
        const double b = (v - cy) / fy;
        for (int u = 0; u < kWidth; ++u) {
            const double a = (u - cx) / fx;
            Hit& h = still[size_t(v * kWidth + u)];
            hitRoom(a, b, h);
            hitBox(a, b, kParcel, h);
            hitPillar(a, b, kPillar, h);
        }
    }
    // Each step: the still room, with the ball drawn over the part of the image it can cover.
    steps_.resize(kSteps);
    for (int k = 0; k < kSteps; ++k) {
        double bx, by, bz;
        ballAt(k, bx, by, bz);
        // The image of the ball's bounding cube bounds the ball's image: its extremes lie at
        // the cube's corners, nearest or farthest.
        const double zNear = bz - kBallRadius, zFar = bz + kBallRadius;
        auto lowest = [&](double c) { return std::min(c / zNear, c / zFar); };
        auto highest = [&](double c) { return std::max(c / zNear, c / zFar); };
        const int u0 = std::max(0, int(std::floor(cx + fx * lowest(bx - kBallRadius))) - 2);
        const int u1 = std::min(kWidth - 1, int(std::ceil(cx + fx * highest(bx + kBallRadius))) + 2);
        const int v0 = std::max(0, int(std::floor(cy + fy * lowest(by - kBallRadius))) - 2);
        const int v1 = std::min(kHeight - 1, int(std::ceil(cy + fy * highest(by + kBallRadius))) + 2);

        Step& st = steps_[size_t(k)];
        st.distance.resize(kPixels);
        st.amplitude.resize(kPixels);
        for (int v = 0; v < kHeight; ++v) {
            const double b = (v - cy) / fy;
            for (int u = 0; u < kWidth; ++u) {
                const double a = (u - cx) / fx;
                const uint32_t i = uint32_t(v * kWidth + u);
                Hit h = still[i];
                if (u >= u0 && u <= u1 && v >= v0 && v <= v1) hitBall(a, b, bx, by, bz, h);
                measure(h, a, b, i, uint32_t(k), st.distance[i], st.amplitude[i]);
            }
        }
        st.stats = computeStats(st.distance.data(), st.amplitude.data(), kPixels);
    }
}

const Scene& Scene::instance() {
    static const CameraState defaults;
    static const Scene scene(defaults.cameraParam(0), defaults.cameraParam(1), defaults.cameraParam(2),
                             defaults.cameraParam(3));
    return scene;
}

int Scene::stepAt(std::chrono::milliseconds sinceStart) {
    const int64_t period = 2 * (kSteps - 1);
    const int64_t tick = std::max<int64_t>(0, sinceStart.count()) * kStepsPerSecond / 1000;
    const int64_t p = tick % period;
    return int(p < kSteps ? p : period - p);
}

}  // namespace kor3d::sim
