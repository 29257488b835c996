// Progress of a long job on stderr: a redrawn bar on a terminal, plain lines otherwise (one per
// tenth of the job, so logs stay short).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kor3d::cli {

class Progress {
public:
    Progress(std::string label, uint64_t total, std::FILE* out = stderr);
    void update(uint64_t done);
    void finish();  // ends the bar's line

private:
    std::string label_;
    uint64_t total_;
    std::FILE* out_;
    bool terminal_;
    int lastShown_ = -1;  // percent on a terminal, tenth otherwise
    bool drawn_ = false;
};

}  // namespace kor3d::cli
