#include "commands/roi_codec.h"

namespace kor3d::cmd::roi {

std::optional<KOR3D_RoiConf> confReply(View reply) {
    const auto v = ConfReply::read(reply);
    if (!v) return std::nullopt;
    const auto [first, enabled, left, top, right, bottom] = *v;
    // Fields of a packed record are assigned one by one (no references into it).
    KOR3D_RoiConf c{};
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.first = first;
    c.enabled = enabled > 0 ? 1 : 0;
    return c;
}

std::optional<uint8_t> enableReply(View reply) {
    const auto v = Fields<uint8_t, uint8_t>::read(reply);
    if (!v) return std::nullopt;
    return uint8_t(std::get<1>(*v) > 0 ? 1 : 0);
}

std::optional<KOR3D_SolidRoiConf> solidConfReply(View reply) {
    const auto v = SolidConfReply::read(reply);
    if (!v) return std::nullopt;
    const auto [first, enabled, left, top, right, bottom, reference, rangeMax, rangeMin, alarm] = *v;
    KOR3D_SolidRoiConf c{};
    c.first = first;
    c.enabled = enabled > 0 ? 1 : 0;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.referenceDistance = reference;
    c.rangeMax = rangeMax;
    c.rangeMin = rangeMin;
    c.alarmThreshold = alarm;
    return c;
}

std::vector<uint8_t> confBody(const KOR3D_RoiConf& c) {
    std::vector<uint8_t> body;
    ConfReply::append(body, c.first, c.enabled, c.left, c.top, c.right, c.bottom);
    return body;
}

std::vector<uint8_t> solidConfBody(const KOR3D_SolidRoiConf& c) {
    std::vector<uint8_t> body;
    SolidConfReply::append(body, c.first, c.enabled, c.left, c.top, c.right, c.bottom, c.referenceDistance,
                           c.rangeMax, c.rangeMin, c.alarmThreshold);
    return body;
}

}  // namespace kor3d::cmd::roi
