// Ethernet configuration (0xB9) and digital ports (0xB8 inputs, 0xB0 outputs).
#include <cstdio>

#include "commands/network_codec.h"
#include "sim/commands/profiles.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace ethernet = cmd::ethernet;
namespace io = cmd::io;

std::string describe(const CameraState::Ethernet& e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u mask %u.%u.%u.%u gateway %u.%u.%u.%u port %u", e.address[0],
                  e.address[1], e.address[2], e.address[3], e.mask[0], e.mask[1], e.mask[2], e.mask[3], e.gateway[0],
                  e.gateway[1], e.gateway[2], e.gateway[3], unsigned(e.port));
    return buf;
}

// 0xB9 0x05 stores a new configuration (it is never applied to a real interface); 0xB9 0xFF
// keeps it over a restart.
Reply ethernetConfig(HandlerContext& ctx, const Request& req) {
    const auto c = ethernet::parseConfigWrite(viewOf(req));
    if (!c) {
        ctx.log("Ethernet configuration: write too short, refused");
        return noReply();
    }
    CameraState::Ethernet& e = ctx.state.ethernet;
    std::copy(c->address, c->address + 4, e.address.begin());
    std::copy(c->mask, c->mask + 4, e.mask.begin());
    std::copy(c->gateway, c->gateway + 4, e.gateway.begin());
    e.port = c->port;
    ctx.log("Ethernet configuration stored (not applied): " + describe(e));
    return ack();
}

Reply ethernetSave(HandlerContext& ctx, const Request&) {
    ctx.state.ethernetSaved = ctx.state.ethernet;
    persistState(ctx);
    ctx.log("Ethernet configuration saved: " + describe(ctx.state.ethernetSaved));
    return ack();
}

// The port's slot, or nullptr (logged) for a port number the camera does not have.
CameraState::Port* portSlot(HandlerContext& ctx, uint8_t port, bool input) {
    if (input ? io::inputPortValid(port) : io::outputPortValid(port))
        return input ? &ctx.state.inputs[size_t(port - 1)] : &ctx.state.outputs[size_t(port - 10)];
    ctx.log(std::string(input ? "input" : "output") + " port " + std::to_string(port) + " refused");
    return nullptr;
}

Reply port(HandlerContext& ctx, const Request& req, bool input) {
    const cmd::View v = viewOf(req);
    const auto& write = input ? io::kInputWrite : io::kOutputWrite;
    const auto& read = input ? io::kInputRead : io::kOutputRead;
    if (write.op.matches(v.data, v.size)) {
        const auto p = write.parse(v);
        if (!p) return noReply();
        const auto [number, function, polarity] = *p;
        CameraState::Port* slot = portSlot(ctx, number, input);
        const bool functionOk = input ? io::inputFunctionValid(function) : io::outputFunctionValid(function);
        if (slot == nullptr || !functionOk || !io::polarityValid(polarity)) return noReply();
        *slot = CameraState::Port{function, polarity};
        // The host does not wait for an answer to an input configuration: none is sent, so a
        // late one cannot be taken for the reply to the host's next command.
        if (input) return noReply();
        return ack();
    }
    if (read.op.matches(v.data, v.size)) {
        const auto p = read.parse(v);
        if (!p) return noReply();
        const CameraState::Port* slot = portSlot(ctx, std::get<0>(*p), input);
        if (slot == nullptr) return noReply();
        std::vector<uint8_t> body;
        io::PortReply::append(body, slot->function, slot->polarity);
        return body;
    }
    return noReply();
}

Reply inputPort(HandlerContext& ctx, const Request& req) { return port(ctx, req, true); }
Reply outputPort(HandlerContext& ctx, const Request& req) { return port(ctx, req, false); }

const CommandRegistration registrations[] = {
    {ethernet::kConfigWrite.code, ethernet::kConfigWrite.head[0], ethernetConfig},
    {ethernet::kSave.code, ethernet::kSave.head[0], ethernetSave},
    {io::kInputWrite.op.code, inputPort},
    {io::kOutputWrite.op.code, outputPort},
};

}  // namespace
}  // namespace kor3d::sim
