// One slot between a producer of frames (any thread) and a window that draws them (GUI thread):
// the newest frame wins. A frame offered while an earlier one still waits replaces it and counts
// as skipped, so a window that cannot keep up draws the latest frame and never builds a queue;
// the memory held is one frame at most, whatever the camera's rate.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace kor910 {

template <typename Frame>
class NewestFrameSlot {
public:
    // Stores the frame. True when the slot was empty, i.e. the caller must schedule a draw; false
    // when a draw is already scheduled (the frame it replaced is counted as skipped).
    bool offer(Frame frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool wasEmpty = !pending_.has_value();
        if (!wasEmpty) ++skipped_;
        pending_ = std::move(frame);
        ++offered_;
        return wasEmpty;
    }

    // Takes the waiting frame, if any, and empties the slot.
    std::optional<Frame> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<Frame> out = std::move(pending_);
        pending_.reset();
        return out;
    }

    bool pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.has_value();
    }
    uint64_t skipped() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return skipped_;
    }
    uint64_t offered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return offered_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Frame> pending_;  // guarded by mutex_
    uint64_t skipped_ = 0;          // guarded by mutex_
    uint64_t offered_ = 0;          // guarded by mutex_
};

}  // namespace kor910
