/*
 * Pulls MemTotal and MemAvailable out of meminfo text and turns their kB figures into bytes.
 * parseMemInfo runs kibField over each line, and readMemInfo hands it a file's contents.
 */
#include "core/MemInfo.h"

#include <QFile>
#include <QList>

namespace kor910 {

namespace {

// The colon belongs to the prefix, so a key only matches its exact name. For example, "MemTotal:
// 16318480 kB" simplifies to "16318480 kB", and its first field gives 16318480 * 1024 =
// 16710123520 bytes. A non-numeric first field gives nullopt.
std::optional<uint64_t> kibField(const QByteArray& line, const char* key) {
    const QByteArray prefix = QByteArray(key) + ':';
    if (!line.startsWith(prefix)) return std::nullopt;
    const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
    bool ok = false;
    const uint64_t kib = parts.value(0).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return kib * 1024;
}

}  // namespace

MemInfo parseMemInfo(const QByteArray& text) {
    MemInfo info;
    for (const QByteArray& line : text.split('\n')) {
        // Each field keeps the first line that parses; later lines with the same key are ignored.
        if (!info.totalBytes) info.totalBytes = kibField(line, "MemTotal");
        if (!info.availableBytes) info.availableBytes = kibField(line, "MemAvailable");
    }
    return info;
}

MemInfo readMemInfo(const QString& procRoot) {
    QFile file(procRoot + QStringLiteral("/meminfo"));
    // An unreadable file leaves both fields empty rather than failing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseMemInfo(file.readAll());
}

}  // namespace kor910
