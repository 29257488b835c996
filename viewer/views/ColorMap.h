// Colour mapping of depth and amplitude images: the 851-colour base palette, the 65535-entry
// colour table built from a range of it, and the rule that turns one 16-bit pixel value into a
// colour. Plain functions over buffers, no widgets and no locks: the caller (the main window)
// holds its image mutex around the table build and the mapping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kor910::color {

constexpr uint32_t kPaletteSize = 851;
constexpr uint32_t kTableSize = 65535;

struct Rgb8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// One colour table entry or threshold colour; each channel 0..255.
struct Rgba {
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    uint32_t a = 255;
};

using Palette = std::array<Rgb8, kPaletteSize>;

// Dark red for small distances through orange, yellow, green and cyan to blue for large ones.
const Palette& basePalette();

// Packs a colour in the QImage RGB32/ARGB32 word layout (0xAARRGGBB; bytes blue, green, red,
// alpha in memory on little-endian machines).
constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr uint32_t pack(const Rgba& c) { return pack(c.r, c.g, c.b, c.a); }

// The 65535-entry table; entries() keeps the four channels, packed() the same colours as words
// for the per-pixel lookup.
class ColorTable {
public:
    // Built from the whole palette.
    ColorTable();

    // Rebuilds from palette entries start..end-1. Each entry is written N div n times and the
    // N mod n remaining slots are spread as one extra copy after every (N div (N mod n))-th
    // written slot. Returns false and keeps the old table when the range is empty or runs past
    // the palette.
    bool build(uint32_t start, uint32_t end);

    uint32_t start() const { return start_; }
    uint32_t end() const { return end_; }
    Rgba entry(uint32_t i) const;
    const std::vector<uint32_t>& packed() const { return packed_; }
    // Changes with every successful build, so lookups derived from the table know to refresh.
    uint64_t generation() const { return generation_; }

private:
    uint64_t generation_ = 0;
    uint32_t start_ = 0;
    uint32_t end_ = kPaletteSize;
    std::vector<uint32_t> packed_;
};

enum class MapMode { FullDepth, Roi, Amplitude };

// Everything the pixel rule needs besides the value.
//  FullDepth / Roi: bound = the frame's maximum distance (for ROI frames the largest maximum among
//                   its ROIs); lo, hi = minimum and maximum threshold.
//  Amplitude:       bound = hi = the frame's maximum amplitude, lo = its minimum amplitude.
struct MapParams {
    MapMode mode = MapMode::FullDepth;
    int64_t bound = 0;
    int64_t lo = 0;
    int64_t hi = 6000;
    uint32_t below = pack(255, 255, 255, 255);  // packed colour under lo
    uint32_t above = pack(255, 255, 255, 255);  // packed colour over hi
};

MapParams fullDepthParams(uint16_t maxDistance, int32_t minThreshold, int32_t maxThreshold,
                          const Rgba& below, const Rgba& above);
MapParams roiParams(uint16_t largestRoiMax, int32_t minThreshold, int32_t maxThreshold,
                    const Rgba& below, const Rgba& above);
MapParams amplitudeParams(uint16_t maxAmplitude, uint16_t minAmplitude, const Rgba& below);

constexpr uint32_t kBlack = pack(0, 0, 0);
constexpr uint32_t kWhite = pack(255, 255, 255);
constexpr uint32_t kMagenta = pack(255, 0, 255);

// Table index of v within [lo, hi]: the gradient advances in 10-unit steps.
inline uint32_t tableIndex(int64_t v, int64_t lo, int64_t hi) {
    const int64_t span = hi - lo + 1;
    if (span <= 0 || v < lo) return 0;
    const int64_t i = (v - lo) / 10 * 10 * int64_t{kTableSize - 1} / span;
    return i >= int64_t{kTableSize} ? kTableSize - 1 : static_cast<uint32_t>(i);
}

// The colour of one pixel value, packed.
inline uint32_t mapPixel(uint16_t v, const uint32_t* table, const MapParams& p) {
    switch (v) {
    case 0: case 65300: case 65530: case 65532: return kBlack;
    case 65400: case 65500: return kWhite;
    case 65531: return kMagenta;
    default: break;
    }
    if (v >= p.bound) return kBlack;
    if (p.mode == MapMode::Amplitude) {
        if (v < p.lo) return p.below;
        if (p.hi == p.lo) return kWhite;
        return table[tableIndex(v, p.lo, p.hi)];
    }
    if (v > p.hi) return p.above;
    if (v < p.lo) return p.below;
    return table[tableIndex(v, p.lo, p.hi)];
}

// Maps whole images. It keeps a lookup of all 65536 values for the last table and parameters
// (the frame's bound aside, which is tested per pixel), so a frame costs one lookup per pixel
// while thresholds and colours stay put. One mapper per image view; not thread-safe.
class ImageMapper {
public:
    // Maps count values from src into packed colours at dst; same result as mapPixel per value.
    void map(const uint16_t* src, size_t count, uint32_t* dst, const ColorTable& table, const MapParams& p);

private:
    void rebuild(const ColorTable& table, const MapParams& p);

    std::vector<uint32_t> lut_;  // colour of every value as if it were below the bound
    const ColorTable* table_ = nullptr;
    uint64_t tableGeneration_ = 0;
    MapMode mode_ = MapMode::FullDepth;
    int64_t lo_ = 0;
    int64_t hi_ = 0;
    uint32_t below_ = 0;
    uint32_t above_ = 0;
};

}  // namespace kor910::color
