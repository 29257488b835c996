// Exported output callback, heartbeat switches and the _CB accessors of the last frame.
//
// Each accessor checks its arguments in order (the first failing check emits its line and
// returns 2), then checks that the last event is one it serves, then copies from the frame store.
#include <cstring>
#include <initializer_list>

#include "KOR3D_SDK.h"
#include "link/arg_check.h"
#include "link/debug_log.h"
#include "link/device.h"
#include "link/frame_store.h"
#include "link/packet.h"

using namespace kor3d;

namespace {

// Every exported function in this file returns one of these two bytes, or whatever exceptionAtEdge
// returns when an exception escapes.
constexpr uint8_t kFailed = code(Result::Failed);
constexpr uint8_t kOk = code(Result::Ok);

// Builds a bit mask with bit e set for each event code e; for example events({2, 5}) gives
// 0b100100, which is 36. An event code of 32 or more would make the shift undefined, which stops
// compilation for the constexpr masks below.
constexpr uint32_t events(std::initializer_list<uint8_t> list) {
    uint32_t mask = 0;
    for (uint8_t e : list) mask |= 1u << e;
    return mask;
}
// Each mask lists the last events after which an accessor may read the frame store.
// kValidAmplitude adds the amplitude event to the depth events, so the valid average amplitude is
// readable in more cases than the other depth statistics.
constexpr uint32_t kDepthStats = events({EVENT_SIMPLE_DEPTH, EVENT_FULL_DEPTH, EVENT_DEPTH_POINT_CLOUD});
constexpr uint32_t kValidAmplitude = kDepthStats | events({EVENT_AMPLITUDE});
constexpr uint32_t kDistanceImage = events({EVENT_FULL_DEPTH, EVENT_DEPTH_POINT_CLOUD, EVENT_SOLID_ROI});
constexpr uint32_t kAmplitudeImage = events({EVENT_AMPLITUDE});
constexpr uint32_t kPointCloud = events({EVENT_DEPTH_POINT_CLOUD, EVENT_ROI_POINT_CLOUD});
constexpr uint32_t kRoiStats = events({EVENT_ROI_POINT_CLOUD, EVENT_FULL_ROI, EVENT_SIMPLE_ROI});
constexpr uint32_t kSolidRois = events({EVENT_DEPTH_POINT_CLOUD, EVENT_SOLID_ROI});
constexpr uint32_t kRoiPoints = events({EVENT_ROI_POINT_CLOUD});
constexpr uint32_t kRoiPixels = events({EVENT_ROI_POINT_CLOUD, EVENT_FULL_ROI});

// The frame store when the last event is one of `served`, else null (with the message).
const FrameStore* storeFor(uint8_t deviceId, uint32_t served) {
    // The id was already range-checked by the caller's ArgCheck, so device() is only reached with
    // an id below kMaxDevices.
    const Device& dev = device(deviceId);
    // lastEvent is loaded once, so the range test and the mask test below see the same event.
    const uint8_t event = dev.lastEvent.load();
    // The event >= 32 test comes first because shifting 1u by 32 or more is undefined. A device
    // without a frame store is refused here as well.
    if (event >= 32 || (served & (1u << event)) == 0 || !dev.frames) {
        debugMessage("This access does not match the notification event!\n");
        return nullptr;
    }
    return dev.frames.get();
}

// Statistics accessors: one 16-bit value of the frame statistics.
uint8_t statistic(uint8_t deviceId, uint16_t* value, uint32_t served, uint16_t FrameStats::*field) {
    // field is a pointer to member that picks which FrameStats value is copied. The id gets the
    // default message and value is checked as the second argument; the store is not touched if
    // either check fails.
    if (ArgCheck().device(deviceId).notNullFrom(2, {value}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, served);
    if (store == nullptr) return kFailed;
    *value = store->stats.*field;
    return kOk;
}

// ROI accessors: the record of a ROI id that the last ROI frame carried, and its list position.
const FrameStore* roiFor(uint8_t deviceId, uint8_t roiId, std::initializer_list<const void*> outputs,
                         uint32_t served, int* position) {
    // Checks run in this order: device id (with the limit message), ROI id below kMaxRois, then
    // output pointers starting at position 3. For the point-cloud accessor, a null points gives
    // the third-parameter line and a null count the fourth.
    if (ArgCheck()
            .device(deviceId, msg::kIdLimit)
            .require(roiId < kMaxRois, msg::kSecondLimit)
            .notNullFrom(3, outputs)
            .failed())
        return nullptr;
    const FrameStore* store = storeFor(deviceId, served);
    if (store == nullptr) return nullptr;
    *position = store->roiPosition(roiId);
    // A negative position means the ROI id is not in the list of the last ROI frame. The caller
    // then returns kFailed without writing any output.
    if (*position < 0) {
        debugMessage("The ROI has no data,Please check the ROI ID!\n");
        return nullptr;
    }
    return store;
}

uint8_t roiStatistic(uint8_t deviceId, uint8_t roiId, uint16_t* value, uint16_t RoiResult::*field) {
    // The position is used only for roiFor's check. The record is looked up by the list's group
    // and the ROI id.
    int position = 0;
    const FrameStore* store = roiFor(deviceId, roiId, {value}, kRoiStats, &position);
    if (store == nullptr) return kFailed;
    *value = store->roiRecord(store->roiList.group, roiId).*field;
    return kOk;
}

}  // namespace

extern "C" {

// Only the device id is checked; callback and user are handed to the device as given.
KOR3D_API uint8_t KOR3D_SetOutputCallBack(KOR3D_OutputCallBack callback, uint8_t deviceId, void* user) try {
    if (ArgCheck().device(deviceId).failed()) return kFailed;
    device(deviceId).setOutputCallback(callback, user);
    return kOk;
} catch (...) {
    // The function-try-block keeps any exception from crossing the extern "C" boundary; the
    // accessors below follow the same pattern.
    return exceptionAtEdge("KOR3D_SetOutputCallBack");
}

// Stop and recover only switch the device's heartbeatEnabled flag (0 or 1), after an id check that
// uses the limit message instead of the default one.
KOR3D_API uint8_t KOR3D_StopHeartbeat(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return kFailed;
    device(deviceId).heartbeatEnabled = 0;
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_StopHeartbeat");
}

KOR3D_API uint8_t KOR3D_RecoverHeartbeat(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return kFailed;
    device(deviceId).heartbeatEnabled = 1;
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_RecoverHeartbeat");
}

// The distance statistics, and the all-pixels average amplitude further down, are served after
// simple depth, full depth and depth point-cloud events.
KOR3D_API uint8_t KOR3D_GetAverageDistance_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kDepthStats, &FrameStats::averageDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetAverageDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetMaxDistance_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kDepthStats, &FrameStats::maxDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMaxDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetMinDistance_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kDepthStats, &FrameStats::minDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMinDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetValidAverAmplitude_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kValidAmplitude, &FrameStats::validAverAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetValidAverAmplitude_CB");
}
KOR3D_API uint8_t KOR3D_GetAllAverAmplitude_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kDepthStats, &FrameStats::allAverAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetAllAverAmplitude_CB");
}
// The amplitude extremes are served only after the amplitude event.
KOR3D_API uint8_t KOR3D_GetMaxAmplitudeData_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kAmplitudeImage, &FrameStats::maxAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMaxAmplitudeData_CB");
}
KOR3D_API uint8_t KOR3D_GetMinAmplitudeData_CB(uint8_t deviceId, uint16_t* value) try {
    return statistic(deviceId, value, kAmplitudeImage, &FrameStats::minAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMinAmplitudeData_CB");
}

// Copies store->distance.size() values. Only null is checked, so the caller's buffer must hold
// that many.
KOR3D_API uint8_t KOR3D_GetDistanceData_CB(uint8_t deviceId, uint16_t* data) try {
    if (ArgCheck().device(deviceId).notNullFrom(2, {data}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kDistanceImage);
    if (store == nullptr) return kFailed;
    std::memcpy(data, store->distance.data(), store->distance.size() * sizeof(uint16_t));
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetDistanceData_CB");
}

KOR3D_API uint8_t KOR3D_GetAmplitudeData_CB(uint8_t deviceId, uint16_t* data) try {
    if (ArgCheck().device(deviceId).notNullFrom(2, {data}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kAmplitudeImage);
    if (store == nullptr) return kFailed;
    // Amplitude and grayscale are both served only after the amplitude event. Each copies the byte
    // size of its stored member, so the caller's buffer must be at least that large.
    std::memcpy(data, store->amplitude.data(), sizeof store->amplitude);
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetAmplitudeData_CB");
}

KOR3D_API uint8_t KOR3D_GetGrayscaleData_CB(uint8_t deviceId, uint8_t* data) try {
    if (ArgCheck().device(deviceId).notNullFrom(2, {data}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kAmplitudeImage);
    if (store == nullptr) return kFailed;
    std::memcpy(data, store->grayscale.data(), sizeof store->grayscale);
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetGrayscaleData_CB");
}

KOR3D_API uint8_t KOR3D_GetPointCloudData_CB(uint8_t deviceId, KOR3D_Point3D* points, uint32_t* count) try {
    if (ArgCheck().device(deviceId).notNullFrom(2, {points, count}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kPointCloud);
    if (store == nullptr) return kFailed;
    *count = store->pointCount;
    // count is written first. When there are no points, the points buffer is left untouched.
    if (store->pointCount > 0) std::memcpy(points, store->points.data(), store->pointCount * sizeof(KOR3D_Point3D));
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetPointCloudData_CB");
}

KOR3D_API uint8_t KOR3D_GetOutRoiParam_CB(uint8_t deviceId, uint8_t* group, uint8_t* count, uint8_t* ids) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).notNullFrom(2, {group, count, ids}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kRoiStats);
    if (store == nullptr) return kFailed;
    *group = store->roiList.group;
    *count = store->roiList.count;
    // Exactly count ids are copied; the entries of ids beyond count keep what the caller had in
    // them.
    std::memcpy(ids, store->roiList.ids.data(), store->roiList.count);
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiParam_CB");
}

KOR3D_API uint8_t KOR3D_GetOutSolidRoiParam_CB(uint8_t deviceId, KOR3D_SolidRoiParam* records) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).notNullFrom(2, {records}).failed()) return kFailed;
    const FrameStore* store = storeFor(deviceId, kSolidRois);
    if (store == nullptr) return kFailed;
    // Writes kMaxRois records, one per ROI id, whatever solidList.count says, so the caller's
    // array must hold kMaxRois entries. Every record repeats the same group and count.
    for (size_t id = 0; id < kMaxRois; ++id) {
        const SolidRoiResult& solid = store->solid[id];
        KOR3D_SolidRoiParam record;
        record.group = store->solidList.group;
        record.count = store->solidList.count;
        record.pixelCount = solid.pixelCount;
        // Exports elements 1 to 10 of solid.values; element 0 is skipped.
        for (size_t v = 0; v < 10; ++v) record.values[v] = solid.values[v + 1];  // the first is not exported
        std::memcpy(&records[id], &record, sizeof record);
    }
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutSolidRoiParam_CB");
}

KOR3D_API uint8_t KOR3D_GetOutRoiPointCloudData_CB(uint8_t deviceId, uint8_t roiId, KOR3D_Point3D* points,
                                                   uint32_t* count) try {
    int position = 0;
    // The points of all ROIs share one array. The ROI at list position p occupies roiPointCount[p]
    // points starting at roiPointOffset[p]. For example, with offsets {0, 120} and counts {120,
    // 80}, position 1 copies points 120 to 199.
    const FrameStore* store = roiFor(deviceId, roiId, {points, count}, kRoiPoints, &position);
    if (store == nullptr) return kFailed;
    const uint32_t n = store->roiPointCount[size_t(position)];
    *count = n;
    if (n > 0)
        std::memcpy(points, store->points.data() + store->roiPointOffset[size_t(position)], n * sizeof(KOR3D_Point3D));
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiPointCloudData_CB");
}

KOR3D_API uint8_t KOR3D_GetOutRoiDistanceData_CB(uint8_t deviceId, uint8_t roiId, uint16_t* pixels, uint16_t* rect) try {
    int position = 0;
    const FrameStore* store = roiFor(deviceId, roiId, {pixels, rect}, kRoiPixels, &position);
    if (store == nullptr) return kFailed;
    // The rectangle comes from the record found by group and id, while the pixel count and pixels
    // come from the list position.
    const RoiResult& rec = store->roiRecord(store->roiList.group, roiId);
    const uint32_t n = store->roiList.pixelCount[size_t(position)];
    // With no pixels the pixel buffer is left untouched, but the rectangle is still written as
    // left, top, right, bottom.
    if (n > 0) std::memcpy(pixels, store->roiPixels[size_t(position)].data(), n * sizeof(uint16_t));
    const uint16_t r[4] = {rec.left, rec.top, rec.right, rec.bottom};
    std::memcpy(rect, r, sizeof r);
    return kOk;
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiDistanceData_CB");
}

// The ROI statistic accessors are served after ROI point-cloud, full ROI and simple ROI events.
KOR3D_API uint8_t KOR3D_GetOutRoiAverageDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value) try {
    return roiStatistic(deviceId, roiId, value, &RoiResult::averageDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiAverageDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetOutRoiMaxDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value) try {
    return roiStatistic(deviceId, roiId, value, &RoiResult::maxDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiMaxDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetOutRoiMinDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value) try {
    return roiStatistic(deviceId, roiId, value, &RoiResult::minDistance);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiMinDistance_CB");
}
KOR3D_API uint8_t KOR3D_GetOutRoiAllAverAmplitude_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value) try {
    return roiStatistic(deviceId, roiId, value, &RoiResult::allAverAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiAllAverAmplitude_CB");
}
KOR3D_API uint8_t KOR3D_GetOutRoiValidAverAmplitude_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value) try {
    return roiStatistic(deviceId, roiId, value, &RoiResult::validAverAmplitude);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutRoiValidAverAmplitude_CB");
}

}  // extern "C"
