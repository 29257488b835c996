// The UDP datagram with which a camera makes itself known (device packet code 0xB9).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kor3d::sim {

constexpr char kModelName[] = "KOR3D910";  // eight characters, no terminator on the wire

using Ipv4 = std::array<uint8_t, 4>;  // first octet first

// Model name at offset 8, address at 16, mask at 20, gateway at 24, TCP port at 28.
std::vector<uint8_t> announcementPacket(const Ipv4& address, const Ipv4& mask, const Ipv4& gateway,
                                        uint16_t tcpPort);
// Parses a dotted IPv4 address; false when text is not one.
bool parseIpv4(const std::string& text, Ipv4& out);

}  // namespace kor3d::sim
