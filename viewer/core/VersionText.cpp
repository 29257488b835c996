#include "core/VersionText.h"

#include <cstring>

namespace kor910 {

QString versionText(const uint8_t (&version)[6]) {
    return QStringLiteral("20%1-%2-%3 V%4.%5 Rev:%6")
        .arg(version[0])
        .arg(version[1])
        .arg(version[2])
        .arg(version[3])
        .arg(version[4])
        .arg(version[5]);
}

QString serialNumberText(const char* sn, size_t capacity) {
    // Bounded: a reply without its terminating zero must not run past the buffer.
    const size_t length = strnlen(sn, capacity);
    QString text = QString::fromLatin1(sn, static_cast<int>(length));
    text.remove(QLatin1Char('-'));
    return text;
}

}  // namespace kor910
