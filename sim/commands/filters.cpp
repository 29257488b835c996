// Filter commands: smoothing filter (0xAF) and simple Kalman filter (0xBC).
#include "commands/filter_codec.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace filter = cmd::filter;

const std::vector<StoredSetting>& table() {
    static const std::vector<StoredSetting> rows = {
        storedSetting<uint8_t, uint32_t>("smoothing_filter", filter::kSmooth, filter::kFactorySmoothType,
                                         filter::kFactorySmoothArgument),
    };
    return rows;
}

// A write whose type byte at offset 2 is not below kSmoothTypeCount is refused here, so it is
// never stored; every other request goes to the stored-setting table.
Reply smoothing(HandlerContext& ctx, const Request& req) {
    uint8_t type = 0;
    if (req.sub() == 0x01 && req.u8(2, type) && type >= filter::kSmoothTypeCount) {
        ctx.log("smoothing filter type " + std::to_string(type) + " refused");
        return noReply();
    }
    return serveStoredSetting(table(), ctx, req);
}

// Kalman filter: the switch (0xA1), the parameters (0xA2) and the read of both (0x02), kept as
// [enable] and [K x 1000, frames, noise threshold].
const std::vector<uint8_t> kKalmanOff{0x00};
// Used until parameters are written: K of 0.5 (500 / 1000), 3 frames and a noise threshold of 20.
std::vector<uint8_t> kalmanDefaults() {
    std::vector<uint8_t> v;
    filter::KalmanParams::append(v, 500, 3, 20);
    return v;
}

Reply kalman(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    switch (req.sub()) {
    case 0xA1: {
        const auto p = filter::kKalmanEnable.parse(v);
        if (!p) return noReply();
        // Any nonzero enable value is stored as 1, so a read reports only 0 or 1.
        ctx.state.setSetting("kalman_enable", {uint8_t(std::get<0>(*p) != 0 ? 1 : 0)});
        return ack();
    }
    case 0xA2: {
        std::vector<uint8_t> params;
        // Exactly kSize bytes are kept from the parameter offset; a shorter payload gets no reply
        // and extra bytes are ignored.
        if (!req.bytes(filter::kKalmanParams.op.paramsAt(), filter::KalmanParams::kSize, params))
            return noReply();
        ctx.state.setSetting("kalman_params", params);
        return ack();
    }
    case 0x02: {
        // The read body is the enable byte followed by the parameter bytes, each falling back to
        // its default when never written.
        std::vector<uint8_t> body = ctx.state.setting("kalman_enable", kKalmanOff);
        const std::vector<uint8_t> params = ctx.state.setting("kalman_params", kalmanDefaults());
        body.insert(body.end(), params.begin(), params.end());
        return body;
    }
    default: return noReply();
    }
}

const std::vector<CommandRegistration> settingRegistrations = registerStoredSettings(table(), smoothing);
const CommandRegistration registrations[] = {
    {filter::kKalmanRead.code, kalman},
};

}  // namespace
}  // namespace kor3d::sim
