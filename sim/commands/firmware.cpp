// Firmware transfer (0xA1 0xC3 0x3C ...): announcement, frames, overwrite. The camera counts
// what arrives and checks the total against the announcement before "overwriting".
#include "commands/firmware_codec.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace fw = cmd::fw;

Reply announce(HandlerContext& ctx, const cmd::View v) {
    const auto p = fw::kAnnounce.parse(v);
    if (!p) return noReply();
    const auto [format, size] = *p;
    CameraState::FirmwareTransfer& t = ctx.state.firmware;
    t.announced = true;
    t.format = format;
    t.announcedSize = size;
    t.frames = 0;
    t.bytes = 0;
    ctx.log("firmware: announced format " + hexText(&format, 1) + ", " + std::to_string(size) + " bytes");
    return ack();
}

Reply frame(HandlerContext& ctx, const cmd::View v) {
    CameraState::FirmwareTransfer& t = ctx.state.firmware;
    const auto data = fw::parseFrame(v);
    if (!data) {
        ctx.log("firmware: frame whose length byte does not match its size refused");
        return noReply();
    }
    if (!t.announced) {
        ctx.log("firmware: frame without announcement refused");
        return noReply();
    }
    ++t.frames;
    t.bytes += data->size;
    return ack();
}

Reply overwrite(HandlerContext& ctx) {
    CameraState::FirmwareTransfer& t = ctx.state.firmware;
    const std::string counted = std::to_string(t.bytes) + " bytes in " + std::to_string(t.frames) + " frames";
    if (!t.announced || t.bytes != t.announcedSize) {
        ++t.refusedOverwrites;
        ctx.log("firmware: overwrite refused, " + counted + (t.announced ? ", announced " + std::to_string(t.announcedSize) : ", nothing announced"));
        t.announced = false;
        return noReply();
    }
    ++t.overwrites;
    t.announced = false;
    ctx.log("firmware: overwrite done, " + counted + " (format " + hexText(&t.format, 1) + ")");
    return ack();
}

Reply firmware(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    if (fw::kAnnounce.op.matches(v.data, v.size)) return announce(ctx, v);
    if (fw::kFrame.matches(v.data, v.size)) return frame(ctx, v);
    if (fw::kOverwrite.matches(v.data, v.size)) return overwrite(ctx);
    ctx.log("firmware: unknown operation refused");
    return noReply();
}

const CommandRegistration registrations[] = {
    {fw::kCode, fw::kMarker0, firmware},
};

}  // namespace
}  // namespace kor3d::sim
