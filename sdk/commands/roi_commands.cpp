// Exports of the ROI commands (all on code 0xAC).
#include "commands/command_shell.h"
#include "commands/core_codec.h"
#include "commands/roi_codec.h"

using namespace kor3d;
using namespace kor3d::cmd;

extern "C" {

uint8_t KOR3D_SetROIGroup(uint8_t deviceId, uint8_t group) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return writeSetting(deviceId, roi::kGroup, group);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIGroup");
}

uint8_t KOR3D_GetROIGroup(uint8_t deviceId, uint8_t* group) try {
    if (ArgCheck().device(deviceId).notNull(group, msg::kSecondNull).failed()) return code(Result::Failed);
    return readSetting(deviceId, roi::kGroup, group);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetROIGroup");
}

uint8_t KOR3D_SetROIRegion(uint8_t deviceId, uint8_t roiId, uint16_t left, uint16_t top, uint16_t right,
                           uint16_t bottom) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kRegion, roiId, left, top, right, bottom);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIRegion");
}

uint8_t KOR3D_SetROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kEnable, roiId, core::flagByte(enable));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIEnable");
}

uint8_t KOR3D_GetROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kThirdNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        return query(dev, roi::kConfRead.encode(addressOf(dev), roiId), roi::enableReply, enable);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetROIEnable");
}

uint8_t KOR3D_SetSolidROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kSolidEnable, roiId, core::flagByte(enable));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetSolidROIEnable");
}

uint8_t KOR3D_SetROIAlarmType(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t type) try {
    if (ArgCheck().device(deviceId).require(roi::alarmTypeValid(type), msg::kSecondBounds).failed())
        return code(Result::Failed);
    return sendCommand(deviceId, roi::kAlarmType, roiId, threshold, type);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIAlarmType");
}

uint8_t KOR3D_SetROIReferenceType(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t type) try {
    if (ArgCheck().device(deviceId).require(roi::referenceTypeValid(type), msg::kSecondBounds).failed())
        return code(Result::Failed);
    return sendCommand(deviceId, roi::kReferenceType, roiId, threshold, type);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIReferenceType");
}

uint8_t KOR3D_SetROIThresholdEnable(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kThresholdEnable, roiId, threshold, core::flagByte(enable));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIThresholdEnable");
}

uint8_t KOR3D_SetROIThresholdConf(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint32_t first,
                                  uint32_t second, uint8_t flag) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kThresholdConf, roiId, threshold, first, second, core::flagByte(flag));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetROIThresholdConf");
}

uint8_t KOR3D_SetRoiReferenceRange(uint8_t deviceId, uint8_t roiId, uint16_t referenceMm) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kReferenceRange, roiId, referenceMm);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetRoiReferenceRange");
}

uint8_t KOR3D_SetRoiLimitRange(uint8_t deviceId, uint8_t roiId, uint16_t maxMm, uint16_t minMm) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kLimitRange, roiId, maxMm, minMm);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetRoiLimitRange");
}

uint8_t KOR3D_SetRoiAlarmThresholde(uint8_t deviceId, uint8_t roiId, uint16_t thresholdMm) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return sendCommand(deviceId, roi::kAlarmThreshold, roiId, thresholdMm);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetRoiAlarmThresholde");
}

uint8_t KOR3D_GetNumberOfROI(uint8_t deviceId, uint8_t* count, uint8_t* second, uint8_t* third) try {
    if (ArgCheck()
            .device(deviceId)
            .notNull(count, msg::kSecondNull)
            .notNull(second, msg::kThirdNull)
            .notNull(third, msg::kFourthNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        roi::CountReply::Values v{};
        const Result r = query(dev, Request(roi::kCountRead, addressOf(dev)),
                               [](View d) { return roi::CountReply::read(d); }, &v);
        if (r == Result::Ok) std::tie(*count, *second, *third) = v;
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetNumberOfROI");
}

uint8_t KOR3D_GetROIConfById(uint8_t deviceId, uint8_t roiId, KOR3D_RoiConf* conf) try {
    if (ArgCheck()
            .device(deviceId, msg::kIdLimit)
            .require(roiId <= roi::kMaxRoiId, msg::kSecondLimit)
            .notNull(conf, msg::kThirdNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        return query(dev, roi::kConfRead.encode(addressOf(dev), roiId), roi::confReply, conf);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetROIConfById");
}

uint8_t KOR3D_GetSolidROIConfById(uint8_t deviceId, uint8_t roiId, KOR3D_SolidRoiConf* conf) try {
    if (ArgCheck()
            .device(deviceId, msg::kIdLimit)
            .require(roiId <= roi::kMaxRoiId, msg::kSecondLimit)
            .notNull(conf, msg::kThirdNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        return query(dev, roi::kSolidConfRead.encode(addressOf(dev), roiId), roi::solidConfReply, conf);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetSolidROIConfById");
}

}  // extern "C"
