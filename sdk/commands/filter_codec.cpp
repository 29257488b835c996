/*
 * Builds a Kalman write as an enable request and, only when enabling, a parameter request with K
 * scaled to thousandths. Decoding divides K back and reduces enable to 0 or 1.
 */
#include "commands/filter_codec.h"

namespace kor3d::cmd::filter {

std::optional<KalmanWrite> kalmanWrite(uint8_t addressByte, const Kalman& k) {
    KalmanWrite w{kKalmanEnable.encode(addressByte, uint8_t(k.enable != 0 ? 1 : 0)), std::nullopt};
    // Disabling sends no parameters.
    if (k.enable == 0) return w;
    const auto fixed = toFixed32(k.k, kKalmanScale);
    if (!fixed) return std::nullopt;
    w.params = kKalmanParams.encode(addressByte, *fixed, k.frames, k.noiseThreshold);
    return w;
}

std::optional<Kalman> kalmanReply(View reply) {
    const auto v = KalmanReply::read(reply);
    if (!v) return std::nullopt;
    const auto [enable, k, frames, noise] = *v;
    return Kalman{uint8_t(enable != 0 ? 1 : 0), double(k) / kKalmanScale, frames, noise};
}

}  // namespace kor3d::cmd::filter
