/*
 * Runs the ROI command sequences declared in the header as straight-line calls into the KOR3D
 * library on one device handle, with the caller's Pause between commands. Several sequences wrap
 * themselves in a ContinuousPause: it puts a running continuous measurement in standby when built
 * and asks for it again at the end, whether through measure(), resume() or the destructor on an
 * early return. After each write the camera accepts, the matching RoiTables entry is updated. The
 * refreshRequest and roiChanged flags tell the viewer to take the next frame as a refresh and to
 * redraw. A failure returns at once with a Failure code and, where one is known, the ROI id.
 */
#include "RoiSequences.h"

#include "KOR3D_SDK.h"

#include <chrono>
#include <thread>

namespace kor910::roi {
namespace {

// Both spacings go through the caller's Pause, which by default sleeps that many milliseconds.
constexpr int kBetweenIds = 10;    // ms between the reads and writes of two ROI settings
constexpr int kBetweenClears = 2;  // ms between the two writes that clear a ROI

// Every library call returns a status byte, and only KOR3D_OK counts as success.
bool ok(uint8_t result) { return result == KOR3D_OK; }

void setRunMode(uint8_t handle, uint8_t mode) {
    // Run-mode results are not examined: the camera answers with frames, not with a state.
    KOR3D_SetRunMode(handle, mode);
}

// Pauses continuous measurement for the length of a sequence and resumes it at the end. A
// sequence that stops early resumes it too, so the live image does not freeze while the run
// button still says it runs.
class ContinuousPause {
public:
    ContinuousPause(uint8_t handle, bool running) : handle_(handle), running_(running) {
        // Standby is sent only when continuous measurement was running; otherwise the object sends
        // nothing until measure() asks for a single measurement.
        if (running_) setRunMode(handle_, KOR3D_RUN_STANDBY);
    }
    ~ContinuousPause() {
        // done_ is still false on every early return, so this is where a sequence that stopped
        // partway restores continuous mode; after measure() or resume() it sends nothing, which
        // avoids a second run-mode command.
        if (running_ && !done_) setRunMode(handle_, KOR3D_RUN_CONTINUOUS);
    }
    // Copying is deleted so that two objects cannot each restore the run mode of one pause.
    ContinuousPause(const ContinuousPause&) = delete;
    ContinuousPause& operator=(const ContinuousPause&) = delete;
    // The end of a successful sequence: continuous measurement again, else one measurement.
    void measure() {
        // When continuous measurement was stopped, the sequence ends with one single measurement,
        // so the image shows the new settings.
        setRunMode(handle_, running_ ? KOR3D_RUN_CONTINUOUS : KOR3D_RUN_SINGLE);
        done_ = true;
    }
    // The end of a sequence that takes no measurement of its own.
    void resume() {
        if (running_) setRunMode(handle_, KOR3D_RUN_CONTINUOUS);
        done_ = true;
    }

private:
    uint8_t handle_;
    bool running_;
    bool done_ = false;
};

// Reads the camera's ROI group; false when the read fails or names a group the camera does not keep.
bool readGroup(uint8_t handle, uint8_t* group) {
    uint8_t g = 0;
    // g indexes the per-group tables, so a group of kGroups or more is treated like a failed read;
    // *group is written only on success.
    if (!ok(KOR3D_GetROIGroup(handle, &g)) || g >= kGroups) return false;
    *group = g;
    return true;
}

// A roi of -1 marks a failure that belongs to no single ROI.
SequenceResult fail(Failure f, int roi = -1) {
    SequenceResult r;
    r.failure = f;
    r.roi = roi;
    return r;
}

}  // namespace

void sleepPause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// version[4] is the minor and version[5] the revision. Minor 1 with revision 4 gives false; minor
// 1 with revision 5, or minor 2 with any revision, gives true.
bool firmwareReadsSolidRois(const uint8_t (&version)[6]) { return !(version[4] == 1 && version[5] < 5); }

ConnectRoiResult readRoisAtConnect(uint8_t handle, const uint8_t (&version)[6], RoiTables& tables, const Pause& pause) {
    ConnectRoiResult result;
    const bool solid = firmwareReadsSolidRois(version);
    for (uint8_t g = 0; g < kGroups; ++g) {
        uint8_t readBack = 0;
        // Selecting the group and reading it back must both succeed. Any failure returns with ok
        // false, and roiState then reflects only the entries stored so far.
        if (!ok(KOR3D_SetROIGroup(handle, g)) || !ok(KOR3D_GetROIGroup(handle, &readBack))) return result;
        for (uint8_t k = 0; k < kRoisPerGroup; ++k) {
            KOR3D_RoiConf conf{};
            if (!ok(KOR3D_GetROIConfById(handle, k, &conf))) return result;
            KOR3D_SolidRoiConf solidConf{};
            if (solid && !ok(KOR3D_GetSolidROIConfById(handle, k, &solidConf))) return result;
            // roiState becomes true as soon as any stored entry makes storeConnectRead return
            // true; later entries cannot reset it.
            if (tables.storeConnectRead(g, k, conf, solid ? &solidConf : nullptr)) result.roiState = true;
            pause(kBetweenIds);
        }
        // Group 0 is selected again after each group, so the loop leaves the camera on group 0.
        if (!ok(KOR3D_SetROIGroup(handle, 0))) return result;
    }
    result.ok = true;
    return result;
}

ConnectRoiResult rereadRoisOnSwitch(uint8_t handle, RoiTables& tables, const Pause& pause) {
    ConnectRoiResult result;
    uint8_t g = 0;
    // If the group read fails, nothing in the tables changes.
    if (!readGroup(handle, &g)) return result;
    tables.currentGroup = g;
    for (uint8_t k = 0; k < kRoisPerGroup; ++k) {
        KOR3D_RoiConf conf{};
        KOR3D_SolidRoiConf solid{};
        if (!ok(KOR3D_GetROIConfById(handle, k, &conf)) || !ok(KOR3D_GetSolidROIConfById(handle, k, &solid)))
            return result;
        // A failure at a later id leaves ids before it already overwritten with this device's
        // values.
        tables.roiConf[g][k] = conf;
        tables.solidConf[g][k] = solid;
        pause(kBetweenIds);
    }
    // The drawing table is rebuilt only after all ids were read, because every failed read returns
    // before this line.
    tables.rebuildDrawingFromSolid(g);
    result.roiState = tables.anyEnabled(g);
    result.ok = true;
    return result;
}

SendRoiResult sendDrawnRoi(uint8_t handle, RoiTables& tables, int roi, double rangeMaxM, double rangeMinM,
                           bool continuousRunning, const SendHooks& hooks) {
    SendRoiResult result;
    result.roi = roi;
    // The returned copy keeps whatever roi, group and reference were already filled in; failWith
    // sets only the failure.
    auto failWith = [&](Failure f) {
        result.failure = f;
        return result;
    };
    // An out-of-range id is reported before any command is sent. No ContinuousPause exists yet, so
    // the run mode is left untouched.
    if (roi < 0 || roi >= kRoisPerGroup) return failWith(Failure::WriteFailed);
    const auto k = uint8_t(roi);
    // From here on, every failing return resumes continuous measurement through this object's
    // destructor.
    ContinuousPause run(handle, continuousRunning);

    uint8_t g = 0;
    if (!readGroup(handle, &g)) return failWith(Failure::ReadFailed);
    result.group = g;
    hooks.pause(kBetweenIds);

    // The rectangle comes from the drawing of the camera's group g, which may differ from
    // tables.currentGroup.
    const Rect& r = tables.drawing[g][k].rect;
    if (!ok(KOR3D_SetROIRegion(handle, k, uint16_t(r.left), uint16_t(r.top), uint16_t(r.right), uint16_t(r.bottom))))
        return failWith(Failure::WriteFailed);
    // The solidConf entry mirrors each value only after the camera has accepted the write.
    KOR3D_SolidRoiConf& entry = tables.solidConf[g][k];
    entry.left = uint16_t(r.left);
    entry.top = uint16_t(r.top);
    entry.right = uint16_t(r.right);
    entry.bottom = uint16_t(r.bottom);
    hooks.pause(kBetweenIds);

    constexpr uint16_t kProvisionalReference = 1000;
    constexpr int kMeasurementWaitMs = 2000;  // a single measurement's frame, however loaded the PC
    // The ROI gets a provisional reference before it is enabled; the measured average replaces it
    // at the end.
    if (!ok(KOR3D_SetRoiReferenceRange(handle, k, kProvisionalReference))) return failWith(Failure::WriteFailed);
    hooks.pause(kBetweenIds);

    const uint16_t maxMm = metresToMm(rangeMaxM), minMm = metresToMm(rangeMinM);
    if (!ok(KOR3D_SetRoiLimitRange(handle, k, maxMm, minMm))) return failWith(Failure::WriteFailed);
    // The provisional reference is stored only here, together with the limits, once both writes
    // have been accepted.
    entry.referenceDistance = kProvisionalReference;
    entry.rangeMax = maxMm;
    entry.rangeMin = minMm;
    hooks.pause(kBetweenIds);

    if (!ok(KOR3D_SetSolidROIEnable(handle, k, 1))) return failWith(Failure::WriteFailed);
    entry.enabled = 1;
    hooks.pause(kBetweenIds);

    // One frame of the enabled ROI: its average distance becomes the reference.
    const uint64_t seen = hooks.framesSeen ? hooks.framesSeen() : 0;
    setRunMode(handle, KOR3D_RUN_SINGLE);
    hooks.waitProcessingEvents(100);
    // Without the frame hooks, only the two 100 ms event waits separate the measurement from the
    // read of its average.
    if (hooks.waitForFrameAfter) hooks.waitForFrameAfter(seen, kMeasurementWaitMs);
    // Without an averageDistance hook, the reference sent and stored is 0.
    const uint16_t average = hooks.averageDistance ? hooks.averageDistance(roi) : 0;
    hooks.waitProcessingEvents(100);

    if (!ok(KOR3D_SetRoiReferenceRange(handle, k, average))) return failWith(Failure::WriteFailed);
    entry.referenceDistance = average;
    result.reference = average;
    // measure() issues its own run-mode command after the single measurement above: continuous
    // again, or one more single measurement that uses the final reference.
    run.measure();
    tables.refreshRequest = true;
    tables.roiChanged = true;
    return result;
}

void refreshImage(uint8_t handle, RoiTables& tables, bool continuousRunning) {
    // No ContinuousPause here: this command is itself the refresh, and the flag makes the main
    // window take the next frame as one.
    setRunMode(handle, continuousRunning ? KOR3D_RUN_CONTINUOUS : KOR3D_RUN_SINGLE);
    tables.refreshRequest = true;
}

SendRoiResult readGroupOnOpen(uint8_t handle, RoiTables& tables, bool continuousRunning, const Pause& pause) {
    SendRoiResult result;
    uint8_t g = 0;
    // On a failed read, group stays -1 and no refresh is asked for.
    if (!readGroup(handle, &g)) {
        result.failure = Failure::ReadFailed;
        return result;
    }
    result.group = g;
    pause(kBetweenIds);
    refreshImage(handle, tables, continuousRunning);
    return result;
}

SequenceResult selectDrawingGroup(uint8_t handle, RoiTables& tables, int g, bool continuousRunning) {
    ContinuousPause run(handle, continuousRunning);
    // The range check runs before the write. On either failure, the destructor of run restores
    // continuous measurement and the table keeps its old group.
    if (g < 0 || g >= kGroups || !ok(KOR3D_SetROIGroup(handle, uint8_t(g)))) return fail(Failure::WriteFailed);
    tables.currentGroup = uint8_t(g);
    tables.roiChanged = true;
    run.measure();
    return SequenceResult{};
}

void applyReferenceSlider(uint8_t handle, RoiTables& tables, int roi, uint16_t referenceMm, bool continuousRunning) {
    // An invalid id sends nothing and leaves the run mode alone.
    if (roi < 0 || roi >= kRoisPerGroup) return;
    ContinuousPause run(handle, continuousRunning);
    KOR3D_SetRoiReferenceRange(handle, uint8_t(roi), referenceMm);
    // The table takes referenceMm whatever the camera answered, in the configuration of
    // tables.currentGroup.
    tables.currentSolid(roi).referenceDistance = referenceMm;
    run.measure();
    // Only while continuous measurement runs is the next frame flagged as a refresh.
    if (continuousRunning) tables.refreshRequest = true;
    tables.roiChanged = true;
}

SequenceResult clearRoi(uint8_t handle, RoiTables& tables, int g, int roi, bool continuousRunning, const Pause& pause) {
    if (g < 0 || g >= kGroups || roi < 0 || roi >= kRoisPerGroup) return fail(Failure::WriteFailed, roi);
    const auto k = uint8_t(roi);
    // No ContinuousPause here; continuous measurement keeps running through both writes.
    if (!ok(KOR3D_SetSolidROIEnable(handle, k, 0))) return fail(Failure::WriteFailed, roi);
    // The enable flag is cleared in the current group's configuration, while the drawing entry
    // below is the one of group g.
    tables.currentSolid(roi).enabled = 0;
    pause(kBetweenClears);
    if (!ok(KOR3D_SetROIRegion(handle, k, 0, 0, 0, 0))) return fail(Failure::WriteFailed, roi);
    pause(kBetweenClears);
    DrawEntry& e = tables.drawing[size_t(g)][k];
    // An entry that was never drawn leaves the tables' group, drawing mark and image as they were.
    if (e.drawn) {
        e.drawn = false;
        e.rect = Rect{};
        tables.currentGroup = uint8_t(g);
        tables.drawMark = kNoDrawing;
        refreshImage(handle, tables, continuousRunning);
    }
    return SequenceResult{};
}

SequenceResult clearAllRois(uint8_t handle, RoiTables& tables, bool continuousRunning, const Pause& pause) {
    // Continuous measurement stays marked running: the refresh at the end asks for it again.
    if (continuousRunning) setRunMode(handle, KOR3D_RUN_STANDBY);
    for (uint8_t k = 0; k < kRoisPerGroup; ++k) {
        if (!ok(KOR3D_SetSolidROIEnable(handle, k, 0))) {
            // Without a ContinuousPause, each failing return asks for continuous measurement again
            // by hand.
            if (continuousRunning) setRunMode(handle, KOR3D_RUN_CONTINUOUS);
            return fail(Failure::WriteFailed, k);
        }
        tables.currentSolid(k).enabled = 0;
        pause(kBetweenClears);
        if (!ok(KOR3D_SetROIRegion(handle, k, 0, 0, 0, 0))) {
            if (continuousRunning) setRunMode(handle, KOR3D_RUN_CONTINUOUS);
            return fail(Failure::WriteFailed, k);
        }
        pause(kBetweenClears);
        // A drawing entry is cleared only after both camera writes for that id succeeded, so a
        // failure at id k leaves ids before k cleared on both sides and later ids untouched.
        DrawEntry& e = tables.currentDrawGroup()[k];
        e.drawn = false;
        e.rect = Rect{};
    }
    // This refresh is what asks for continuous measurement again on success.
    refreshImage(handle, tables, continuousRunning);
    return SequenceResult{};
}

bool readConfigTable(uint8_t handle, RoiTables& tables) {
    uint8_t g = 0;
    const bool groupRead = readGroup(handle, &g);
    // When the group read fails, the eight reads below still go into the tables' previous current
    // group.
    if (groupRead) tables.currentGroup = g;
    for (uint8_t k = 0; k < kRoisPerGroup; ++k) {
        KOR3D_SolidRoiConf conf{};
        // A failed read of one id leaves that entry as it was and moves on to the next id.
        if (ok(KOR3D_GetSolidROIConfById(handle, k, &conf))) tables.currentSolid(k) = conf;
    }
    return groupRead;
}

SequenceResult sendConfigTable(uint8_t handle, RoiTables& tables, const std::array<RowValues, kRoisPerGroup>& rows,
                               bool continuousRunning, const Pause& pause) {
    ContinuousPause run(handle, continuousRunning);
    pause(kBetweenIds);
    uint8_t g = 0;
    if (!readGroup(handle, &g)) return fail(Failure::ReadFailed);
    pause(kBetweenIds);
    for (uint8_t k = 0; k < kRoisPerGroup; ++k) {
        // Entries of the camera's group g are used, and rows is indexed by ROI id; disabled ids
        // are skipped and keep their table values.
        KOR3D_SolidRoiConf& entry = tables.solidConf[g][k];
        if (entry.enabled == 0) continue;
        const auto send = solidSendOf(rows[k]);
        // solidSendOf gives nothing for a rejected row. ROIs before this one stay sent, and the
        // destructor of run restores continuous measurement.
        if (!send) return fail(Failure::RangeCheck, k);
        // As the camera's firmware expects them: the results of these three are not examined.
        KOR3D_SetRoiLimitRange(handle, k, send->rangeMaxMm, send->rangeMinMm);
        pause(kBetweenIds);
        KOR3D_SetRoiReferenceRange(handle, k, send->referenceMm);
        pause(kBetweenIds);
        // The table takes these values whatever the camera answered to the unchecked writes.
        entry.referenceDistance = send->referenceMm;
        entry.rangeMax = send->rangeMaxMm;
        entry.rangeMin = send->rangeMinMm;
        KOR3D_SetRoiAlarmThresholde(handle, k, send->alarmThreshold);
        entry.alarmThreshold = send->alarmThreshold;
        // The enable is the only write in the loop whose result stops the sequence.
        if (!ok(KOR3D_SetSolidROIEnable(handle, k, 1))) return fail(Failure::WriteFailed, k);
        entry.enabled = 1;
        pause(kBetweenIds);
    }
    tables.refreshRequest = true;
    tables.roiChanged = true;
    run.measure();
    return SequenceResult{};
}

void refreshConfigTable(uint8_t handle, RoiTables& tables, bool continuousRunning) {
    ContinuousPause run(handle, continuousRunning);
    readConfigTable(handle, tables);
    // resume() rather than measure(): no single measurement is taken when continuous measurement
    // was stopped. A failed group read is not reported.
    run.resume();
}

SequenceResult changeConfigGroup(uint8_t handle, RoiTables& tables, int g, bool continuousRunning) {
    ContinuousPause run(handle, continuousRunning);
    // On failure nothing is read and the table keeps its old group.
    if (g < 0 || g >= kGroups || !ok(KOR3D_SetROIGroup(handle, uint8_t(g)))) return fail(Failure::WriteFailed);
    tables.currentGroup = uint8_t(g);
    tables.roiChanged = true;
    // The group was just set, so a failed group read here still reads the table of g.
    readConfigTable(handle, tables);
    run.resume();
    return SequenceResult{};
}

}  // namespace kor910::roi
