// The room the simulated camera looks at, rendered once for a loop of motion steps.
//
// A back wall 3.6 m away with a dark poster on it (too dark to measure: distance 0), a floor
// 0.9 m below the camera, a parcel on the floor to the left, a round pillar to the right and a
// ball that hops from left to right and back over about four seconds. Distances are depth along
// the optical axis in millimetres, as the camera reports them; pixels seen at a grazing angle
// at the edges of the objects carry the "no valid echo" value 65,535.
//
// Built on first use and shared, read-only, by every camera of the process: each camera only
// stamps its frame counter into a small header and computes the CRC.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/state.h"

namespace kor3d::sim {

constexpr uint16_t kNoEcho = 65535;           // grazing pixels at object edges
constexpr uint16_t kInvalidFrom = 65300;      // 0 and every distance from here on are invalid
inline bool validDistance(uint16_t d) { return d != 0 && d < kInvalidFrom; }

// Statistics of a whole frame. Distances over valid pixels; "valid" amplitude average over the
// pixels with a valid distance; averages rounded to the nearest integer.
struct FrameStats {
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t allAverAmplitude = 0;
    uint16_t minAmplitude = 0;
    uint16_t maxAmplitude = 0;
    uint32_t validPixels = 0;
};

class Scene {
public:
    static constexpr int kSteps = 32;           // positions of the ball, played forth and back
    static constexpr int kStepsPerSecond = 16;  // so one hop there and back takes ~3.9 s

    struct Step {
        std::vector<uint16_t> distance;   // kPixels, row-major
        std::vector<uint16_t> amplitude;  // kPixels
        FrameStats stats;
    };

    // The shared scene, rendered on first use (tens of milliseconds) with the intrinsics a new
    // camera reports, so a point cloud made with them shows the room undistorted.
    static const Scene& instance();
    // The step shown at a time since the camera started.
    static int stepAt(std::chrono::milliseconds sinceStart);

    const Step& step(int i) const { return steps_[size_t(i)]; }

    // Renders the scene with the given intrinsics (pixels).
    Scene(double cx, double cy, double fx, double fy);

private:
    std::vector<Step> steps_;
};

// Statistics of a distance and amplitude image of n pixels, computed as the camera reports them.
FrameStats computeStats(const uint16_t* distance, const uint16_t* amplitude, size_t n);

}  // namespace kor3d::sim
