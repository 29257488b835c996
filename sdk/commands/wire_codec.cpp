#include "commands/wire_codec.h"

#include <cmath>
#include <limits>

namespace kor3d::cmd {

Request::Request(const Op& op, uint8_t addressByte) : op_(op) {
    put(addressByte);
    putBytes(op.head.data(), op.headLen);
}

bool Request::reserve(size_t n) {
    if (overflow_ || bytes_.size() - size_ < n) {
        overflow_ = true;
        return false;
    }
    return true;
}

Request& Request::putBytes(const uint8_t* p, size_t n) {
    if (n == 0) return *this;
    if (p == nullptr || !reserve(n)) {
        overflow_ = true;
        return *this;
    }
    std::memcpy(bytes_.data() + size_, p, n);
    size_ += n;
    return *this;
}

std::optional<int32_t> toFixed32(double v, double scale) {
    const double scaled = std::trunc(v * scale);
    if (!std::isfinite(scaled)) return std::nullopt;
    if (scaled < double(std::numeric_limits<int32_t>::min()) || scaled > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(scaled);
}

std::optional<int64_t> toInteger(double v) {
    const double t = std::trunc(v);
    if (!std::isfinite(t)) return std::nullopt;
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
    return int64_t(t);
}

}  // namespace kor3d::cmd
