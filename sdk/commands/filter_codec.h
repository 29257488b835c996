// Filter commands: the smoothing filter (0xAF) and the simple Kalman filter (0xBC).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/wire_codec.h"

namespace kor3d::cmd::filter {

// --- Smoothing filter: [type, argument u32] both ways ------------------------------------------
inline constexpr Setting<Fields<uint8_t, uint32_t>> kSmooth{shortOp(0xAF, 0x01), shortOp(0xAF, 0x02), 0};
constexpr uint8_t kSmoothTypeCount = 3;  // none, sliding average, Gaussian
// What a factory restore sets: sliding average over 2 frames.
constexpr uint8_t kFactorySmoothType = 1;
constexpr uint32_t kFactorySmoothArgument = 2;

// --- Simple Kalman filter -----------------------------------------------------------------------
//                                                     enable (0/1)
inline constexpr Command<Fields<uint8_t>> kKalmanEnable{shortOp(0xBC, 0xA1)};
//                           K x 1000  frames    noise threshold
using KalmanParams = Fields<int32_t, uint32_t, uint32_t>;
inline constexpr Command<KalmanParams> kKalmanParams{shortOp(0xBC, 0xA2)};
inline constexpr Op kKalmanRead = shortOp(0xBC, 0x02);
//                          enable   K x 1000  frames    noise threshold
using KalmanReply = Fields<uint8_t, int32_t, uint32_t, uint32_t>;
constexpr double kKalmanScale = 1000.0;
constexpr int kKalmanPauseMs = 20;  // between switching the filter on and sending its parameters

struct Kalman {
    uint8_t enable = 0;
    double k = 0;
    uint32_t frames = 0;
    uint32_t noiseThreshold = 0;
};

// The requests of a Kalman write, in order: the enable switch, then (only when enabling) the
// parameters, kKalmanPauseMs later. Nothing when K does not fit the wire (NaN, infinite, or
// K x 1000 outside 32 bits).
struct KalmanWrite {
    Request enable;
    std::optional<Request> params;
};
std::optional<KalmanWrite> kalmanWrite(uint8_t addressByte, const Kalman& k);
std::optional<Kalman> kalmanReply(View reply);

}  // namespace kor3d::cmd::filter
