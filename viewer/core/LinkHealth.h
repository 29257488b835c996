// What the status bar says about the current camera's link: frames per second, frames the camera
// counted but we never got, and packets we threw away, from the library's link statistics. Plain
// code: the main window feeds it a snapshot once a second and shows the texts.
#pragma once

#include "KOR3D_SDK.h"

#include <QString>

#include <cstdint>

namespace kor910 {

struct LinkHealthFigures {
    double framesPerSecond = 0;  // announced frames since the previous snapshot
    uint64_t lost = 0;           // since connect (or the last reset of the counts)
    uint64_t dropped = 0;        // all four drop reasons together
};

uint64_t announcedFrames(const KOR3D_LinkStats& stats);
uint64_t droppedPackets(const KOR3D_LinkStats& stats);

class LinkHealth {
public:
    // A snapshot of the device's counts at nowMs (a monotonic clock). The first snapshot after a
    // reset has no rate yet (0 frames/s).
    LinkHealthFigures update(const KOR3D_LinkStats& stats, int64_t nowMs);
    // Another device became current, or the counts were reset.
    void reset() { primed_ = false; }

    // "链路：30.0 帧/秒  丢失 0  丢弃 0" in the installed language.
    static QString summary(const LinkHealthFigures& figures);
    // Every count, one per line, for the tool tip.
    static QString details(const KOR3D_LinkStats& stats);

private:
    bool primed_ = false;
    uint64_t lastAnnounced_ = 0;
    int64_t lastMs_ = 0;
};

}  // namespace kor910
