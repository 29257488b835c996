#include "commands/network_codec.h"

#include <cstring>

namespace kor3d::cmd::ethernet {

Request configWrite(uint8_t addressByte, const uint8_t* address, const uint8_t* mask, const uint8_t* gateway,
                    uint16_t port) {
    Request r(kConfigWrite, addressByte);
    r.putBytes(address, 4).putBytes(mask, 4).putBytes(gateway, 4).put(port);
    return r;
}

std::optional<KOR3D_EthernetConf> parseConfigWrite(View request) {
    const size_t at = kConfigWrite.paramsAt();
    if (request.size < at + 14) return std::nullopt;
    KOR3D_EthernetConf c{};
    std::memcpy(c.address, request.data + at, 4);
    std::memcpy(c.mask, request.data + at + 4, 4);
    std::memcpy(c.gateway, request.data + at + 8, 4);
    c.port = loadLe<uint16_t>(request.data + at + 12);
    return c;
}

}  // namespace kor3d::cmd::ethernet
