#include "views/ColorMap.h"

#include <algorithm>

namespace kor910::color {

namespace {

Palette makePalette() {
    Palette p{};
    size_t i = 0;
    p[i++] = {170, 0, 0};
    // Dark red to orange: green and red take turns, green first.
    uint8_t r = 170, g = 0;
    for (int k = 1; k <= 170; ++k) {
        if (k % 2 == 1) ++g; else ++r;
        p[i++] = {r, g, 0};
    }
    for (int green = 86; green <= 255; ++green) p[i++] = {255, static_cast<uint8_t>(green), 0};
    for (int k = 0; k < 255; ++k) p[i++] = {static_cast<uint8_t>(254 - k), 255, static_cast<uint8_t>(1 + k)};
    for (int k = 0; k < 255; ++k) p[i++] = {0, static_cast<uint8_t>(254 - k), 255};
    return p;
}

uint32_t specialOrBlack(uint16_t v) {
    if (v == 65400 || v == 65500) return kWhite;
    if (v == 65531) return kMagenta;
    return kBlack;
}

}  // namespace

const Palette& basePalette() {
    static const Palette palette = makePalette();
    return palette;
}

ColorTable::ColorTable() { build(0, kPaletteSize); }

bool ColorTable::build(uint32_t start, uint32_t end) {
    if (end <= start || end > kPaletteSize) return false;
    const Palette& palette = basePalette();
    const uint32_t n = end - start;
    const uint32_t copies = kTableSize / n;
    const uint32_t extras = kTableSize % n;
    const uint32_t spacing = extras ? kTableSize / extras : 0;

    std::vector<uint32_t> table;
    table.reserve(kTableSize);
    uint32_t extrasWritten = 0;
    for (uint32_t e = start; e < end; ++e) {
        const uint32_t c = pack(palette[e].r, palette[e].g, palette[e].b);
        for (uint32_t k = 0; k < copies; ++k) {
            table.push_back(c);
            if (extrasWritten < extras && table.size() % spacing == 0) {
                table.push_back(c);
                ++extrasWritten;
            }
        }
    }
    // When the spacing divides the table size exactly, the last extra falls due only after the
    // final entry; the last colour fills the table so no slot is left unset.
    while (table.size() < kTableSize) table.push_back(table.back());
    table.resize(kTableSize);

    packed_ = std::move(table);
    start_ = start;
    end_ = end;
    ++generation_;
    return true;
}

Rgba ColorTable::entry(uint32_t i) const {
    const uint32_t c = packed_.at(i);
    return {(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu, c >> 24};
}

MapParams fullDepthParams(uint16_t maxDistance, int32_t minThreshold, int32_t maxThreshold,
                          const Rgba& below, const Rgba& above) {
    MapParams p;
    p.mode = MapMode::FullDepth;
    p.bound = maxDistance;
    p.lo = minThreshold;
    p.hi = maxThreshold;
    p.below = pack(below);
    p.above = pack(above);
    return p;
}

MapParams roiParams(uint16_t largestRoiMax, int32_t minThreshold, int32_t maxThreshold,
                    const Rgba& below, const Rgba& above) {
    MapParams p = fullDepthParams(largestRoiMax, minThreshold, maxThreshold, below, above);
    p.mode = MapMode::Roi;
    return p;
}

MapParams amplitudeParams(uint16_t maxAmplitude, uint16_t minAmplitude, const Rgba& below) {
    MapParams p;
    p.mode = MapMode::Amplitude;
    p.bound = maxAmplitude;
    p.hi = maxAmplitude;
    p.lo = minAmplitude;
    p.below = pack(below);
    return p;
}

void ImageMapper::rebuild(const ColorTable& table, const MapParams& p) {
    // Same colours as mapPixel with no bound, filled by ranges instead of value by value: under
    // lo, over hi, then the gradient in its 10-unit steps, then the special values on top.
    lut_.assign(65536, kBlack);
    const uint32_t* t = table.packed().data();
    const bool amplitude = p.mode == MapMode::Amplitude;
    const int64_t lo = std::clamp<int64_t>(p.lo, 0, 65536);
    const int64_t hi = std::clamp<int64_t>(p.hi, -1, 65535);
    std::fill(lut_.begin(), lut_.begin() + lo, p.below);
    if (amplitude && p.hi == p.lo) {
        // Unreachable under the bound (which equals hi), kept for the same answer as mapPixel.
        std::fill(lut_.begin() + lo, lut_.end(), kWhite);
    } else {
        // Over hi: the above-range colour for distances; amplitudes there are at or over the
        // frame's maximum, so the bound turns them black anyway.
        if (!amplitude) std::fill(lut_.begin() + std::max<int64_t>(hi + 1, lo), lut_.end(), p.above);
        uint32_t c = 0;
        for (int64_t v = lo; v <= hi; ++v) {
            if (v == lo || (v - p.lo) % 10 == 0) c = t[tableIndex(v, p.lo, p.hi)];
            lut_[static_cast<size_t>(v)] = c;
        }
    }
    for (uint32_t v : {0u, 65300u, 65530u, 65532u, 65400u, 65500u, 65531u})
        lut_[v] = specialOrBlack(static_cast<uint16_t>(v));
    table_ = &table;
    tableGeneration_ = table.generation();
    mode_ = p.mode;
    lo_ = p.lo;
    hi_ = p.hi;
    below_ = p.below;
    above_ = p.above;
}

void ImageMapper::map(const uint16_t* src, size_t count, uint32_t* dst, const ColorTable& table,
                      const MapParams& p) {
    if (lut_.empty() || table_ != &table || tableGeneration_ != table.generation() || mode_ != p.mode ||
        lo_ != p.lo || hi_ != p.hi || below_ != p.below || above_ != p.above) {
        rebuild(table, p);
    }
    const uint32_t* lut = lut_.data();
    // Values at or over the frame's bound are black unless special; the bound cannot exceed 65536.
    const uint32_t bound = static_cast<uint32_t>(std::clamp<int64_t>(p.bound, 0, 65536));
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = src[i];
        dst[i] = v < bound ? lut[v] : specialOrBlack(v);
    }
}

}  // namespace kor910::color
