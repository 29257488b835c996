// Single-producer single-consumer byte ring with blocking waits.
//
// The receive thread is the only producer; one consumer (the command exchange or the stream
// thread) peeks, advances and discards. Indices grow monotonically and are taken modulo the
// power-of-two size, so "buffered" is write - read without wrap-around cases.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kor3d {

class ByteRing {
public:
    explicit ByteRing(size_t sizePow2);

    size_t capacity() const { return size_; }
    size_t buffered() const;
    size_t freeSpace() const { return size_ - buffered(); }
    // Positions counted from the ring's creation: bytes ever taken out and ever put in.
    uint64_t readPosition() const { return read_.load(std::memory_order_acquire); }
    uint64_t writePosition() const { return write_.load(std::memory_order_acquire); }

    // Producer: copies at most freeSpace() bytes (the rest is dropped) and wakes waiters.
    size_t put(const uint8_t* data, size_t n);

    // Consumer: copies min(n, buffered) bytes from the read position without advancing.
    size_t peek(uint8_t* dst, size_t n) const;
    // Consumer: copies bytes [offset, offset + n) of the buffered data, without advancing.
    size_t peekAt(size_t offset, uint8_t* dst, size_t n) const;
    void advance(size_t n);
    // Consumer: forgets everything buffered so far. Bytes put afterwards are kept.
    void discardAll();

    // Consumer: waits until at least n bytes are buffered, the time-out passes or interrupt() is
    // called. Returns true when n bytes are there.
    bool waitFor(size_t n, std::chrono::milliseconds timeout);
    // Wakes every waiter (used when stopping the consumer's thread).
    void interrupt();

    // Producer: waits until at least n bytes are free, the time-out passes or interrupt() is
    // called. Returns true when there is room. Lets the producer hold data back (in the socket)
    // instead of dropping it while the consumer catches up.
    bool waitForSpace(size_t n, std::chrono::milliseconds timeout);

private:
    void wakeSpaceWaiter();

    const size_t size_;
    const size_t mask_;
    std::unique_ptr<uint8_t[]> buf_;
    std::atomic<uint64_t> write_{0};  // written by the producer only
    std::atomic<uint64_t> read_{0};   // written by the consumer only
    std::mutex waitMutex_;            // pairs with waitCv_; guards interrupted_
    std::condition_variable waitCv_;
    uint64_t interrupted_ = 0;        // guarded by waitMutex_; bumped by interrupt()
    std::atomic<bool> spaceWanted_{false};  // set by a producer waiting in waitForSpace()
    // Write position a consumer waiting in waitFor() needs (none: the largest value), so that
    // the producer wakes it only once there is enough, not at every put.
    std::atomic<uint64_t> dataWanted_{~uint64_t(0)};
};

}  // namespace kor3d
