/*
 * Settings kept as raw bytes are served from a table. A row's write op stores exactly as many
 * parameter bytes as its initial value holds, and its read op answers the stored bytes after
 * replyAt zero bytes. registerStoredSettings points both ops of every row at one handler that
 * calls serveStoredSetting.
 */
#include "sim/commands/stored_settings.h"

#include <cstdio>

namespace kor3d::sim {

std::vector<uint8_t> storedValue(const CameraState& state, const StoredSetting& row) {
    return state.setting(row.key, row.initial);
}

// The first row whose write op or read op matches answers; within a row the write is tried before
// the read. A write keeps only initial.size() bytes starting at paramsAt, and any extra bytes are
// ignored.
Reply serveStoredSetting(const std::vector<StoredSetting>& table, HandlerContext& ctx, const Request& req) {
    for (const StoredSetting& row : table) {
        if (row.write.code == req.code && row.write.matches(req.payload, req.size)) {
            const size_t at = row.write.paramsAt();
            std::vector<uint8_t> value;
            if (!req.bytes(at, row.initial.size(), value)) {
                ctx.log(row.key + ": write too short, refused");
                return noReply();
            }
            ctx.state.setSetting(row.key, value);
            return ack();
        }
        if (row.read.code == req.code && row.read.matches(req.payload, req.size)) {
            // The value follows replyAt zero bytes; for example replyAt 2 with a stored value of
            // {0x05} gives the body {0x00, 0x00, 0x05}.
            std::vector<uint8_t> body(row.replyAt, 0);
            const std::vector<uint8_t> value = storedValue(ctx.state, row);
            body.insert(body.end(), value.begin(), value.end());
            return body;
        }
    }
    ctx.log("setting command with unknown operation refused");
    return noReply();
}

std::vector<CommandRegistration> registerStoredSettings(const std::vector<StoredSetting>& table, Handler handler) {
    std::vector<CommandRegistration> regs;
    for (const StoredSetting& row : table) {
        regs.emplace_back(row.write.code, row.write.head[0], handler);
        regs.emplace_back(row.read.code, row.read.head[0], handler);
    }
    return regs;
}

std::string hexText(const uint8_t* p, size_t n) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        // A space is put before every byte except the first, so there is no trailing space.
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", unsigned(p[i]));
        out += buf;
    }
    return out;
}

}  // namespace kor3d::sim
