// ROI commands (0xAC): regions, enables, thresholds, references and limits of the ROIs and solid
// ROIs of two groups, and their configuration records.
#include "commands/roi_codec.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace roi = cmd::roi;

// The ROI id's slot of the current group, or nullptr (logged) when the camera has no such ROI.
RoiGroup* groupFor(HandlerContext& ctx, uint8_t id) {
    // Returns the current group, not the ROI itself; callers then index rois[id] or solid[id] with
    // the id checked here. The request is refused when there is no current group or id ≥
    // kRoisPerGroup.
    RoiGroup* g = ctx.state.currentRoiGroup();
    if (g == nullptr || id >= kRoisPerGroup) {
        ctx.log("ROI " + std::to_string(id) + " of group " + std::to_string(ctx.state.roiGroup) + " refused");
        return nullptr;
    }
    return g;
}

// The ROI id is checked first, then the threshold index, so a bad id is logged as a refused ROI
// even when the index is also out of range.
RoiThreshold* thresholdFor(HandlerContext& ctx, uint8_t id, uint8_t index) {
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return nullptr;
    if (index >= kRoiThresholds) {
        ctx.log("ROI threshold " + std::to_string(index) + " refused");
        return nullptr;
    }
    return &g->rois[id].thresholds[index];
}

// Writes the rectangle of one ROI in the current group.
Reply region(HandlerContext& ctx, const cmd::View v) {
    const auto p = roi::kRegion.parse(v);
    if (!p) return noReply();
    const auto [id, left, top, right, bottom] = *p;
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return noReply();
    // A ROI and the solid ROI of the same id share the rectangle.
    g->rois[id].rect = RoiRect{left, top, right, bottom};
    // Because one write sets both rectangles, a solid ROI can never have a rectangle of its own.
    g->solid[id].rect = g->rois[id].rect;
    return ack();
}

// One handler serves both enable commands; solid picks the codec row and which enabled flag is
// set, and any nonzero value enables.
Reply enable(HandlerContext& ctx, const cmd::View v, bool solid) {
    const auto p = (solid ? roi::kSolidEnable : roi::kEnable).parse(v);
    if (!p) return noReply();
    const auto [id, on] = *p;
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return noReply();
    (solid ? g->solid[id].enabled : g->rois[id].enabled) = on != 0;
    return ack();
}

// The reply is the codec's configuration record. The solid record also carries the reference,
// range and alarm distances, while the plain ROI record carries only the rectangle, first byte and
// enable; its thresholds are not reported.
Reply confRead(HandlerContext& ctx, const cmd::View v, bool solid) {
    const auto p = (solid ? roi::kSolidConfRead : roi::kConfRead).parse(v);
    if (!p) return noReply();
    const uint8_t id = std::get<0>(*p);
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return noReply();
    if (solid) {
        const SolidRoiConfig& s = g->solid[id];
        KOR3D_SolidRoiConf c{};
        c.first = s.firstByte;
        c.enabled = s.enabled ? 1 : 0;
        c.left = s.rect.left;
        c.top = s.rect.top;
        c.right = s.rect.right;
        c.bottom = s.rect.bottom;
        c.referenceDistance = s.referenceMm;
        c.rangeMax = s.rangeMaxMm;
        c.rangeMin = s.rangeMinMm;
        c.alarmThreshold = s.alarmThresholdMm;
        return roi::solidConfBody(c);
    }
    const RoiConfig& r = g->rois[id];
    KOR3D_RoiConf c{};
    c.left = r.rect.left;
    c.top = r.rect.top;
    c.right = r.rect.right;
    c.bottom = r.rect.bottom;
    c.first = r.firstByte;
    c.enabled = r.enabled ? 1 : 0;
    return roi::confBody(c);
}

// Sets only the two values and the flag of one threshold; its enable, reference type and alarm
// type are kept.
Reply thresholdConf(HandlerContext& ctx, const cmd::View v) {
    const auto p = roi::kThresholdConf.parse(v);
    if (!p) return noReply();
    const auto [id, index, first, second, flag] = *p;
    RoiThreshold* t = thresholdFor(ctx, id, index);
    if (t == nullptr) return noReply();
    t->first = first;
    t->second = second;
    t->flag = flag != 0;
    return ack();
}

Reply thresholdEnable(HandlerContext& ctx, const cmd::View v) {
    const auto p = roi::kThresholdEnable.parse(v);
    if (!p) return noReply();
    const auto [id, index, on] = *p;
    RoiThreshold* t = thresholdFor(ctx, id, index);
    if (t == nullptr) return noReply();
    t->enabled = on != 0;
    return ack();
}

// The type value is checked before the ROI lookup, so an invalid type is refused and logged even
// when the id is also bad.
Reply thresholdType(HandlerContext& ctx, const cmd::View v, bool reference) {
    const auto p = (reference ? roi::kReferenceType : roi::kAlarmType).parse(v);
    if (!p) return noReply();
    const auto [id, index, type] = *p;
    if (reference ? !roi::referenceTypeValid(type) : !roi::alarmTypeValid(type)) {
        ctx.log(std::string(reference ? "reference" : "alarm") + " type " + std::to_string(type) + " refused");
        return noReply();
    }
    RoiThreshold* t = thresholdFor(ctx, id, index);
    if (t == nullptr) return noReply();
    (reference ? t->referenceType : t->alarmType) = type;
    return ack();
}

// D[0] enabled ROIs, D[1] enabled solid ROIs, D[2] the current group.
Reply count(HandlerContext& ctx) {
    uint8_t rois = 0, solids = 0;
    if (const RoiGroup* g = ctx.state.currentRoiGroup())
        for (int k = 0; k < kRoisPerGroup; ++k) {
            rois = uint8_t(rois + (g->rois[size_t(k)].enabled ? 1 : 0));
            solids = uint8_t(solids + (g->solid[size_t(k)].enabled ? 1 : 0));
        }
    std::vector<uint8_t> body;
    roi::CountReply::append(body, rois, solids, ctx.state.roiGroup);
    return body;
}

// Accepts only groups 0 to kRoiGroups - 1; later ROI commands and frames use the group chosen
// here.
Reply groupWrite(HandlerContext& ctx, const cmd::View v) {
    const auto p = roi::kGroup.parseWrite(v);
    if (!p) return noReply();
    const uint8_t group = std::get<0>(*p);
    if (group >= kRoiGroups) {
        ctx.log("ROI group " + std::to_string(group) + " refused");
        return noReply();
    }
    ctx.state.roiGroup = group;
    return ack();
}

// Writes one distance of a solid ROI (reference 0xB1, alarm threshold 0xB5).
Reply solidDistance(HandlerContext& ctx, const cmd::View v, bool reference) {
    // Both distances feed solidRoiAlarm, which compares them to decide which side of the threshold
    // raises the alarm.
    const auto p = (reference ? roi::kReferenceRange : roi::kAlarmThreshold).parse(v);
    if (!p) return noReply();
    const auto [id, mm] = *p;
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return noReply();
    (reference ? g->solid[id].referenceMm : g->solid[id].alarmThresholdMm) = mm;
    return ack();
}

// Stores max then min exactly as sent, with no ordering check. When frames are built, a maximum of
// 0 means no upper limit.
Reply limitRange(HandlerContext& ctx, const cmd::View v) {
    const auto p = roi::kLimitRange.parse(v);
    if (!p) return noReply();
    const auto [id, maxMm, minMm] = *p;
    RoiGroup* g = groupFor(ctx, id);
    if (g == nullptr) return noReply();
    g->solid[id].rangeMaxMm = maxMm;
    g->solid[id].rangeMinMm = minMm;
    return ack();
}

Reply roiCommand(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    // Dispatches on the sub-function byte; an unknown sub-function gets no answer.
    switch (req.sub()) {
    case 0xA1: return region(ctx, v);
    case 0xA2: return enable(ctx, v, false);
    case 0xA3: return confRead(ctx, v, false);
    case 0xA4: return thresholdConf(ctx, v);
    case 0xA5: return thresholdEnable(ctx, v);
    case 0xA6: return count(ctx);
    case 0xA7: return thresholdType(ctx, v, true);
    case 0xA8: return thresholdType(ctx, v, false);
    case 0xA9: return groupWrite(ctx, v);
    // The group read ignores the payload and answers the current group as a single byte.
    case 0xAA: return std::vector<uint8_t>{ctx.state.roiGroup};
    case 0xB1: return solidDistance(ctx, v, true);
    case 0xB2: return limitRange(ctx, v);
    case 0xB3: return confRead(ctx, v, true);
    case 0xB4: return enable(ctx, v, true);
    case 0xB5: return solidDistance(ctx, v, false);
    default:
        ctx.log("ROI operation " + std::to_string(req.sub()) + " unknown, not answered");
        return noReply();
    }
}

// A single registration by code alone, so every ROI sub-function reaches roiCommand.
const CommandRegistration registrations[] = {
    {roi::kCode, roiCommand},
};

}  // namespace
}  // namespace kor3d::sim
