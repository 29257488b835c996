// The viewer's own record of the edge filter. The library keeps the edge filter only in memory
// (it starts at on / 300 on every link), so the filter window stores what the user wrote in
// "filterConfig/filterConfig.ini" below the working directory and shows that file's values in
// place of the library's when it opens; the main window applies them when a device connects.
#pragma once

#include <QString>

#include <cstdint>

namespace kor910::settings {

struct EdgeFilterSetting {
    bool enable = true;
    uint32_t threshold = 300;
    bool operator==(const EdgeFilterSetting& o) const { return enable == o.enable && threshold == o.threshold; }
};

enum class EdgeFileStatus {
    Ok,
    DirectoryBlocked,  // "filterConfig" could not be created (a file of that name is in the way)
    WriteFailed,       // the directory is there but the file could not be written
};

class EdgeFilterFile {
public:
    // The file lives in "filterConfig" below baseDir; an empty baseDir is the canonical path of
    // the working directory at the time of each call.
    explicit EdgeFilterFile(QString baseDir = QString());

    QString path() const;

    // Reads EDGE_FILTER_CONFIG/ENABLE (boolean) and EDGE_FILTER_CONFIG/THRESHOLD (unsigned); a
    // missing key reads as the value a new file gets. Without a file the directory and a file with ENABLE 1 and THRESHOLD 300 are created.
    struct Loaded {
        EdgeFileStatus status = EdgeFileStatus::Ok;
        EdgeFilterSetting setting;  // the defaults when the file could not be created
    };
    Loaded load() const;

    // The file's values when there is a file; false (nothing created) when there is none.
    bool read(EdgeFilterSetting& setting) const;

    // Writes ENABLE (1 or 0) and THRESHOLD (the field's text as typed), creating the directory and
    // the file first when they are missing.
    EdgeFileStatus save(bool enable, const QString& thresholdText) const;

    // The warning shown for EdgeFileStatus::DirectoryBlocked.
    static QString directoryBlockedText(bool english);

private:
    QString directory() const;
    EdgeFileStatus create() const;

    QString baseDir_;
};

}  // namespace kor910::settings
