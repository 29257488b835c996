// The byte ring in which the device search collects UDP datagrams, and the parse of camera
// announcements out of it. Plain C++ over bytes (no Qt, no sockets), shared by UdpFifoThread,
// the fuzz target and the tests. Not thread-safe: UdpFifoThread guards it with its mutex.
//
// Announcement (a device packet): F5 5F, L (u32 LE, bytes after the L field), reserved, code
// 0xB9, model name (8 characters) at 8, address at 16, two further addresses at 20 and 24, TCP
// port (u16 LE) at 28, CRC-16 at L + 2 over offsets 6 .. L + 1, 5F F5 at L + 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kor910::search {

constexpr size_t kRingSize = 1024;
constexpr uint8_t kAnnouncementCode = 0xB9;
constexpr char kModelName[] = "KOR3D910";
// An announcement reaches at least up to its port: 30 bytes, plus CRC and tail.
constexpr size_t kMinAnnouncementSize = 34;

struct Announcement {
    std::string model;
    std::string ip;       // "a.b.c.d"
    std::string second;   // formatted, not used
    std::string third;
    uint16_t port = 0;
};

enum class PassResult {
    Idle,          // fewer than 2 bytes, or a head whose packet is not complete yet
    Resync,        // bytes before a packet head were dropped
    Rejected,      // a whole packet failed its check (markers, CRC, length) and is gone
    OtherPacket,   // a sound packet that is not an announcement: the rest of the ring is gone
    WrongModel,    // an announcement of another model
    Found,         // an announcement of our model; see announcement()
};

class AnnouncementRing {
public:
    // Appends a whole datagram when the free space holds it; otherwise drops it and returns false.
    bool append(const uint8_t* data, size_t n);
    void clear();
    size_t count() const { return count_; }
    size_t freeSpace() const { return kRingSize - count_; }

    // One pass of the parse: looks at the front of the ring and consumes what it decides on.
    PassResult pass();
    // The announcement of the last pass that returned Found.
    const Announcement& announcement() const { return found_; }

private:
    uint8_t at(size_t i) const { return buffer_[(read_ + i) % kRingSize]; }
    void drop(size_t n);

    std::array<uint8_t, kRingSize> buffer_{};
    size_t count_ = 0;
    size_t read_ = 0;
    size_t write_ = 0;
    Announcement found_;
};

// Checks one whole datagram as the ring does with a complete packet; Found fills out.
PassResult parseAnnouncement(const uint8_t* packet, size_t n, Announcement& out);

}  // namespace kor910::search
