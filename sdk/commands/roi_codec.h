// ROI commands: one code, 0xAC, whose second payload byte selects the ROI operation.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "KOR3D_SDK.h"
#include "commands/wire_codec.h"

namespace kor3d::cmd::roi {

constexpr uint8_t kCode = 0xAC;

// --- Operations: head byte, parameters after it, exchange ----------------------------------------
//                                                            roi      left      top       right     bottom
inline constexpr Command<Fields<uint8_t, uint16_t, uint16_t, uint16_t, uint16_t>> kRegion{shortOp(kCode, 0xA1)};
//                                                            roi      enable (0/1)
inline constexpr Command<Fields<uint8_t, uint8_t>> kEnable{shortOp(kCode, 0xA2)};
//                                                            roi
inline constexpr Command<Fields<uint8_t>> kConfRead{longOp(kCode, 1000, 0xA3)};
//                                                            roi      threshold first     second    flag (0/1)
inline constexpr Command<Fields<uint8_t, uint8_t, uint32_t, uint32_t, uint8_t>> kThresholdConf{shortOp(kCode, 0xA4)};
//                                                            roi      threshold enable (0/1)
inline constexpr Command<Fields<uint8_t, uint8_t, uint8_t>> kThresholdEnable{shortOp(kCode, 0xA5)};
inline constexpr Op kCountRead = shortOp(kCode, 0xA6);
//                                                            roi      threshold type
inline constexpr Command<Fields<uint8_t, uint8_t, uint8_t>> kReferenceType{shortOp(kCode, 0xA7)};
inline constexpr Command<Fields<uint8_t, uint8_t, uint8_t>> kAlarmType{shortOp(kCode, 0xA8)};
inline constexpr Setting<Fields<uint8_t>> kGroup{shortOp(kCode, 0xA9), shortOp(kCode, 0xAA), 0};
//                                                            roi      reference mm
inline constexpr Command<Fields<uint8_t, uint16_t>> kReferenceRange{shortOp(kCode, 0xB1)};
//                                                            roi      max mm    min mm
inline constexpr Command<Fields<uint8_t, uint16_t, uint16_t>> kLimitRange{shortOp(kCode, 0xB2)};
inline constexpr Command<Fields<uint8_t>> kSolidConfRead{longOp(kCode, 1000, 0xB3)};
inline constexpr Command<Fields<uint8_t, uint8_t>> kSolidEnable{shortOp(kCode, 0xB4)};
//                                                            roi      alarm threshold mm
inline constexpr Command<Fields<uint8_t, uint16_t>> kAlarmThreshold{shortOp(kCode, 0xB5)};

// --- Replies ------------------------------------------------------------------------------------
//                         first    enabled  left      top       right     bottom
using ConfReply = Fields<uint8_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t>;
//                         first    enabled  left      top       right     bottom    reference max       min       alarm
using SolidConfReply = Fields<uint8_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                              uint16_t>;
//                         count    second   third
using CountReply = Fields<uint8_t, uint8_t, uint8_t>;

// --- Argument ranges the library checks ----------------------------------------------------------
constexpr uint8_t kMaxRoiId = 7;
constexpr bool alarmTypeValid(uint8_t type) { return type < 2; }
constexpr bool referenceTypeValid(uint8_t type) { return type >= 1 && type <= 7; }

// --- Reply rules (enabled = D[1] > 0) -------------------------------------------------------------
std::optional<KOR3D_RoiConf> confReply(View reply);
std::optional<uint8_t> enableReply(View reply);
std::optional<KOR3D_SolidRoiConf> solidConfReply(View reply);

// --- Camera side: reply bodies --------------------------------------------------------------------
std::vector<uint8_t> confBody(const KOR3D_RoiConf& conf);
std::vector<uint8_t> solidConfBody(const KOR3D_SolidRoiConf& conf);

}  // namespace kor3d::cmd::roi
