/*
 * Works out the mean and population deviation of the newest samples, zeroes freshly arrived
 * history entries, and keeps the curve's x and y arrays. update copies the history tail into y and
 * recomputes the statistics over its last newSamples values.
 */
#include "CurveStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kor910::curve {

Statistics lastSamples(const double* values, uint32_t n, uint32_t newSamples) {
    Statistics s;
    s.used = std::min(n, newSamples);
    if (s.used == 0) return s;
    // Example: n = 100 and newSamples = 30 average values[70] to values[99].
    const double* first = values + (n - s.used);
    double sum = 0.0;
    for (uint32_t i = 0; i < s.used; ++i) sum += first[i];
    s.mean = sum / s.used;
    double squares = 0.0;
    for (uint32_t i = 0; i < s.used; ++i) squares += (first[i] - s.mean) * (first[i] - s.mean);
    s.deviation = std::sqrt(squares / s.used);
    return s;
}

void resetHistory(std::deque<double>& history, uint32_t& newSamples) {
    // Clamped so that a history shorter than newSamples is zeroed only from its start.
    const size_t fresh = std::min<size_t>(newSamples, history.size());
    std::fill(history.end() - static_cast<std::ptrdiff_t>(fresh), history.end(), 0.0);
    newSamples = 0;
}

std::string deviationText(double deviation) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", deviation);
    return buf;
}

CurveModel::CurveModel() : x_(kHistoryLength), y_(kHistoryLength, 0.0) {
    for (uint32_t i = 0; i < kHistoryLength; ++i) x_[i] = double(i);
}

void CurveModel::setSampleCount(int n) {
    sampleCount_ = uint32_t(std::clamp<int>(n, int(kMinSamples), int(kMaxSamples)));
}

uint32_t CurveModel::chooseSource(int index, bool haveDevice) {
    if (haveDevice && index >= 0 && index <= int(Source::Pixel)) source_ = uint32_t(index);
    return source_;
}

bool CurveModel::update(const std::deque<double>& history, uint32_t newSamples) {
    if (newSamples == 0) return false;
    const size_t n = sampleCount_;
    const size_t have = std::min(history.size(), n);
    // Example: N = 100 and a history of 40 give 60 leading zeros, then the 40 newest samples; N
    // never exceeds 5000, the size of y.
    std::fill(y_.begin(), y_.begin() + static_cast<std::ptrdiff_t>(n - have), 0.0);
    std::copy(history.end() - static_cast<std::ptrdiff_t>(have), history.end(),
              y_.begin() + static_cast<std::ptrdiff_t>(n - have));
    stats_ = lastSamples(y_.data(), sampleCount_, newSamples);
    return true;
}

}  // namespace kor910::curve
