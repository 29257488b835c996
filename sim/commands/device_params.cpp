// Core device parameters besides those of core.cpp: measure mode, integration time, HDR, flip
// and mirror, frame-rate divider, watchdog, external temperature, software reset.
#include "commands/core_codec.h"
#include "sim/commands/profiles.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace core = cmd::core;

const std::vector<StoredSetting>& table() {
    static const std::vector<StoredSetting> rows = {
        storedSetting<uint8_t>("measure_mode", core::kMeasureMode, 1),
        storedSetting<uint32_t>("integration_time", core::kIntegTime, 1000),
        storedSetting<uint8_t>("hdr", core::kHdr, 0),
        storedSetting<uint8_t>("flip_mirror", core::kFlipMirror, 1),
        storedSetting<uint8_t>("fps_divider", core::kFpsDivider, 1),
        storedSetting<uint8_t>("watchdog", core::kWatchdog, 0),
    };
    return rows;
}

Reply deviceSetting(HandlerContext& ctx, const Request& req) { return serveStoredSetting(table(), ctx, req); }

// 0xC7 [Addr, 0x01]: the external sensor's temperature in tenths of a degree.
Reply externalTemperature(HandlerContext& ctx, const Request&) {
    return ctx.state.setting("external_temperature", core::temperatureBody(25.1));
}

// 0xC9 [Addr, 0x01]: the camera restarts its measurement core with what it would power on with.
Reply softwareReset(HandlerContext& ctx, const Request&) {
    applyPowerOnConfiguration(ctx);
    ctx.state.runMode = run_mode::Standby;
    ctx.state.singleShotsPending = 0;
    ctx.log("software reset: configuration reloaded, standby");
    return ack();
}

const std::vector<CommandRegistration> settingRegistrations = registerStoredSettings(table(), deviceSetting);
const CommandRegistration registrations[] = {
    {core::kTemperatureRead.code, core::kTemperatureRead.head[0], externalTemperature},
    {core::kSoftwareReset.code, core::kSoftwareReset.head[0], softwareReset},
};

}  // namespace
}  // namespace kor3d::sim
