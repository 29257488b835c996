// Test support: the SDK connected to a simulated camera on 127.0.0.1, with an output callback
// that records every event and runs a probe (the accessors) inside the callback, where the
// frame store holds the frame that raised the event.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "KOR3D_SDK.h"
#include "link/device.h"
#include "support/sdk_harness.h"

namespace kor3d::test {

class FrameLink {
public:
    using Probe = std::function<void(uint8_t handle, uint8_t event)>;

    explicit FrameLink(sim::Options options = {}) {
        camera = startCamera(options);
        if (camera) handle = connectTo(*camera);
        if (handle != KOR3D_NO_DEVICE) KOR3D_SetOutputCallBack(&FrameLink::onEvent, handle, this);
    }
    ~FrameLink() {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
    }
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;

    bool ok() const { return handle != KOR3D_NO_DEVICE; }
    Device& dev() { return device(handle); }

    // The SDK announces frames while it believes the camera measures; the camera itself stays
    // in standby, so the only frames on the wire are the ones a test sends.
    void announceFrames(bool on) { dev().runMode = on ? uint8_t(RunMode::Continuous) : uint8_t(RunMode::Standby); }

    void setProbe(Probe p) {
        std::lock_guard<std::mutex> lock(mutex_);
        probe_ = std::move(p);
    }

    // Sends the bytes and waits for the next event (bounded); returns it, or EVENT_NONE.
    uint8_t sendAndWait(const std::vector<uint8_t>& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        size_t before;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            before = events_.size();
        }
        if (!camera->sendRaw(bytes)) return EVENT_NONE;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return events_.size() > before; })) return EVENT_NONE;
        return events_[before];
    }

    // Waits until pred(events) holds (bounded).
    bool waitFor(const std::function<bool(const std::vector<uint8_t>&)>& pred, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return pred(events_); });
    }

    std::vector<uint8_t> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    std::unique_ptr<sim::Camera> camera;
    uint8_t handle = KOR3D_NO_DEVICE;

private:
    static void onEvent(uint8_t handle, uint8_t event, void* user) {
        auto* self = static_cast<FrameLink*>(user);
        Probe probe;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            probe = self->probe_;
        }
        if (probe) probe(handle, event);  // inside the callback, on the SDK's thread
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->events_.push_back(event);
        }
        self->cv_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<uint8_t> events_;  // guarded by mutex_
    Probe probe_;                  // guarded by mutex_
};

}  // namespace kor3d::test
