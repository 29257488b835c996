// The one reader of /proc/meminfo: total and available physical memory.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kor910 {

struct MemInfo {
    std::optional<uint64_t> totalBytes;      // "MemTotal"
    std::optional<uint64_t> availableBytes;  // "MemAvailable"
};

// Parses the text of /proc/meminfo ("MemTotal:  16318480 kB" lines).
MemInfo parseMemInfo(const QByteArray& text);
// Reads <procRoot>/meminfo; empty fields when it cannot be read.
MemInfo readMemInfo(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace kor910
