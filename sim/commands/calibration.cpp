// Calibration and compensation commands: temperature, optical and nonlinear compensation,
// distance offset, start phase, lens correction and camera parameters, the miscellaneous block,
// the nonlinear difference table and the laser driver.
#include <cmath>

#include "commands/calibration_codec.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace calib = cmd::calib;

const std::vector<StoredSetting>& table() {
    static const std::vector<StoredSetting> rows = {
        // Written as [0x01, 0x00, 0x00, enable, 0x00]; the reply carries enable at D[2].
        StoredSetting{"temperature_compensation", calib::kTemperWrite.op, calib::kTemperRead, calib::kTemperReplyAt,
                      {0x01, 0x00}},
        storedSetting<uint8_t>("optical_compensation", calib::kOptical, 1),
        storedSetting<int16_t>("distance_offset", calib::kOffset, 0),
        storedSetting<uint8_t>("nonlinear_compensation", calib::kNonlinear, 1),
        storedSetting<uint8_t, uint16_t>("start_phase", calib::kStartPhase, 0, 0),
        storedSetting<uint8_t>("lens_correction", calib::kLens, 1),
    };
    return rows;
}

Reply calibrationSetting(HandlerContext& ctx, const Request& req) { return serveStoredSetting(table(), ctx, req); }

// 0xCB 0x03: the eight camera parameters, kept as they travel (the read 0x04 is core.cpp's).
Reply cameraParamsWrite(HandlerContext& ctx, const Request& req) {
    const auto raw = calib::parseCameraParamsWrite(viewOf(req));
    if (!raw) {
        ctx.log("camera parameters: write too short, refused");
        return noReply();
    }
    ctx.state.cameraParams = *raw;
    return ack();
}

// The 42 parameter bytes of the miscellaneous block as last written (zeros before).
std::vector<uint8_t> miscDefault() { return std::vector<uint8_t>(calib::kMiscWritePayload - 3, 0); }

// 0xB1 [Addr, 0xA1, 0x01, block] writes the block; [Addr, 0xA1, 0x02] reads its read form.
Reply misc(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    if (calib::kMiscWrite.matches(v.data, v.size)) {
        std::vector<uint8_t> block;
        if (!calib::parseMiscWrite(v) || !req.bytes(calib::kMiscWrite.paramsAt(), miscDefault().size(), block)) {
            ctx.log("miscellaneous parameters: write too short, refused");
            return noReply();
        }
        ctx.state.setSetting("misc_parameters", block);
        return ack();
    }
    if (calib::kMiscRead.matches(v.data, v.size)) {
        // Parse the stored block as if it had just arrived, to build the read form from it.
        std::vector<uint8_t> asRequest{req.address(), 0xA1, 0x01};
        const std::vector<uint8_t> block = ctx.state.setting("misc_parameters", miscDefault());
        asRequest.insert(asRequest.end(), block.begin(), block.end());
        return calib::miscReadBody(*calib::parseMiscWrite(asRequest));
    }
    return noReply();
}

// A smooth correction curve: a few millimetres, negative over the near half of the range.
calib::NonlinearTable defaultTable() {
    calib::NonlinearTable t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = int64_t(std::lround(12.0 * std::sin(double(i) * 0.105)));
    for (size_t i = 0; i < t.size() / 2; ++i) t[i] = -t[i];
    return t;
}

// 0xC1 [Addr, 0x04, 0x1E]: the nonlinear difference table.
Reply nonlinearTable(HandlerContext& ctx, const Request& req) {
    const auto p = calib::kNonlinearTableRead.parse(viewOf(req));
    if (!p || std::get<0>(*p) != calib::kNonlinearTableArgument) {
        ctx.log("nonlinear table request refused");
        return noReply();
    }
    return calib::nonlinearTableBody(defaultTable());
}

// 0xC6 [Addr, 0xA1, 0x02, 6 x (byte, u16)]: laser driver; kept, not read back.
Reply laserDriver(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    std::vector<uint8_t> groups;
    if (!calib::kLaserWrite.matches(v.data, v.size) ||
        !req.bytes(calib::kLaserWrite.paramsAt(), calib::kLaserPayload - calib::kLaserWrite.paramsAt(), groups)) {
        ctx.log("laser driver parameters refused");
        return noReply();
    }
    ctx.state.setSetting("laser_driver", groups);
    ctx.log("laser driver parameters: " + hexText(groups));
    return ack();
}

const std::vector<CommandRegistration> settingRegistrations = registerStoredSettings(table(), calibrationSetting);
const CommandRegistration registrations[] = {
    {calib::kCameraParamsWrite.code, calib::kCameraParamsWrite.head[0], cameraParamsWrite},
    {calib::kMiscWrite.code, calib::kMiscWrite.head[0], misc},
    {calib::kNonlinearTableRead.op.code, calib::kNonlinearTableRead.op.head[0], nonlinearTable},
    {calib::kLaserWrite.code, calib::kLaserWrite.head[0], laserDriver},
};

}  // namespace
}  // namespace kor3d::sim
