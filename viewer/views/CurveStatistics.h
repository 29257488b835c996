// The curve window's logic without Qwt: which distance is plotted, how many of the newest samples
// are shown, their standard deviation, and the reset of the samples that arrived since the last
// one. The device appends samples on the stream thread under its data mutex; the window calls
// update() every 50 ms under the same mutex and hands x() and y() to the plot.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kor910::curve {

constexpr uint32_t kHistoryLength = 5000;
constexpr uint32_t kMinSamples = 10;
constexpr uint32_t kMaxSamples = 5000;
constexpr uint32_t kDefaultSamples = 100;
constexpr int kUpdateMs = 50;

enum class Source : uint32_t { Average = 0, Minimum = 1, Pixel = 2 };

struct Statistics {
    uint32_t used = 0;  // min(N, c): the samples the figures are over
    double mean = 0.0;
    double deviation = 0.0;  // population standard deviation
};

// Mean and standard deviation of the last min(n, newSamples) of the n values (newSamples > 0).
Statistics lastSamples(const double* values, uint32_t n, uint32_t newSamples);

// Zeroes the samples that arrived since the last reset (the last newSamples entries of the
// history) and forgets them. Caller holds the device's data mutex.
void resetHistory(std::deque<double>& history, uint32_t& newSamples);

// The deviation as the window shows it: fixed notation, 10 decimals.
std::string deviationText(double deviation);

class CurveModel {
public:
    CurveModel();

    uint32_t sampleCount() const { return sampleCount_; }
    // The spin box's value, held to 10 … 5000. The caller then resets the history.
    void setSampleCount(int n);

    uint32_t source() const { return source_; }
    // A source chosen in the combo box: taken when a device is there (the caller then resets the
    // history and passes the source to the device); without a device the stored one stays. Returns
    // the index the combo box is to show.
    uint32_t chooseSource(int index, bool haveDevice);

    // Copies the newest N samples of the history (oldest first; entries before its start count as
    // 0) into y and works out their statistics. False, with nothing changed, when no new sample
    // arrived since the last reset.
    bool update(const std::deque<double>& history, uint32_t newSamples);

    const std::vector<double>& x() const { return x_; }  // 0, 1, …, 4999
    const std::vector<double>& y() const { return y_; }  // the first sampleCount() are plotted
    const Statistics& statistics() const { return stats_; }

private:
    uint32_t sampleCount_ = kDefaultSamples;
    uint32_t source_ = 0;
    std::vector<double> x_;
    std::vector<double> y_;
    Statistics stats_;
};

}  // namespace kor910::curve
