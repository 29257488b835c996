#include "link/byte_ring.h"

#include <algorithm>
#include <cstring>

namespace kor3d {

ByteRing::ByteRing(size_t sizePow2)
    : size_(sizePow2), mask_(sizePow2 - 1), buf_(new uint8_t[sizePow2]) {}

size_t ByteRing::buffered() const {
    // Sequentially consistent (free for loads on x86): the space wait below relies on it.
    return size_t(write_.load() - read_.load());
}

size_t ByteRing::put(const uint8_t* data, size_t n) {
    const uint64_t w = write_.load(std::memory_order_relaxed);
    const uint64_t r = read_.load(std::memory_order_acquire);
    n = std::min(n, size_ - size_t(w - r));
    if (n == 0) return 0;
    const size_t pos = size_t(w) & mask_;
    const size_t first = std::min(n, size_ - pos);
    std::memcpy(buf_.get() + pos, data, first);
    std::memcpy(buf_.get(), data + first, n - first);
    // Sequentially consistent, like the waiter's store of dataWanted_ in waitFor(): either it
    // sees this write position or this sees what it wants.
    write_.store(w + n);
    if (w + n < dataWanted_.load()) return n;
    {
        // Taking the lock orders this store before a waiter's predicate check: no lost wake-up.
        std::lock_guard<std::mutex> lock(waitMutex_);
    }
    waitCv_.notify_all();
    return n;
}

size_t ByteRing::peekAt(size_t offset, uint8_t* dst, size_t n) const {
    const size_t have = buffered();
    if (offset >= have) return 0;
    n = std::min(n, have - offset);
    const size_t pos = size_t(read_.load(std::memory_order_relaxed) + offset) & mask_;
    const size_t first = std::min(n, size_ - pos);
    std::memcpy(dst, buf_.get() + pos, first);
    std::memcpy(dst + first, buf_.get(), n - first);
    return n;
}

size_t ByteRing::peek(uint8_t* dst, size_t n) const { return peekAt(0, dst, n); }

void ByteRing::advance(size_t n) {
    n = std::min(n, buffered());
    read_.store(read_.load(std::memory_order_relaxed) + n);
    wakeSpaceWaiter();
}

void ByteRing::discardAll() {
    read_.store(write_.load());
    wakeSpaceWaiter();
}

void ByteRing::wakeSpaceWaiter() {
    // The read index store before this and the flag store in waitForSpace() are both
    // sequentially consistent: either the waiter sees the new read index or this sees its flag.
    // Without a waiter this costs one load.
    if (!spaceWanted_.load()) return;
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
    }
    waitCv_.notify_all();
}

bool ByteRing::waitForSpace(size_t n, std::chrono::milliseconds timeout) {
    if (freeSpace() >= n) return true;
    std::unique_lock<std::mutex> lock(waitMutex_);
    const uint64_t seen = interrupted_;
    spaceWanted_.store(true);
    waitCv_.wait_for(lock, timeout, [&] { return freeSpace() >= n || interrupted_ != seen; });
    spaceWanted_.store(false, std::memory_order_relaxed);
    return freeSpace() >= n;
}

bool ByteRing::waitFor(size_t n, std::chrono::milliseconds timeout) {
    if (buffered() >= n) return true;
    std::unique_lock<std::mutex> lock(waitMutex_);
    const uint64_t seen = interrupted_;
    dataWanted_.store(read_.load(std::memory_order_relaxed) + n);
    waitCv_.wait_for(lock, timeout, [&] { return buffered() >= n || interrupted_ != seen; });
    dataWanted_.store(~uint64_t(0), std::memory_order_relaxed);
    return buffered() >= n;
}

void ByteRing::interrupt() {
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        ++interrupted_;
    }
    waitCv_.notify_all();
}

}  // namespace kor3d
