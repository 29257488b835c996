/*
 * Builds every camera of the group up front, each from its own copy of the base options, and keeps
 * those derived options beside it so callers can read them back; start and stop act on all cameras
 * in order.
 */
#include "sim/camera_group.h"

namespace kor3d::sim {

CameraGroup::CameraGroup(const Options& base, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        Options o = base;
        // Port 0 is copied unchanged, so every camera asks for a free port of its own; base 5000
        // with count 3 gives 5000, 5001 and 5002.
        if (base.port != 0) o.port = uint16_t(base.port + k);
        if (k > 0 && !base.statePath.empty()) o.statePath = base.statePath + "." + std::to_string(k);
        options_.push_back(o);
        cameras_.push_back(std::make_unique<Camera>(o));
    }
}

CameraGroup::~CameraGroup() { stop(); }

bool CameraGroup::start(std::string* error) {
    for (size_t k = 0; k < cameras_.size(); ++k) {
        std::string why;
        if (!cameras_[k]->start(&why)) {
            if (error) *error = "camera " + std::to_string(k) + ": " + why;
            stop();
            return false;
        }
    }
    return true;
}

void CameraGroup::stop() {
    for (auto& c : cameras_) c->stop();
}

}  // namespace kor3d::sim
