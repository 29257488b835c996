// Core commands: address query, version, serial number, output data kind and depth form, run
// mode, heartbeat, and the read of the camera parameters the SDK takes at connect.
#include <cstdio>
#include <string>

#include "sim/command_table.h"

namespace kor3d::sim {
namespace {

std::string hex(uint8_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", unsigned(v));
    return buf;
}

// 0xBA [0xFF, 0x02]: D[0] = the camera's address byte.
Reply addressQuery(HandlerContext& ctx, const Request& req) {
    if (req.sub() != sub::Read) return noReply();
    return std::vector<uint8_t>{ctx.state.addressByte};
}

// 0xA0 [Addr]: six version bytes.
Reply deviceVersion(HandlerContext& ctx, const Request&) {
    return std::vector<uint8_t>(ctx.state.version.begin(), ctx.state.version.end());
}

// 0xA1 [Addr, 0x02]: the serial number text, without a terminating zero.
Reply serialNumber(HandlerContext& ctx, const Request&) {
    return std::vector<uint8_t>(ctx.state.serialNumber.begin(), ctx.state.serialNumber.end());
}

// A write of one byte at payload offset 2, or a read of it. accept says which values the camera
// takes; others are refused without an answer (the caller then sees a time-out, not a success).
template <typename Accept>
Reply byteSetting(HandlerContext& ctx, const Request& req, uint8_t& field, const char* name, Accept accept) {
    if (req.sub() == sub::Read) return std::vector<uint8_t>{field};
    if (req.sub() != sub::Write) return noReply();
    uint8_t v = 0;
    if (!req.u8(2, v)) {
        ctx.log(std::string(name) + ": write without a value refused");
        return noReply();
    }
    if (!accept(v)) {
        ctx.log(std::string(name) + ": value " + hex(v) + " refused");
        return noReply();
    }
    field = v;
    return ack();
}

// 0xA2: output data kind, 1 amplitude or 3 depth.
Reply outputKind(HandlerContext& ctx, const Request& req) {
    return byteSetting(ctx, req, ctx.state.outputKind, "output data kind",
                       [](uint8_t v) { return v == output_kind::Amplitude || v == output_kind::Depth; });
}

// 0xBB: depth data form, 0 full or 1 simple.
Reply depthForm(HandlerContext& ctx, const Request& req) {
    return byteSetting(ctx, req, ctx.state.depthForm, "depth data form",
                       [](uint8_t v) { return v == depth_form::Full || v == depth_form::Simple; });
}

// 0xA3 [Addr, 0x01, mode]: standby, one frame, or continuous frames. The SDK does not wait for
// the answer; the camera sends one anyway (D[0] = the mode now in force).
Reply runMode(HandlerContext& ctx, const Request& req) {
    uint8_t mode = 0;
    if (req.sub() != sub::Write || !req.u8(2, mode)) return noReply();
    CameraState& s = ctx.state;
    switch (mode) {
    case run_mode::Standby:
    case run_mode::Continuous:
        s.singleShotsPending = 0;
        break;
    case run_mode::Single:
        ++s.singleShotsPending;
        break;
    default:
        ctx.log("run mode " + hex(mode) + " refused");
        return noReply();
    }
    s.runMode = mode;
    return std::vector<uint8_t>{mode};
}

// 0xBF [Addr, 0x04]: heartbeat. A small body echoing the sub-function.
Reply heartbeat(HandlerContext&, const Request&) { return std::vector<uint8_t>{0x04}; }

// 0xCB [Addr, 0x04]: the eight camera parameters, each value x 1,000,000 as signed 32-bit.
Reply cameraParamsRead(HandlerContext& ctx, const Request&) {
    std::vector<uint8_t> out;
    out.reserve(32);
    for (int32_t v : ctx.state.cameraParams) putI32(out, v);
    return out;
}

const CommandRegistration registrations[] = {
    {0xBA, addressQuery},
    {0xA0, deviceVersion},
    {0xA1, sub::Read, serialNumber},
    {0xA2, outputKind},
    {0xBB, depthForm},
    {0xA3, runMode},
    {0xBF, 0x04, heartbeat},
    {0xCB, 0x04, cameraParamsRead},
};

}  // namespace
}  // namespace kor3d::sim
