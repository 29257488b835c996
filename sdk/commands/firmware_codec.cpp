#include "commands/firmware_codec.h"

namespace kor3d::cmd::fw {

std::optional<Request> frameWrite(uint8_t addressByte, const uint8_t* data, size_t n) {
    if (n > kMaxFrameData) return std::nullopt;
    Request r(kFrame, addressByte);
    r.put(uint8_t(n)).putBytes(data, n);
    return r;
}

std::optional<View> parseFrame(View request) {
    const size_t at = kFrame.paramsAt();
    if (request.size < at + 1) return std::nullopt;
    const size_t n = request.data[at];
    if (request.size - at - 1 != n) return std::nullopt;
    return View(request.data + at + 1, n);
}

}  // namespace kor3d::cmd::fw
