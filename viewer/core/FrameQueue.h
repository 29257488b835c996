// A ring of frame elements between the GUI thread (pushes whole frames) and the file worker
// (takes them off one at a time). A push that does not fit is dropped whole, so a full queue
// never leaves part of a frame behind to corrupt the next one.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity = 1) : buffer_(std::max<size_t>(capacity, 1)) {}

    // Frees the buffer and allocates room for capacity elements, empty.
    void resize(size_t capacity) {
        QMutexLocker lock(&mutex_);
        buffer_.assign(std::max<size_t>(capacity, 1), T{});
        count_ = read_ = write_ = 0;
    }
    void reset() {
        QMutexLocker lock(&mutex_);
        count_ = read_ = write_ = 0;
    }
    // Copies n elements in; false (nothing stored) when they do not fit.
    bool push(const T* data, size_t n) {
        QMutexLocker lock(&mutex_);
        const size_t capacity = buffer_.size();
        if (capacity - count_ < n) return false;
        const size_t first = std::min(n, capacity - write_);
        std::copy(data, data + first, buffer_.begin() + static_cast<std::ptrdiff_t>(write_));
        std::copy(data + first, data + n, buffer_.begin());
        write_ = (write_ + n) % capacity;
        count_ += n;
        arrived_.wakeAll();
        return true;
    }
    // Copies the oldest n elements out without removing them; false when fewer are held.
    bool peek(T* out, size_t n) const {
        QMutexLocker lock(&mutex_);
        if (count_ < n) return false;
        const size_t capacity = buffer_.size();
        const size_t first = std::min(n, capacity - read_);
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(read_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(read_ + first), out);
        std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n - first), out + first);
        return true;
    }
    // Removes the oldest n elements (all of them when no more are held).
    void pop(size_t n) {
        QMutexLocker lock(&mutex_);
        if (count_ <= n) {
            count_ = read_ = write_ = 0;
            return;
        }
        read_ = (read_ + n) % buffer_.size();
        count_ -= n;
    }
    size_t count() const {
        QMutexLocker lock(&mutex_);
        return count_;
    }
    size_t capacity() const {
        QMutexLocker lock(&mutex_);
        return buffer_.size();
    }
    // For a consumer that waits on its own thread (the PLY writer): true once n elements are
    // queued, false after timeoutMs or a wake().
    bool waitFor(size_t n, unsigned long timeoutMs) const {
        QMutexLocker lock(&mutex_);
        if (count_ < n) arrived_.wait(&mutex_, timeoutMs);
        return count_ >= n;
    }
    // Ends a waitFor early (a stop request).
    void wake() const {
        QMutexLocker lock(&mutex_);
        arrived_.wakeAll();
    }

private:
    mutable QMutex mutex_;
    mutable QWaitCondition arrived_;  // with mutex_: elements pushed
    // Guarded by mutex_:
    std::vector<T> buffer_;
    size_t count_ = 0;
    size_t read_ = 0;
    size_t write_ = 0;
};
