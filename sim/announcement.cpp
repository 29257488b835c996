/*
 * Builds the camera's UDP announcement packet from its addresses and TCP port, and turns dotted
 * IPv4 text into the four-byte form the packet carries.
 */
#include "sim/announcement.h"

#include <arpa/inet.h>

#include <cstring>

#include "link/packet.h"

namespace kor3d::sim {

std::vector<uint8_t> announcementPacket(const Ipv4& address, const Ipv4& mask, const Ipv4& gateway,
                                        uint16_t tcpPort) {
    std::vector<uint8_t> body(22, 0);  // offsets 8 .. 29 of the packet
    std::memcpy(body.data(), kModelName, 8);
    std::memcpy(body.data() + 8, address.data(), 4);
    std::memcpy(body.data() + 12, mask.data(), 4);
    std::memcpy(body.data() + 16, gateway.data(), 4);
    // The port goes little-endian, while the addresses stay first octet first.
    writeLe16(body.data() + 20, tcpPort);
    return devicePacket(packet_code::Announcement, body);
}

bool parseIpv4(const std::string& text, Ipv4& out) {
    in_addr a{};
    // Anything but a valid dotted address leaves out untouched.
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    std::memcpy(out.data(), &a.s_addr, 4);  // network order: first octet first
    return true;
}

}  // namespace kor3d::sim
