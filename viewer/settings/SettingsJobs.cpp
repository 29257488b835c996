/*
 * Runs each settings read or write as a fixed sequence of library calls on one device handle and
 * turns the library's result codes into a Notice plus plain values. Every public job first rejects
 * a handle past the device range, then calls the library in order, waiting through the caller's
 * Pause between commands. Reads return a Read<T>: on any failure a freshly built default record,
 * so partial values never leak, except fillDebugSetting, which keeps what it got. Writes validate
 * field text before sending anything, so a refused parameter never reaches the camera.
 */
#include "SettingsJobs.h"

#include <chrono>
#include <thread>

namespace kor910::settings {

namespace {

// Any handle at or above KOR3D_MAX_DEVICES counts as no device; every public job tests this before
// its first library call.
bool noDevice(uint8_t handle) { return handle >= KOR3D_MAX_DEVICES; }
bool ok(uint8_t result) { return result == KOR3D_OK; }
// Maps a library result to the two notices a write can report, so each setter reports only Success
// or WriteFailed once its checks pass.
Notice written(uint8_t result) { return ok(result) ? Notice::Success : Notice::WriteFailed; }

// Builds a default-valued Read carrying only the notice, which discards any fields a caller had
// already filled.
template <typename T>
Read<T> failed(Notice notice) {
    Read<T> r;
    r.notice = notice;
    return r;
}

}  // namespace

// Blocks the calling thread for the given time.
Pause sleepingPause() {
    return [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// ---- Basic settings ------------------------------------------------------------------------------

Read<BasicValues> fillBasicSetting(uint8_t handle, const Pause& pause) {
    // Reads go straight into r.value; on any failure a new default record is returned instead of
    // r.
    if (noDevice(handle)) return failed<BasicValues>(Notice::DeviceNotConnected);
    Read<BasicValues> r;
    BasicValues& v = r.value;
    uint8_t hdr = 0;
    // The measure-mode read reports success even without an answer; 0 then shows no selection.
    uint8_t mode = 0;
    // HDR is read into a local and copied into the record only after all five reads succeed.
    if (!ok(KOR3D_GetHDREnable(handle, &hdr))) return failed<BasicValues>(Notice::ReadFailed);
    pause(kCommandPauseMs);
    // The || chain short-circuits, so the first failing read skips the reads after it and no pause
    // follows.
    if (!ok(KOR3D_GetIntegTime(handle, &v.integration.microseconds)) || !ok(KOR3D_GetOffset(handle, &v.offset)) ||
        !ok(KOR3D_GetFlipAndMirror(handle, &v.flipMirror)))
        return failed<BasicValues>(Notice::ReadFailed);
    pause(kCommandPauseMs);
    // On success notice stays None, which Read::ok() also accepts.
    if (!ok(KOR3D_GetMeasureMode(handle, &mode))) return failed<BasicValues>(Notice::ReadFailed);
    v.integration.hdr = hdr != 0;
    v.measureMode = mode;
    return r;
}

Read<uint8_t> readMeasureMode(uint8_t handle) {
    if (noDevice(handle)) return failed<uint8_t>(Notice::DeviceNotConnected);
    Read<uint8_t> r;
    if (!ok(KOR3D_GetMeasureMode(handle, &r.value))) return failed<uint8_t>(Notice::ReadFailed);
    return r;
}

// Combo items are zero-based and the camera's modes start at 1: index 2 sends mode 3.
Notice writeMeasureMode(uint8_t handle, int index) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    if (index < 0) return Notice::ParameterError;
    return written(KOR3D_SetMeasureMode(handle, uint8_t(index + 1)));
}

Read<IntegrationValues> readIntegration(uint8_t handle, const Pause& pause) {
    if (noDevice(handle)) return failed<IntegrationValues>(Notice::DeviceNotConnected);
    Read<IntegrationValues> r;
    uint8_t hdr = 0;
    if (!ok(KOR3D_GetHDREnable(handle, &hdr))) return failed<IntegrationValues>(Notice::ReadFailed);
    pause(kCommandPauseMs);
    if (!ok(KOR3D_GetIntegTime(handle, &r.value.microseconds))) return failed<IntegrationValues>(Notice::ReadFailed);
    r.value.hdr = hdr != 0;
    return r;
}

// fieldText starts as the caller's text, so an early no-device return leaves the field as it was.
IntegrationWritten writeIntegration(uint8_t handle, bool hdrChecked, const QString& fieldText, const Pause& pause) {
    IntegrationWritten w;
    w.fieldText = fieldText;
    if (noDevice(handle)) {
        w.notice = Notice::DeviceNotConnected;
        return w;
    }
    const IntegrationWrite plan = planIntegrationWrite(hdrChecked, fieldText);
    // The plan may rewrite the text, and that rewritten text is returned even when the plan is
    // refused.
    w.fieldText = plan.fieldText;
    if (plan.refused) {
        w.notice = Notice::ParameterError;
        return w;
    }
    // With HDR on, the integration time is not sent at all.
    if (plan.hdr) {
        w.notice = written(KOR3D_SetHDREnable(handle, 1));
        return w;
    }
    uint8_t result = KOR3D_SetHDREnable(handle, 0);
    // If turning HDR off fails, the time is never sent and that first failure is reported.
    if (ok(result)) {
        pause(kCommandPauseMs);
        result = KOR3D_SetIntegTime(handle, plan.microseconds);
    }
    w.notice = written(result);
    return w;
}

Read<int16_t> readOffset(uint8_t handle) {
    if (noDevice(handle)) return failed<int16_t>(Notice::DeviceNotConnected);
    Read<int16_t> r;
    if (!ok(KOR3D_GetOffset(handle, &r.value))) return failed<int16_t>(Notice::ReadFailed);
    return r;
}

// Parsing and range handling live in planOffsetWrite; only a refused plan stops the write.
Notice writeOffset(uint8_t handle, const QString& fieldText) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    const OffsetWrite plan = planOffsetWrite(fieldText);
    if (plan.refused) return Notice::ParameterError;
    return written(KOR3D_SetOffset(handle, plan.millimetres));
}

Read<uint8_t> readFlipMirror(uint8_t handle) {
    if (noDevice(handle)) return failed<uint8_t>(Notice::DeviceNotConnected);
    Read<uint8_t> r;
    if (!ok(KOR3D_GetFlipAndMirror(handle, &r.value))) return failed<uint8_t>(Notice::ReadFailed);
    return r;
}

// Same mapping as the measure mode: item index 0 sends 1.
Notice writeFlipMirror(uint8_t handle, int index) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    if (index < 0) return Notice::ParameterError;
    return written(KOR3D_SetFlipAndMirror(handle, uint8_t(index + 1)));
}

// ---- Filter settings -----------------------------------------------------------------------------

FilterFill fillFilterSetting(uint8_t handle, const Pause& pause, const EdgeFilterFile& file) {
    // fileStatus keeps its default on every early return, so a failed read carries no file
    // warning.
    FilterFill fill;
    if (noDevice(handle)) {
        fill.read = failed<FilterValues>(Notice::DeviceNotConnected);
        return fill;
    }
    // Smoothing is read first and alone; its failure stops before the pause and the other reads.
    const Read<SmoothValues> smooth = readSmoothFilter(handle);
    if (!smooth.ok()) {
        fill.read = failed<FilterValues>(Notice::ReadFailed);
        return fill;
    }
    pause(kCommandPauseMs);
    const Read<KalmanValues> kalman = readKalmanFilter(handle);
    // The edge filter is read only after a successful Kalman read, so a Kalman failure makes no
    // further library call.
    const Read<EdgeFilterSetting> edge = kalman.ok() ? readEdgeFilter(handle) : failed<EdgeFilterSetting>(Notice::ReadFailed);
    if (!kalman.ok() || !edge.ok()) {
        fill.read = failed<FilterValues>(Notice::ReadFailed);
        return fill;
    }
    fill.read.value.smooth = smooth.value;
    fill.read.value.kalman = kalman.value;
    fill.read.value.edge = edge.value;
    // The file is loaded only after all three library reads succeed, and its status is reported
    // whatever it is.
    const EdgeFilterFile::Loaded loaded = file.load();
    fill.fileStatus = loaded.status;
    // A file that could not be created leaves the library's values on show.
    if (loaded.status == EdgeFileStatus::Ok || loaded.status == EdgeFileStatus::WriteFailed)
        fill.read.value.edge = loaded.setting;
    return fill;
}

Read<EdgeFilterSetting> readEdgeFilter(uint8_t handle) {
    if (noDevice(handle)) return failed<EdgeFilterSetting>(Notice::DeviceNotConnected);
    Read<EdgeFilterSetting> r;
    uint8_t enable = 0;
    if (!ok(KOR3D_GetEdgeFilter(handle, &enable, &r.value.threshold))) return failed<EdgeFilterSetting>(Notice::ReadFailed);
    r.value.enable = enable != 0;
    return r;
}

// Without a readable file the library keeps its current setting and None tells the caller nothing
// was sent.
Notice applyEdgeFilterFile(uint8_t handle, const EdgeFilterFile& file) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    EdgeFilterSetting setting;
    if (!file.read(setting)) return Notice::None;
    return written(KOR3D_SetEdgeFilter(handle, setting.enable ? 1 : 0, setting.threshold));
}

// fileStatus is left at its default unless the library accepted the setting.
EdgeWritten writeEdgeFilter(uint8_t handle, bool enable, const QString& thresholdText, const EdgeFilterFile& file) {
    EdgeWritten w;
    if (noDevice(handle)) w.notice = Notice::DeviceNotConnected;
    else if (thresholdText.isEmpty()) w.notice = Notice::ParameterError;
    else {
        // The threshold text goes through unsignedOrZero for the library, but the file is saved
        // with the original text.
        w.notice = written(KOR3D_SetEdgeFilter(handle, enable ? 1 : 0, unsignedOrZero(thresholdText)));
        if (w.notice == Notice::Success) w.fileStatus = file.save(enable, thresholdText);
    }
    return w;
}

Read<SmoothValues> readSmoothFilter(uint8_t handle) {
    if (noDevice(handle)) return failed<SmoothValues>(Notice::DeviceNotConnected);
    Read<SmoothValues> r;
    if (!ok(KOR3D_GetSmoothFilter(handle, &r.value.type, &r.value.argument))) return failed<SmoothValues>(Notice::ReadFailed);
    return r;
}

// Unlike the measure mode and flip and mirror, the smoothing type is sent as the combo index
// itself, with no +1.
Notice writeSmoothFilter(uint8_t handle, int typeIndex, const QString& argumentText) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    if (typeIndex < 0 || argumentText.isEmpty()) return Notice::ParameterError;
    return written(KOR3D_SetSmoothFilter(handle, uint8_t(typeIndex), unsignedOrZero(argumentText)));
}

Read<KalmanValues> readKalmanFilter(uint8_t handle) {
    if (noDevice(handle)) return failed<KalmanValues>(Notice::DeviceNotConnected);
    Read<KalmanValues> r;
    uint8_t enable = 0;
    KalmanValues& v = r.value;
    if (!ok(KOR3D_GetSimpleKalmanFilter(handle, &enable, &v.k, &v.frames, &v.noiseThreshold)))
        return failed<KalmanValues>(Notice::ReadFailed);
    v.enable = enable != 0;
    return r;
}

Notice writeKalmanFilter(uint8_t handle, int switchIndex, const QString& kText, const QString& framesText,
                         const QString& noiseThresholdText) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    if (framesText.isEmpty() || noiseThresholdText.isEmpty() || kText.isEmpty()) return Notice::ParameterError;
    // Any switchIndex other than 1, including -1, sends disabled.
    return written(KOR3D_SetSimpleKalmanFilter(handle, switchIndex == 1 ? 1 : 0, kText.toDouble(),
                                               unsignedOrZero(framesText), unsignedOrZero(noiseThresholdText)));
}

// ---- I/O settings --------------------------------------------------------------------------------

Read<PortRows> readPorts(uint8_t handle, PortSide side, const Pause& pause) {
    if (noDevice(handle)) return failed<PortRows>(Notice::DeviceNotConnected);
    Read<PortRows> r;
    // Rows are filled in the order of portNumbers, so r.value[i] always belongs to ports[i].
    const auto ports = portNumbers(side);
    for (size_t i = 0; i < ports.size(); ++i) {
        uint8_t function = 0, polarity = 0;
        const uint8_t result = side == PortSide::Inputs ? KOR3D_GetComInConf(handle, ports[i], &function, &polarity)
                                                        : KOR3D_GetComOutConf(handle, ports[i], &function, &polarity);
        // A failure returns a new default record, dropping rows already read.
        if (!ok(result)) return failed<PortRows>(Notice::ReadFailed);
        r.value[i] = portRowFor(side, function, polarity);
        // The pause follows every successful read, the last port's included.
        pause(kCommandPauseMs);
    }
    return r;
}

Notice writePorts(uint8_t handle, PortSide side, const PortRows& rows, const Pause& pause) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    // Every row is checked before the first command, so an incomplete row means no port is written
    // at all.
    for (const PortRow& row : rows)
        if (!row.complete()) return Notice::ParameterError;
    const auto ports = portNumbers(side);
    for (size_t i = 0; i < ports.size(); ++i) {
        // The combo indexes are sent unchanged as the function and polarity codes.
        const auto function = uint8_t(rows[i].function), polarity = uint8_t(rows[i].polarity);
        const uint8_t result = side == PortSide::Inputs ? KOR3D_SetComInConf(handle, ports[i], function, polarity)
                                                        : KOR3D_SetComOutConf(handle, ports[i], function, polarity);
        if (!ok(result)) return Notice::ReadFailed;
        pause(kCommandPauseMs);
    }
    return Notice::Success;
}

// The outputs are read even when the inputs failed; each side carries its own notice, and each
// read repeats the no-device check.
IOFill fillIOSetting(uint8_t handle, const Pause& pause) {
    IOFill fill;
    fill.inputs = readPorts(handle, PortSide::Inputs, pause);
    fill.outputs = readPorts(handle, PortSide::Outputs, pause);
    return fill;
}

// ---- Debug settings ------------------------------------------------------------------------------

Read<DebugValues> fillDebugSetting(uint8_t handle) {
    // Unlike the other reads, failures here return r itself, so values read before the failure
    // stay in it with their *Read markers set.
    Read<DebugValues> r;
    if (noDevice(handle)) {
        r.notice = Notice::DeviceNotConnected;
        return r;
    }
    DebugValues& v = r.value;
    // One flag is reused for every enable read; only a value of exactly 1 counts as on.
    uint8_t flag = 0;
    if (!ok(KOR3D_GetLensEnable(handle, &flag))) {
        r.notice = Notice::ReadFailed;
        return r;
    }
    v.lensEnable = flag == 1;
    // Each marker is set only after its value is stored, so the caller shows exactly the reads
    // that succeeded.
    v.lensEnableRead = true;
    // The library fills the whole parameter array through its data pointer.
    if (!ok(KOR3D_GetCameraParam(handle, v.cameraParams.data()))) {
        r.notice = Notice::WriteFailed;
        return r;
    }
    v.cameraParamsRead = true;
    if (!ok(KOR3D_GetTemperEnable(handle, &flag))) {
        r.notice = Notice::ReadFailed;
        return r;
    }
    v.temperEnable = flag == 1;
    v.temperEnableRead = true;
    if (!ok(KOR3D_GetNonlinerEnable(handle, &flag))) {
        r.notice = Notice::ReadFailed;
        return r;
    }
    v.nonlinearEnable = flag == 1;
    v.nonlinearEnableRead = true;
    if (!ok(KOR3D_GetStartPhaseConf(handle, &v.startPhase.first, &flag))) {
        r.notice = Notice::WriteFailed;
        return r;
    }
    v.startPhase.enable = flag == 1;
    v.startPhaseRead = true;
    // Success is set explicitly, unlike most reads, which leave None.
    r.notice = Notice::Success;
    return r;
}

Notice setLensEnable(uint8_t handle, bool checked) {
    return noDevice(handle) ? Notice::DeviceNotConnected : written(KOR3D_SetLensEnable(handle, checked ? 1 : 0));
}

Notice setTemperatureEnable(uint8_t handle, bool checked) {
    return noDevice(handle) ? Notice::DeviceNotConnected : written(KOR3D_SetTemperEnable(handle, checked ? 1 : 0));
}

Notice setNonlinearEnable(uint8_t handle, bool checked) {
    return noDevice(handle) ? Notice::DeviceNotConnected : written(KOR3D_SetNonlinerEnable(handle, checked ? 1 : 0));
}

Read<CameraParamValues> readCameraParams(uint8_t handle) {
    if (noDevice(handle)) return failed<CameraParamValues>(Notice::DeviceNotConnected);
    Read<CameraParamValues> r;
    if (!ok(KOR3D_GetCameraParam(handle, r.value.data()))) return failed<CameraParamValues>(Notice::ReadFailed);
    return r;
}

// values starts zeroed and is filled only when every text is non-empty; otherwise nothing is sent.
Notice writeCameraParams(uint8_t handle, const CameraParamTexts& texts) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    CameraParamValues values{};
    if (!cameraParamsFromTexts(texts, values)) return Notice::ParameterError;
    return written(KOR3D_SetCameraParam(handle, values.data()));
}

namespace {

// Has no device check of its own; both callers test the handle first.
Read<MiscReadBack> readMiscBlock(uint8_t handle) {
    std::array<double, KOR3D_MISC_READ_COUNT> values{};
    const uint8_t reserved = 0;
    // A failed block read is reported as WriteFailed.
    if (!ok(KOR3D_GetMiscParam(handle, &reserved, values.data()))) return failed<MiscReadBack>(Notice::WriteFailed);
    Read<MiscReadBack> r;
    r.notice = Notice::Success;
    // Only the five read-back positions are kept, by name.
    r.value = MiscReadBack::fromValues(values);
    return r;
}

// Stores the group's fields in the record (refused when one is empty) and sends the whole record.
template <typename Fields>
MiscWritten writeMiscRecord(uint8_t handle, const Fields& fields, MiscRecord record) {
    // The record is the caller's copy, returned unchanged when the device is missing or a field is
    // empty.
    MiscWritten w;
    w.record = record;
    if (noDevice(handle)) w.notice = Notice::DeviceNotConnected;
    else if (!fields.storeIn(w.record)) w.notice = Notice::ParameterError;
    else w.notice = written(KOR3D_SetMiscParam(handle, w.record.values().data()));
    return w;
}

}  // namespace

Read<MiscReadBack> readTemperatureGroup(uint8_t handle) {
    if (noDevice(handle)) return failed<MiscReadBack>(Notice::DeviceNotConnected);
    return readMiscBlock(handle);
}

MiscWritten writeTemperatureGroup(uint8_t handle, const TemperatureFields& fields, MiscRecord record) {
    return writeMiscRecord(handle, fields, record);
}

// Both library reads must succeed; either failure gives WriteFailed and a default record.
Read<MiscReadout> readMiscGroup(uint8_t handle) {
    if (noDevice(handle)) return failed<MiscReadout>(Notice::DeviceNotConnected);
    const Read<MiscReadBack> block = readMiscBlock(handle);
    if (!block.ok()) return failed<MiscReadout>(Notice::WriteFailed);
    Read<MiscReadout> r;
    if (!ok(KOR3D_GetExternalSensorTemperature(handle, &r.value.externalCelsius)))
        return failed<MiscReadout>(Notice::WriteFailed);
    r.notice = Notice::Success;
    // The block values are copied in only after the external temperature was read.
    r.value.readBack = block.value;
    return r;
}

MiscWritten writeMiscGroup(uint8_t handle, const MiscFields& fields, MiscRecord record) {
    return writeMiscRecord(handle, fields, record);
}

Read<StartPhase> readStartPhase(uint8_t handle) {
    if (noDevice(handle)) return failed<StartPhase>(Notice::DeviceNotConnected);
    Read<StartPhase> r;
    uint8_t enable = 0;
    if (!ok(KOR3D_GetStartPhaseConf(handle, &r.value.first, &enable))) return failed<StartPhase>(Notice::ReadFailed);
    r.value.enable = enable == 1;
    return r;
}

Notice writeStartPhase(uint8_t handle, const QString& firstText, bool enable) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    if (firstText.isEmpty()) return Notice::ParameterError;
    // QString::toUShort gives 0 for text that is no number or does not fit 16 bits, and that 0 is
    // sent.
    return written(KOR3D_SetStartPhaseConf(handle, firstText.toUShort(), enable ? 1 : 0));
}

Notice softwareReset(uint8_t handle) {
    return noDevice(handle) ? Notice::DeviceNotConnected : written(KOR3D_SoftwareReset(handle));
}

Read<NonlinearTable> readNonlinearTable(uint8_t handle) {
    if (noDevice(handle)) return failed<NonlinearTable>(Notice::DeviceNotConnected);
    Read<NonlinearTable> r;  // zeroed: the library fills all 60 entries only on success
    // A failed table read reports WriteFailed.
    if (!ok(KOR3D_GetNonLinearDiffTable(handle, r.value.data()))) return failed<NonlinearTable>(Notice::WriteFailed);
    return r;
}

// ---- Profiles ------------------------------------------------------------------------------------

Notice runProfileAction(uint8_t handle, ProfileAction action) {
    if (noDevice(handle)) return Notice::DeviceNotConnected;
    switch (action) {
    case ProfileAction::SaveNetwork: return written(KOR3D_SaveTransportConf(handle));
    case ProfileAction::SaveUser: return written(KOR3D_ProfileSaveToUser(handle));
    case ProfileAction::SaveFactory: return written(KOR3D_ProfileSaveToFactory(handle));
    case ProfileAction::ClearUser: return written(KOR3D_ProfileClearUser(handle));
    case ProfileAction::RestoreFactory: return written(KOR3D_ProfileRestoreFactory(handle));
    }
    // Reached only for a value outside the five listed actions.
    return Notice::WriteFailed;
}

// ---- Reloading while measuring -------------------------------------------------------------------

bool reloadPausingMeasurement(uint8_t handle, bool continuousRunning, const Pause& pause,
                              const std::function<void()>& reload) {
    // Measurement is paused only when it is running and a device is present; otherwise reload runs
    // directly and the result is true.
    const bool paused = continuousRunning && !noDevice(handle);
    if (paused) {
        // The standby result is not checked; the 200 ms wait lets the camera settle before the
        // reload's commands.
        KOR3D_SetRunMode(handle, KOR3D_RUN_STANDBY);
        pause(200);
    }
    // reload runs in every case, paused or not.
    reload();
    if (!paused) return true;
    pause(kCommandPauseMs);
    // Only the resume result decides the return value; false leaves the camera in standby.
    return ok(KOR3D_SetRunMode(handle, KOR3D_RUN_CONTINUOUS));
}

}  // namespace kor910::settings
