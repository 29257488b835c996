// How the viewer writes the camera's 6-byte version record (year - 2000, month, day, major,
// minor, revision): "2021-6-9 V1.1 Rev:2", every number decimal without padding.
#pragma once

#include <QString>

#include <cstdint>

namespace kor910 {

QString versionText(const uint8_t (&version)[6]);

// The serial number as shown: the text up to its terminating zero, every "-" removed.
QString serialNumberText(const char* sn, size_t capacity);

}  // namespace kor910
