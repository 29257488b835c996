/*
 * Turns the library's link counters into status-bar figures and texts. update derives a frame rate
 * from the change in announced frames between two snapshots and remembers the latest snapshot,
 * while summary and details only format. The free helpers add up the per-kind announced counts and
 * the four drop counters.
 */
#include "core/LinkHealth.h"

#include <QCoreApplication>
#include <QStringList>

namespace kor910 {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("LinkHealth", text); }

}  // namespace

uint64_t announcedFrames(const KOR3D_LinkStats& stats) {
    uint64_t total = 0;
    // Announced frames of every kind count toward the rate.
    for (uint64_t n : stats.framesAnnounced) total += n;
    return total;
}

uint64_t droppedPackets(const KOR3D_LinkStats& stats) {
    return stats.droppedBadChecksum + stats.droppedBadHead + stats.droppedBadTail + stats.droppedMalformed;
}

LinkHealthFigures LinkHealth::update(const KOR3D_LinkStats& stats, int64_t nowMs) {
    LinkHealthFigures figures;
    figures.lost = stats.framesLost;
    figures.dropped = droppedPackets(stats);
    const uint64_t announced = announcedFrames(stats);
    // Counts that went backwards were reset in the library: start the rate again.
    if (primed_ && nowMs > lastMs_ && announced >= lastAnnounced_) {
        // For example, 300 more announced frames over 10000 ms gives 30.0 frames per second.
        figures.framesPerSecond = double(announced - lastAnnounced_) * 1000.0 / double(nowMs - lastMs_);
    }
    // The baseline moves even when no rate was computed, so the next call measures from this
    // snapshot.
    primed_ = true;
    lastAnnounced_ = announced;
    lastMs_ = nowMs;
    return figures;
}

QString LinkHealth::summary(const LinkHealthFigures& figures) {
    return tr("链路：%1 帧/秒  丢失 %2  丢弃 %3")
        .arg(figures.framesPerSecond, 0, 'f', 1)
        .arg(figures.lost)
        .arg(figures.dropped);
}

QString LinkHealth::details(const KOR3D_LinkStats& s) {
    static const char* const kKinds[KOR3D_FRAME_KIND_COUNT] = {
        QT_TRANSLATE_NOOP("LinkHealth", "简单深度"), QT_TRANSLATE_NOOP("LinkHealth", "全深度"),
        QT_TRANSLATE_NOOP("LinkHealth", "幅值"),     QT_TRANSLATE_NOOP("LinkHealth", "全ROI"),
        QT_TRANSLATE_NOOP("LinkHealth", "简单ROI"),  QT_TRANSLATE_NOOP("LinkHealth", "实体ROI")};
    QStringList lines;
    for (int kind = 0; kind < KOR3D_FRAME_KIND_COUNT; ++kind) {
        // A kind with neither decoded nor announced frames gets no line.
        if (s.framesDecoded[kind] == 0 && s.framesAnnounced[kind] == 0) continue;
        lines << tr("%1帧：解码 %2，通知 %3").arg(tr(kKinds[kind])).arg(s.framesDecoded[kind]).arg(s.framesAnnounced[kind]);
    }
    lines << tr("丢失帧（帧计数）：%1").arg(s.framesLost);
    lines << tr("丢弃包：校验错 %1，包头错 %2，包尾错 %3，格式错 %4")
                 .arg(s.droppedBadChecksum)
                 .arg(s.droppedBadHead)
                 .arg(s.droppedBadTail)
                 .arg(s.droppedMalformed);
    lines << tr("接收字节：%1").arg(s.bytesReceived);
    lines << tr("心跳：发送 %1，未应答 %2").arg(s.heartbeatsSent).arg(s.heartbeatsMissed);
    lines << tr("接收缓冲最高：%1 字节").arg(s.streamRingHighWater);
    // Microseconds are shown as milliseconds with two decimals, so 1234 becomes 1.23.
    lines << tr("延迟（毫秒）：最近 %1，平均 %2，最大 %3")
                 .arg(s.latencyLastUs / 1000.0, 0, 'f', 2)
                 .arg(s.latencyMeanUs / 1000.0, 0, 'f', 2)
                 .arg(s.latencyMaxUs / 1000.0, 0, 'f', 2);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kor910
