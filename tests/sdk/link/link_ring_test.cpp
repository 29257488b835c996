// The byte ring between the receive thread and its two readers.
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "link/byte_ring.h"

using namespace kor3d;
using namespace std::chrono_literals;

// With a 16-byte ring: put 12, consume 10, then 12 more cross the end (2 + 12 = 14 buffered), and
// of the next 12 only 2 fit. peek then returns 11 and 12, then 1..12, then 1 and 2, and peekAt
// from offset 14 finds only those last 2 bytes.
TEST(ByteRing, WrapsAroundAndDropsWhatDoesNotFit) {
    ByteRing ring(16);
    std::vector<uint8_t> in(12);
    std::iota(in.begin(), in.end(), 1);
    ASSERT_EQ(ring.put(in.data(), 12), 12u);
    ring.advance(10);
    ASSERT_EQ(ring.put(in.data(), 12), 12u);  // crosses the end of the buffer
    EXPECT_EQ(ring.buffered(), 14u);
    EXPECT_EQ(ring.put(in.data(), 12), 2u) << "only the free space is taken";

    std::vector<uint8_t> out(16);
    ASSERT_EQ(ring.peek(out.data(), 16), 16u);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[13], 12);
    EXPECT_EQ(out[15], 2);
    EXPECT_EQ(ring.peekAt(14, out.data(), 5), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(ring.buffered(), 16u) << "peeking does not consume";
    ring.discardAll();
    EXPECT_EQ(ring.buffered(), 0u);
    ring.put(in.data(), 3);
    EXPECT_EQ(ring.buffered(), 3u) << "bytes put after a discard are kept";
}

// The producer puts one byte at a time, so the wait must end on the running total reaching 8, not
// on a single put.
TEST(ByteRing, WaitEndsWhenEnoughArrivesOrOnInterrupt) {
    ByteRing ring(1024);
    EXPECT_FALSE(ring.waitFor(1, 5ms));
    std::thread producer([&] {
        const uint8_t bytes[8] = {};
        for (int i = 0; i < 8; ++i) ring.put(bytes, 1);
    });
    EXPECT_TRUE(ring.waitFor(8, 5s));
    producer.join();

    // Interrupt until the waiter has returned: the first interrupt may come before it waits.
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        while (!returned) {
            ring.interrupt();
            std::this_thread::sleep_for(1ms);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // 100 bytes never arrive, so only an interrupt can end this wait well before its 10 s.
    EXPECT_FALSE(ring.waitFor(100, 10s));
    returned = true;
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "an interrupt ends the wait";
}
