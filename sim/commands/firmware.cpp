// Firmware transfer (0xA1 0xC3 0x3C ...): announcement, frames, overwrite. The camera counts
// what arrives, refuses bytes beyond the announced size, and checks the total against the
// announcement before "overwriting". An accepted firmware image changes the version the camera
// reports: to the one the image carries after a leading model name, else one revision up.
#include <algorithm>
#include <cstring>

#include "commands/firmware_codec.h"
#include "link/packet.h"
#include "sim/announcement.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace fw = cmd::fw;

// A new announcement discards any earlier counts, seeds the CRC with 0xFFFF and clears the head
// buffer, so it restarts an unfinished transfer.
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
    t.crc = 0xFFFF;
    t.head.fill(0);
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
    // A frame that would pass the announced size is refused whole and changes no count; with 1000
    // announced and 900 received, a 200-byte frame is refused.
    if (t.bytes + data->size > t.announcedSize) {
        ctx.log("firmware: frame beyond the announced " + std::to_string(t.announcedSize) + " bytes refused");
        return noReply();
    }
    // Only the image's first head.size() bytes are kept, for the model-name check at overwrite.
    for (size_t i = 0; i < data->size && t.bytes + i < t.head.size(); ++i) t.head[t.bytes + i] = data->data[i];
    // The CRC continues from the previous value, so it covers all accepted frames in arrival
    // order.
    t.crc = crc16(data->data, data->size, t.crc);
    ++t.frames;
    t.bytes += data->size;
    return ack();
}

Reply overwrite(HandlerContext& ctx) {
    CameraState::FirmwareTransfer& t = ctx.state.firmware;
    const std::string counted = std::to_string(t.bytes) + " bytes in " + std::to_string(t.frames) + " frames";
    // Overwrite needs an announcement and exactly the announced byte count; a refusal also ends
    // the transfer, so the image must be announced and sent again.
    if (!t.announced || t.bytes != t.announcedSize) {
        ++t.refusedOverwrites;
        ctx.log("firmware: overwrite refused, " + counted + (t.announced ? ", announced " + std::to_string(t.announcedSize) : ", nothing announced"));
        t.announced = false;
        return noReply();
    }
    ++t.overwrites;
    t.announced = false;
    t.installedCrc = t.crc;
    t.installedSize = static_cast<uint32_t>(t.bytes);
    // Only format 0xAA changes the version: when at least a full head arrived and it starts with
    // the model name, the bytes after the name are copied over the version; otherwise the last
    // version byte goes up by one.
    if (t.format == 0xAA) {
        const size_t nameLength = sizeof(kModelName) - 1;
        if (t.bytes >= t.head.size() && std::memcmp(t.head.data(), kModelName, nameLength) == 0)
            std::copy(t.head.begin() + nameLength, t.head.end(), ctx.state.version.begin());
        else
            ++ctx.state.version[5];
    }
    ctx.log("firmware: overwrite done, " + counted + " (format " + hexText(&t.format, 1) + ")");
    return ack();
}

Reply firmware(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    // The operations are tried in this order; a payload matching none of them is logged and gets
    // no reply.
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
