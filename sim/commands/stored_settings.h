// Settings the simulated camera keeps as raw bytes (CameraState::settings), served from a table
// built from the command codecs' own rows: a write stores the parameter bytes, a read answers
// them at the reply offset the host reads them from.
#pragma once

#include <string>
#include <vector>

#include "commands/wire_codec.h"
#include "sim/command_table.h"

namespace kor3d::sim {

inline cmd::View viewOf(const Request& req) { return cmd::View(req.payload, req.size); }

struct StoredSetting {
    std::string key;               // CameraState::settings key, named after the setting
    cmd::Op write;
    cmd::Op read;
    size_t replyAt = 0;            // offset of the value in the read reply
    std::vector<uint8_t> initial;  // value before any write (also its size on the wire)
};

// A row from a codec setting: key, the setting, and its initial field values.
template <typename... T>
StoredSetting storedSetting(std::string key, const cmd::Setting<cmd::Fields<T...>>& s, T... initial) {
    std::vector<uint8_t> bytes;
    cmd::Fields<T...>::append(bytes, initial...);
    return StoredSetting{std::move(key), s.write, s.read, s.replyAt, std::move(bytes)};
}

// Answers req from the rows of table: a write (the whole parameter block present) is stored and
// acknowledged, a read is answered; anything else is refused without an answer.
Reply serveStoredSetting(const std::vector<StoredSetting>& table, HandlerContext& ctx, const Request& req);

// The (code, sub-function) registrations of every row, all pointing at handler.
std::vector<CommandRegistration> registerStoredSettings(const std::vector<StoredSetting>& table, Handler handler);

// The current bytes of a row (its initial value until written).
std::vector<uint8_t> storedValue(const CameraState& state, const StoredSetting& row);

// Hex text of bytes ("0A FF"), for log lines.
std::string hexText(const uint8_t* p, size_t n);
inline std::string hexText(const std::vector<uint8_t>& v) { return hexText(v.data(), v.size()); }

}  // namespace kor3d::sim
