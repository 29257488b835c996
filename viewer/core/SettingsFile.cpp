/*
 * Moves the camera settings between an INI file, the device and a SettingsRecord. settingsKeys
 * lists every key a complete file holds, in group order, and writeSettingsFile writes those same
 * keys. readSettingsFile checks that all of them are present before it reads any, so a partial
 * file leaves the record untouched. readSettingsFromDevice and applySettingsToDevice go through
 * the device in one fixed order, call the caller's pause after each successful SDK call and stop
 * at the first failure. checkImportPath screens a path the user chose before an import.
 */
#include "core/SettingsFile.h"

#include "KOR3D_SDK.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSettings>

namespace kor910 {

namespace {

// Group names of the INI file. Every key is stored as group/key, and settingsKeys, the writer and
// the reader all use these constants, so their spelling stays consistent across the three.
constexpr const char* kMeasure = "MEASURE_PARAMTER";
constexpr const char* kInput = "INPUT_COM_SETTING";
constexpr const char* kOutput = "OUTPUT_COM_SETTING";
constexpr const char* kRoi = "ROI_SETTING";
constexpr const char* kFilter = "FILTER_SETTING";

// The ROI key of region n, counted from 0: roiKey(3, "Enable") gives "ROI3_Enable".
QString roiKey(int n, const char* field) { return QStringLiteral("ROI%1_%2").arg(n).arg(QLatin1String(field)); }

}  // namespace

// Compares the ROI regions first and returns false at the first one that differs. It then compares
// every scalar field and the three input and three output ports, the port number included.
bool SettingsRecord::operator==(const SettingsRecord& o) const {
    auto portsEqual = [](const std::array<PortSetting, 3>& a, const std::array<PortSetting, 3>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].port != b[i].port || a[i].function != b[i].function || a[i].polarity != b[i].polarity) return false;
        }
        return true;
    };
    for (size_t i = 0; i < rois.size(); ++i) {
        const RoiSetting &a = rois[i], &b = o.rois[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom || a.enable != b.enable)
            return false;
    }
    return outputDataType == o.outputDataType && pointCloudEnable == o.pointCloudEnable &&
           pointCloudMirror == o.pointCloudMirror && measureMode == o.measureMode && offset == o.offset &&
           integTime == o.integTime && portsEqual(inputs, o.inputs) && portsEqual(outputs, o.outputs) &&
           roiGroup == o.roiGroup && smoothType == o.smoothType && smoothTimes == o.smoothTimes &&
           kalmanEnable == o.kalmanEnable && kalmanK == o.kalmanK && kalmanNumber == o.kalmanNumber &&
           kalmanThreshold == o.kalmanThreshold;
}

// Every key a complete file must hold, as group/key, built once on the first call: 6 measurement,
// 12 port, 1 group ID, 8 × 5 ROI and 6 filter keys make 65. k.at throws if keys are added without
// enlarging the array. The order decides which missing key readSettingsFile reports.
const std::array<QString, 65>& settingsKeys() {
    static const std::array<QString, 65> keys = [] {
        std::array<QString, 65> k;
        size_t i = 0;
        auto add = [&](const char* group, const QString& key) { k.at(i++) = QLatin1String(group) + QLatin1Char('/') + key; };
        for (const char* key : {"Out_Put_Data_Type", "Point_Cloud_Enable", "Point_Cloud_Mirror_Mode", "Measure_Mode",
                                "Offset", "Integ_Time"})
            add(kMeasure, QLatin1String(key));
        for (int n = 1; n <= 3; ++n) add(kInput, QStringLiteral("COM_IN%1_Function").arg(n));
        for (int n = 1; n <= 3; ++n) add(kInput, QStringLiteral("COM_IN%1_Polarity").arg(n));
        for (int n = 1; n <= 3; ++n) add(kOutput, QStringLiteral("COM_OUT%1_Function").arg(n));
        for (int n = 1; n <= 3; ++n) add(kOutput, QStringLiteral("COM_OUT%1_Polarity").arg(n));
        add(kRoi, QStringLiteral("Group_ID"));
        for (int n = 0; n < 8; ++n) {
            for (const char* field : {"Enable", "Left_Top_X", "Left_Top_Y", "Right_Bottom_X", "Right_Bottom_Y"})
                add(kRoi, roiKey(n, field));
        }
        for (const char* key : {"Smooth_Filter_Type", "Smooth_Filter_Times", "Kalman_Filter_Enable", "Kalman_Filter_K",
                                "Kalman_Filter_Number", "Kalman_Filter_Threshold"})
            add(kFilter, QLatin1String(key));
        return k;
    }();
    return keys;
}

// Writes through QSettings in INI format, with the flags stored as booleans. The port field of
// each PortSetting is not stored, and reading leaves it at its default.
bool writeSettingsFile(const QString& path, const SettingsRecord& r) {
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QLatin1String(kMeasure));
    s.setValue(QStringLiteral("Out_Put_Data_Type"), int(r.outputDataType));
    s.setValue(QStringLiteral("Point_Cloud_Enable"), r.pointCloudEnable != 0);
    s.setValue(QStringLiteral("Point_Cloud_Mirror_Mode"), int(r.pointCloudMirror));
    s.setValue(QStringLiteral("Measure_Mode"), int(r.measureMode));
    s.setValue(QStringLiteral("Offset"), int(r.offset));
    s.setValue(QStringLiteral("Integ_Time"), uint(r.integTime));
    s.endGroup();
    s.beginGroup(QLatin1String(kInput));
    for (int n = 0; n < 3; ++n) s.setValue(QStringLiteral("COM_IN%1_Function").arg(n + 1), int(r.inputs[n].function));
    for (int n = 0; n < 3; ++n) s.setValue(QStringLiteral("COM_IN%1_Polarity").arg(n + 1), int(r.inputs[n].polarity));
    s.endGroup();
    s.beginGroup(QLatin1String(kOutput));
    for (int n = 0; n < 3; ++n) s.setValue(QStringLiteral("COM_OUT%1_Function").arg(n + 1), int(r.outputs[n].function));
    for (int n = 0; n < 3; ++n) s.setValue(QStringLiteral("COM_OUT%1_Polarity").arg(n + 1), int(r.outputs[n].polarity));
    s.endGroup();
    s.beginGroup(QLatin1String(kRoi));
    s.setValue(QStringLiteral("Group_ID"), int(r.roiGroup));
    for (int n = 0; n < 8; ++n) {
        const RoiSetting& roi = r.rois[static_cast<size_t>(n)];
        s.setValue(roiKey(n, "Enable"), roi.enable != 0);
        s.setValue(roiKey(n, "Left_Top_X"), int(roi.left));
        s.setValue(roiKey(n, "Left_Top_Y"), int(roi.top));
        s.setValue(roiKey(n, "Right_Bottom_X"), int(roi.right));
        s.setValue(roiKey(n, "Right_Bottom_Y"), int(roi.bottom));
    }
    s.endGroup();
    s.beginGroup(QLatin1String(kFilter));
    s.setValue(QStringLiteral("Smooth_Filter_Type"), int(r.smoothType));
    s.setValue(QStringLiteral("Smooth_Filter_Times"), uint(r.smoothTimes));
    s.setValue(QStringLiteral("Kalman_Filter_Enable"), r.kalmanEnable != 0);
    s.setValue(QStringLiteral("Kalman_Filter_K"), r.kalmanK);
    s.setValue(QStringLiteral("Kalman_Filter_Number"), uint(r.kalmanNumber));
    s.setValue(QStringLiteral("Kalman_Filter_Threshold"), uint(r.kalmanThreshold));
    s.endGroup();
    // sync writes the file now, so status() reports an access or format error of this write rather
    // than a later one.
    s.sync();
    return s.status() == QSettings::NoError;
}

// Returns an empty string on success. Otherwise it returns the first missing key in settingsKeys
// order, or the first key when the file does not exist. record is assigned only at the end, so a
// failed read leaves it as it was.
QString readSettingsFile(const QString& path, SettingsRecord& record) {
    if (!QFile::exists(path)) return settingsKeys().front();
    QSettings s(path, QSettings::IniFormat);
    // After this check every value below is present, but one that is not a number still reads as 0
    // through toUInt.
    for (const QString& key : settingsKeys()) {
        if (!s.contains(key)) return key;
    }
    auto u = [&s](const QString& key) { return s.value(key).toUInt(); };
    auto b = [&s](const QString& key) { return s.value(key).toBool(); };
    SettingsRecord r;
    const QString m = QLatin1String(kMeasure) + QLatin1Char('/');
    r.outputDataType = u(m + QStringLiteral("Out_Put_Data_Type"));
    r.pointCloudEnable = b(m + QStringLiteral("Point_Cloud_Enable")) ? 1 : 0;
    r.pointCloudMirror = u(m + QStringLiteral("Point_Cloud_Mirror_Mode"));
    r.measureMode = u(m + QStringLiteral("Measure_Mode"));
    // Read through toInt and narrowed to 16 bits, so a negative offset written as int(r.offset)
    // reads back unchanged.
    r.offset = static_cast<int16_t>(s.value(m + QStringLiteral("Offset")).toInt());
    r.integTime = u(m + QStringLiteral("Integ_Time"));
    for (int n = 0; n < 3; ++n) {
        r.inputs[n].function = u(QStringLiteral("%1/COM_IN%2_Function").arg(QLatin1String(kInput)).arg(n + 1));
        r.inputs[n].polarity = u(QStringLiteral("%1/COM_IN%2_Polarity").arg(QLatin1String(kInput)).arg(n + 1));
        r.outputs[n].function = u(QStringLiteral("%1/COM_OUT%2_Function").arg(QLatin1String(kOutput)).arg(n + 1));
        r.outputs[n].polarity = u(QStringLiteral("%1/COM_OUT%2_Polarity").arg(QLatin1String(kOutput)).arg(n + 1));
    }
    const QString g = QLatin1String(kRoi) + QLatin1Char('/');
    // No range checks are made: the group ID is cut to 8 bits and the ROI coordinates to 16.
    r.roiGroup = static_cast<uint8_t>(u(g + QStringLiteral("Group_ID")));
    for (int n = 0; n < 8; ++n) {
        RoiSetting& roi = r.rois[static_cast<size_t>(n)];
        roi.enable = b(g + roiKey(n, "Enable")) ? 1 : 0;
        roi.left = static_cast<uint16_t>(u(g + roiKey(n, "Left_Top_X")));
        roi.top = static_cast<uint16_t>(u(g + roiKey(n, "Left_Top_Y")));
        roi.right = static_cast<uint16_t>(u(g + roiKey(n, "Right_Bottom_X")));
        roi.bottom = static_cast<uint16_t>(u(g + roiKey(n, "Right_Bottom_Y")));
    }
    const QString f = QLatin1String(kFilter) + QLatin1Char('/');
    r.smoothType = u(f + QStringLiteral("Smooth_Filter_Type"));
    r.smoothTimes = u(f + QStringLiteral("Smooth_Filter_Times"));
    r.kalmanEnable = b(f + QStringLiteral("Kalman_Filter_Enable")) ? 1 : 0;
    r.kalmanK = s.value(f + QStringLiteral("Kalman_Filter_K")).toDouble();
    r.kalmanNumber = u(f + QStringLiteral("Kalman_Filter_Number"));
    r.kalmanThreshold = u(f + QStringLiteral("Kalman_Filter_Threshold"));
    record = r;
    return QString();
}

// Returns the first problem as a translated message, and an empty string when the path is usable.
// The problems are an empty path, a file that does not exist, or a suffix that is not exactly
// "ini". The suffix comparison is case-sensitive and uses the text after the last dot, so
// "a.tar.ini" passes and "a.INI" is refused.
QString checkImportPath(const QString& path) {
    if (path.isEmpty()) return QObject::tr("文件未选择!");
    const QFileInfo info(path);
    if (!info.exists()) return QObject::tr("文件不存在!");
    if (info.suffix() != QLatin1String("ini")) return QObject::tr("请正确选择配置文件!");
    return QString();
}

// Reads the settings of handle h into r, in the same order that applySettingsToDevice writes them.
// Returns false at the first SDK call that does not return KOR3D_OK. r may then hold the fields
// read so far, because several are read straight into it.
bool readSettingsFromDevice(uint8_t h, SettingsRecord& r, const std::function<void()>& pause) {
    // pause runs after every successful call, before the next one, and never after a failure.
    auto ok = [&pause](uint8_t result) {
        if (result != KOR3D_OK) return false;
        pause();
        return true;
    };
    // These locals take the SDK out-parameters whose types differ from the record fields. They are
    // copied into r only after the first five calls succeed.
    uint8_t type = 0, enable = 0, mirror = 0, mode = 0;
    int16_t offset = 0;
    if (!ok(KOR3D_GetOutputDataType(h, &type))) return false;
    if (!ok(KOR3D_GetPointCloudMode(h, &enable, &mirror))) return false;
    if (!ok(KOR3D_GetMeasureMode(h, &mode))) return false;
    if (!ok(KOR3D_GetOffset(h, &offset))) return false;
    if (!ok(KOR3D_GetIntegTime(h, &r.integTime))) return false;
    r.outputDataType = type;
    r.pointCloudEnable = enable;
    r.pointCloudMirror = mirror;
    r.measureMode = mode;
    r.offset = offset;
    for (int i = 0; i < 3; ++i) {
        uint8_t function = 0, polarity = 0;
        // Inputs are ports 1 to 3 and outputs ports 10 to 12, and each setting keeps its port
        // number.
        if (!ok(KOR3D_GetComInConf(h, static_cast<uint8_t>(i + 1), &function, &polarity))) return false;
        r.inputs[i] = {uint32_t(i + 1), function, polarity};
        if (!ok(KOR3D_GetComOutConf(h, static_cast<uint8_t>(i + 10), &function, &polarity))) return false;
        r.outputs[i] = {uint32_t(i + 10), function, polarity};
    }
    if (!ok(KOR3D_GetROIGroup(h, &r.roiGroup))) return false;
    // id is both the index into r.rois and the device ROI id, 0 to 7. The aggregate below fills
    // left, top, right, bottom, enable in that order.
    for (uint8_t id = 0; id < 8; ++id) {
        KOR3D_RoiConf conf{};
        if (!ok(KOR3D_GetROIConfById(h, id, &conf))) return false;
        r.rois[id] = {conf.left, conf.top, conf.right, conf.bottom, conf.enabled};
    }
    uint8_t smooth = 0;
    if (!ok(KOR3D_GetSmoothFilter(h, &smooth, &r.smoothTimes))) return false;
    r.smoothType = smooth;
    // The Kalman values go straight into r, and the result of this last call is the result of the
    // function.
    return ok(KOR3D_GetSimpleKalmanFilter(h, &r.kalmanEnable, &r.kalmanK, &r.kalmanNumber, &r.kalmanThreshold));
}

// Writes r to handle h in the order of readSettingsFromDevice, pausing after each success.
// Returning false at the first failure leaves the device with the earlier calls already applied.
bool applySettingsToDevice(uint8_t h, const SettingsRecord& r, const std::function<void()>& pause) {
    auto ok = [&pause](uint8_t result) {
        if (result != KOR3D_OK) return false;
        pause();
        return true;
    };
    if (!ok(KOR3D_SetOutputDataType(h, static_cast<uint8_t>(r.outputDataType)))) return false;
    if (!ok(KOR3D_SetPointCloudMode(h, static_cast<uint8_t>(r.pointCloudEnable), static_cast<uint8_t>(r.pointCloudMirror))))
        return false;
    if (!ok(KOR3D_SetMeasureMode(h, static_cast<uint8_t>(r.measureMode)))) return false;
    if (!ok(KOR3D_SetOffset(h, r.offset))) return false;
    if (!ok(KOR3D_SetIntegTime(h, r.integTime))) return false;
    // Port numbers come from the loop index (1–3 and 10–12), not from the port fields of r, so a
    // record read from a file applies in the same way.
    for (int i = 0; i < 3; ++i) {
        if (!ok(KOR3D_SetComInConf(h, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(r.inputs[i].function),
                                   static_cast<uint8_t>(r.inputs[i].polarity))))
            return false;
        if (!ok(KOR3D_SetComOutConf(h, static_cast<uint8_t>(i + 10), static_cast<uint8_t>(r.outputs[i].function),
                                    static_cast<uint8_t>(r.outputs[i].polarity))))
            return false;
    }
    if (!ok(KOR3D_SetROIGroup(h, r.roiGroup))) return false;
    // Each ROI takes two calls, the region and then its enable flag.
    for (uint8_t id = 0; id < 8; ++id) {
        const RoiSetting& roi = r.rois[id];
        if (!ok(KOR3D_SetROIRegion(h, id, roi.left, roi.top, roi.right, roi.bottom))) return false;
        if (!ok(KOR3D_SetROIEnable(h, id, roi.enable))) return false;
    }
    if (!ok(KOR3D_SetSmoothFilter(h, static_cast<uint8_t>(r.smoothType), r.smoothTimes))) return false;
    return ok(KOR3D_SetSimpleKalmanFilter(h, r.kalmanEnable, r.kalmanK, r.kalmanNumber, r.kalmanThreshold));
}

}  // namespace kor910
