/*
 * Shows a job's progress on one FILE stream. On a terminal it draws a 30-cell bar rewritten in
 * place with \r; elsewhere it prints plain lines throttled through lastShown_. finish ends the
 * bar's line.
 */
#include "cli/progress.h"

#include <unistd.h>

namespace kor3d::cli {

Progress::Progress(std::string label, uint64_t total, std::FILE* out)
    : label_(std::move(label)), total_(total), out_(out), terminal_(isatty(fileno(out)) == 1) {}

void Progress::update(uint64_t done) {
    // A total of 0 counts as done. For done=7 of total=20 the result is 35%, which fills 35*30/100
    // = 10 cells.
    const int percent = total_ == 0 ? 100 : int(done * 100 / total_);
    if (terminal_) {
        // The final step always redraws.
        if (percent == lastShown_ && done != total_) return;
        lastShown_ = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::fprintf(out_, "\r%s [%s%s] %3d%% %llu/%llu", label_.c_str(), std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(kWidth - filled), ' ').c_str(), percent, (unsigned long long)done,
                     (unsigned long long)total_);
        drawn_ = true;
    } else {
        // Small jobs: every step; large ones: every tenth.
        const int step = total_ <= 20 ? int(done) : percent / 10;
        if (step == lastShown_) return;
        lastShown_ = step;
        std::fprintf(out_, "%s %llu/%llu (%d%%)\n", label_.c_str(), (unsigned long long)done,
                     (unsigned long long)total_, percent);
    }
    std::fflush(out_);
}

void Progress::finish() {
    if (terminal_ && drawn_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    drawn_ = false;
}

}  // namespace kor3d::cli
