#include "AnnouncementRing.h"

#include "link/packet.h"

#include <cstring>

namespace kor910::search {
namespace {

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string dotted(const uint8_t* p) {
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
           std::to_string(p[3]);
}

}  // namespace

PassResult parseAnnouncement(const uint8_t* p, size_t n, Announcement& out) {
    // A device packet has at least head, L, reserved, code, CRC and tail; and its L must say
    // exactly how long it is, or CRC and tail would be looked for outside it.
    if (n < kor3d::kDeviceOverhead || readU32(p + 2) != n - 6) return PassResult::Rejected;
    const size_t l = n - 6;
    if (p[0] != 0xF5 || p[1] != 0x5F || p[l + 4] != 0x5F || p[l + 5] != 0xF5) return PassResult::Rejected;
    const uint16_t stored = static_cast<uint16_t>(p[l + 2] | p[l + 3] << 8);
    if (kor3d::crc16(p + 6, l - 4) != stored) return PassResult::Rejected;
    if (p[7] != kAnnouncementCode) return PassResult::OtherPacket;
    // A sound announcement too short to hold the port has nothing to report.
    if (n < kMinAnnouncementSize) return PassResult::Rejected;
    out.model.assign(reinterpret_cast<const char*>(p + 8), 8);
    if (out.model != kModelName) return PassResult::WrongModel;
    out.ip = dotted(p + 16);
    out.second = dotted(p + 20);
    out.third = dotted(p + 24);
    out.port = static_cast<uint16_t>(p[28] | p[29] << 8);
    return PassResult::Found;
}

bool AnnouncementRing::append(const uint8_t* data, size_t n) {
    if (n > freeSpace()) return false;
    for (size_t i = 0; i < n; ++i) {
        buffer_[write_] = data[i];
        write_ = (write_ + 1) % kRingSize;
    }
    count_ += n;
    return true;
}

void AnnouncementRing::clear() {
    count_ = 0;
    read_ = write_ = 0;
}

void AnnouncementRing::drop(size_t n) {
    if (n >= count_) {
        clear();
        return;
    }
    read_ = (read_ + n) % kRingSize;
    count_ -= n;
}

PassResult AnnouncementRing::pass() {
    if (count_ < 2) return PassResult::Idle;
    // Resynchronisation steps over two bytes at a time, as the camera's packets are read.
    if (at(0) != 0xF5 || at(1) != 0x5F) {
        drop(2);
        return PassResult::Resync;
    }
    if (count_ < 6) return PassResult::Idle;
    uint8_t head[6];
    for (size_t i = 0; i < 6; ++i) head[i] = at(i);
    const uint32_t l = readU32(head + 2);
    // A packet that cannot fit in the ring would never complete and would block every later
    // datagram: such a head is as false as an impossible length.
    if (l >= kRingSize || l + 6 > kRingSize) {
        drop(1);
        return PassResult::Resync;
    }
    const size_t total = l + 6;
    if (count_ < total) return PassResult::Idle;
    uint8_t packet[kRingSize];
    for (size_t i = 0; i < total; ++i) packet[i] = at(i);
    drop(total);
    const PassResult r = parseAnnouncement(packet, total, found_);
    if (r == PassResult::OtherPacket) clear();
    return r;
}

}  // namespace kor910::search
