// Several simulated cameras in one process, on consecutive ports: what the library's four device
// slots are tested and measured against. Each camera has its own settings, scene phase, frame
// counter, client and fault knobs; they share only the rendered scene.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sim/camera.h"

namespace kor3d::sim {

class CameraGroup {
public:
    // count cameras made from base: camera k listens on base.port + k (each on a free port of
    // its own when base.port is 0) and keeps its profiles in base.statePath + "." + k for k > 0.
    CameraGroup(const Options& base, size_t count);
    ~CameraGroup();  // stops every camera
    CameraGroup(const CameraGroup&) = delete;
    CameraGroup& operator=(const CameraGroup&) = delete;

    // Starts them in order; on a failure stops those already started and says which one failed.
    bool start(std::string* error = nullptr);
    void stop();

    size_t size() const { return cameras_.size(); }
    Camera& operator[](size_t k) { return *cameras_[k]; }
    const Camera& operator[](size_t k) const { return *cameras_[k]; }
    const Options& options(size_t k) const { return options_[k]; }

private:
    std::vector<Options> options_;
    std::vector<std::unique_ptr<Camera>> cameras_;
};

}  // namespace kor3d::sim
