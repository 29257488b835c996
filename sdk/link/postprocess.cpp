#include "link/postprocess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The edge filter's row kernel is built twice, for AVX2 (16 distances per vector step) and for
// plain x86-64, and the loader picks the one this CPU runs; the results are the same. (The point
// cloud is bound by its 7.4 MB of stores, which wider vectors do not shorten.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KOR3D_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KOR3D_WIDE_VECTORS
#endif

namespace kor3d {
namespace {

std::atomic<bool> g_leaveInvalidOut{true};

// d / 1000 for every 16-bit distance, so that z is the exact quotient without a division per
// pixel (multiplying by 0.001 differs in the last bit for about one value in seven).
const double* metresTable() {
    static const auto table = [] {
        std::array<double, 65536> t{};
        for (size_t d = 0; d < t.size(); ++d) t[d] = double(d) / 1000.0;
        return t;
    }();
    return table.data();
}

// Signs the mirror mode gives x and y.
void mirrorSigns(uint8_t mirror, double& sx, double& sy) {
    sx = (mirror == 1 || mirror == 3) ? -1.0 : 1.0;
    sy = (mirror == 2 || mirror == 3) ? -1.0 : 1.0;
}

// Per-column and per-row factors: x = colFactor[c] * z, y = rowFactor[r] * z, mirror included.
struct Factors {
    std::array<double, kImageWidth> col;
    std::array<double, kImageHeight> row;
};
void makeFactors(Factors& f, int w, int h, int left, int top, const Intrinsics& in, uint8_t mirror) {
    double sx, sy;
    mirrorSigns(mirror, sx, sy);
    for (int c = 0; c < w; ++c) f.col[size_t(c)] = sx * ((double(left + c) - in.cx) / in.fx);
    for (int r = 0; r < h; ++r) f.row[size_t(r)] = sy * ((in.cy - double(top + r)) / in.fy);
}

inline uint16_t invalidKey(uint16_t v) { return uint16_t(v - 1); }  // >= 65,299 iff 0 or >= 65,300
constexpr uint16_t kInvalidKeyMin = kInvalidDistance - 1;

inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }
// By value: std::max returns a reference, which keeps the compiler from turning the choice into
// a vector max.
inline uint16_t umax(uint16_t a, uint16_t b) { return a > b ? a : b; }

}  // namespace

void setInvalidPointEnable(bool leaveOut) { g_leaveInvalidOut.store(leaveOut); }
bool invalidPointEnable() { return g_leaveInvalidOut.load(); }

void EdgeRowFilter::start(int w, int h, uint32_t threshold) {
    w_ = w;
    h_ = h;
    threshold_ = threshold;
    next_ = 0;
    summed_ = 0;
}

void EdgeRowFilter::sumRow(const uint16_t* src, int row) {
    const uint16_t* p = src + size_t(row) * size_t(w_);
    int32_t* out = rowSum_[row % 3];
    for (int c = 1; c < w_ - 1; ++c) out[c] = int32_t(p[c - 1]) + p[c] + p[c + 1];
}

KOR3D_WIDE_VECTORS void EdgeRowFilter::run(const uint16_t* src, uint16_t* dst, int upTo) {
    const int w = w_, h = h_;
    upTo = std::min(upTo, h);
    // Sums and maxima shared by neighbouring pixels are computed once per row, so that the
    // per-pixel loop is a handful of vector operations:
    //   colSum[c]  = U + P + D of column c        -> gx = colSum[c+1] - colSum[c-1]
    //   rowSum[k]  = left + centre + right, row k -> gy = rowSum[r-1] - rowSum[r+1]
    //   colKey[c]  = the largest invalid key of U, P, D in column c
    int32_t colSum[kImageWidth];
    uint16_t colKey[kImageWidth];
    for (; next_ < upTo; ++next_) {
        const int r = next_;
        const uint16_t* m = src + size_t(r) * size_t(w);
        uint16_t* out = dst + size_t(r) * size_t(w);
        if (r < 2 || r >= h - 2) {
            if (out != m) std::memcpy(out, m, size_t(w) * sizeof(uint16_t));
            continue;
        }
        // Rows r - 1 and r are summed already; r + 1 is new.
        for (; summed_ <= r + 1; ++summed_)
            if (summed_ >= 1) sumRow(src, summed_);
        const uint16_t* uu = m - 2 * size_t(w);
        const uint16_t* u = m - w;
        const uint16_t* d = m + w;
        const uint16_t* dd = d + w;
        const int32_t* up = rowSum_[(r - 1) % 3];
        const int32_t* down = rowSum_[(r + 1) % 3];
        for (int c = 0; c < w; ++c) {
            colSum[c] = int32_t(u[c]) + m[c] + d[c];
            colKey[c] = umax(umax(invalidKey(u[c]), invalidKey(m[c])), invalidKey(d[c]));
        }
        out[0] = m[0];
        out[1] = m[1];
        out[w - 2] = m[w - 2];
        out[w - 1] = m[w - 1];
        const uint32_t threshold = threshold_;
        for (int c = 2; c < w - 2; ++c) {
            uint16_t key = umax(umax(colKey[c - 1], colKey[c]), colKey[c + 1]);
            key = umax(key, umax(invalidKey(m[c - 2]), invalidKey(m[c + 2])));
            key = umax(key, umax(invalidKey(uu[c]), invalidKey(dd[c])));
            const int32_t gx = colSum[c + 1] - colSum[c - 1];
            const int32_t gy = up[c] - down[c];
            const uint32_t g = uint32_t(iabs(gx) + iabs(gy));
            const uint16_t keep = m[c];
            const bool kill = (key >= kInvalidKeyMin) | (g >= threshold);
            out[c] = kill ? kInvalidDistance : keep;
        }
    }
}

void edgeFilterImage(uint16_t* image, int w, int h, uint16_t* scratch, uint32_t threshold) {
    if (w < 5 || h < 5 || w > kImageWidth) return;
    std::memcpy(scratch, image, size_t(w) * size_t(h) * sizeof(uint16_t));
    EdgeRowFilter filter;
    filter.start(w, h, threshold);
    filter.run(scratch, image, h);
}

void edgeFilterBlock(uint16_t* block, int w, int h, uint16_t* scratch, uint32_t threshold) {
    if (w < 5 || h < 5) return;
    std::memcpy(scratch, block, size_t(w) * size_t(h) * sizeof(uint16_t));
    for (int r = 2; r < h - 2; ++r) {
        const uint16_t* uu = scratch + size_t(r - 2) * size_t(w);
        const uint16_t* u = uu + w;
        const uint16_t* m = u + w;
        const uint16_t* d = m + w;
        const uint16_t* dd = d + w;
        uint16_t* out = block + size_t(r) * size_t(w);
        for (int c = 2; c < w - 2; ++c) {
            uint16_t top = std::max(u[c - 1], u[c]);
            top = std::max(top, u[c + 1]);
            top = std::max(top, m[c - 1]);
            top = std::max(top, m[c]);
            top = std::max(top, m[c + 1]);
            top = std::max(top, d[c - 1]);
            top = std::max(top, d[c]);
            top = std::max(top, d[c + 1]);
            top = std::max(top, m[c - 2]);
            top = std::max(top, m[c + 2]);
            top = std::max(top, uu[c]);
            top = std::max(top, dd[c]);
            const int32_t gx = (int32_t(u[c + 1]) + 2 * m[c + 1] + d[c + 1]) - (int32_t(u[c - 1]) + 2 * m[c - 1] + d[c - 1]);
            const int32_t gy = (int32_t(u[c - 1]) + 2 * u[c] + u[c + 1]) - (int32_t(d[c - 1]) + 2 * d[c] + d[c + 1]);
            const int32_t ax = iabs(gx), ay = iabs(gy);
            const bool across = ax > ay;  // the edge runs vertically: repair from left and right
            const int32_t a = across ? (int32_t(m[c - 2]) + m[c - 1]) / 2 : (int32_t(uu[c]) + u[c]) / 2;
            const int32_t b = across ? (int32_t(m[c + 2]) + m[c + 1]) / 2 : (int32_t(dd[c]) + d[c]) / 2;
            const int32_t p = m[c];
            // (a + b) / 2 > p, exactly: compare the sum with 2p.
            const int32_t repaired = (a + b > 2 * p) ? std::min(a, b) : std::max(a, b);
            const int32_t kept = uint32_t(ax + ay) >= threshold ? repaired : p;
            out[c] = top >= kInvalidDistance ? kInvalidDistance : uint16_t(kept);
        }
    }
}

void CloudRowWriter::start(int w, const Intrinsics& in, uint8_t mirror, bool leaveInvalidOut, KOR3D_Point3D* out) {
    w_ = w;
    leaveInvalidOut_ = leaveInvalidOut;
    out_ = out;
    next_ = 0;
    count_ = 0;
    lastX_ = lastY_ = 0.0;
    double sx, sy;
    mirrorSigns(mirror, sx, sy);
    for (int c = 0; c < w; ++c) col_[size_t(c)] = sx * ((double(c) - in.cx) / in.fx);
    for (int r = 0; r < kImageHeight; ++r) row_[size_t(r)] = sy * ((in.cy - double(r)) / in.fy);
}

void CloudRowWriter::run(const uint16_t* image, int upTo) {
    const int w = w_;
    const double* metres = metresTable();
    KOR3D_Point3D* out = out_;
    uint32_t n = count_;
    upTo = std::min(upTo, kImageHeight);
    if (leaveInvalidOut_) {
        for (; next_ < upTo; ++next_) {
            const uint16_t* row = image + size_t(next_) * size_t(w);
            const double fy = row_[size_t(next_)];
            // Every pixel writes a point at position n; only a valid one moves n on, so an
            // invalid pixel's point is overwritten by the next.
            int c = 0;
#if defined(__SSE2__)
            // Two pixels per step: x and y of both in one multiply each, (x, y) in one store.
            const __m128d fy2 = _mm_set1_pd(fy);
            for (; c + 1 < w; c += 2) {
                const uint16_t d0 = row[c], d1 = row[c + 1];
                const __m128d z = _mm_loadh_pd(_mm_load_sd(metres + d0), metres + d1);
                const __m128d x = _mm_mul_pd(_mm_loadu_pd(col_.data() + c), z);
                const __m128d y = _mm_mul_pd(fy2, z);
                // The packed point records sit at any byte offset: unaligned vector stores for
                // (x, y), memcpy for z, never a plain double store.
                const double z0 = _mm_cvtsd_f64(z), z1 = _mm_cvtsd_f64(_mm_unpackhi_pd(z, z));
                auto* p0 = reinterpret_cast<unsigned char*>(out + n);
                _mm_storeu_pd(reinterpret_cast<double*>(p0), _mm_unpacklo_pd(x, y));
                std::memcpy(p0 + 2 * sizeof(double), &z0, sizeof z0);
                n += invalidKey(d0) < kInvalidKeyMin;
                auto* p1 = reinterpret_cast<unsigned char*>(out + n);
                _mm_storeu_pd(reinterpret_cast<double*>(p1), _mm_unpackhi_pd(x, y));
                std::memcpy(p1 + 2 * sizeof(double), &z1, sizeof z1);
                n += invalidKey(d1) < kInvalidKeyMin;
            }
#endif
            for (; c < w; ++c) {
                const uint16_t d = row[c];
                const double z = metres[d];
                KOR3D_Point3D& p = out[n];
                p.x = col_[size_t(c)] * z;
                p.y = fy * z;
                p.z = z;
                n += invalidKey(d) < kInvalidKeyMin;
            }
        }
        count_ = n;
        return;
    }
    double lastX = lastX_, lastY = lastY_;
    for (; next_ < upTo; ++next_) {
        const uint16_t* row = image + size_t(next_) * size_t(w);
        const double fy = row_[size_t(next_)];
        for (int c = 0; c < w; ++c) {
            const uint16_t d = row[c];
            const bool valid = invalidKey(d) < kInvalidKeyMin;
            const double z = valid ? metres[d] : 0.0;
            lastX = valid ? col_[size_t(c)] * z : lastX;
            lastY = valid ? fy * z : lastY;
            KOR3D_Point3D& p = out[n++];
            p.x = lastX;
            p.y = lastY;
            p.z = z;
        }
    }
    lastX_ = lastX;
    lastY_ = lastY;
    count_ = n;
}

uint32_t pointCloudImage(const uint16_t* image, int w, int h, const Intrinsics& in, uint8_t mirror,
                         bool leaveInvalidOut, KOR3D_Point3D* out) {
    if (w <= 0 || h <= 0 || w > kImageWidth || h > kImageHeight) return 0;
    CloudRowWriter writer;
    writer.start(w, in, mirror, leaveInvalidOut, out);
    writer.run(image, h);
    return writer.count();
}

uint32_t pointCloudBlock(const uint16_t* block, int w, int h, int left, int top, uint16_t maxDistance,
                         const Intrinsics& in, uint8_t mirror, KOR3D_Point3D* out, uint32_t capacity) {
    if (w <= 0 || h <= 0 || w > kImageWidth || h > kImageHeight) return 0;
    Factors f;
    makeFactors(f, w, h, left, top, in, mirror);
    const double* metres = metresTable();
    uint32_t n = 0;
    for (int r = 0; r < h; ++r) {
        const uint16_t* row = block + size_t(r) * size_t(w);
        const double fy = f.row[size_t(r)];
        if (capacity - n >= uint32_t(w)) {
            for (int c = 0; c < w; ++c) {
                const uint16_t d = row[c];
                const double z = metres[d];
                KOR3D_Point3D& p = out[n];
                p.x = f.col[size_t(c)] * z;
                p.y = fy * z;
                p.z = z;
                n += (d != 0) & (d <= maxDistance);
            }
            continue;
        }
        // Near the end of the caller's room: write only what fits.
        for (int c = 0; c < w && n < capacity; ++c) {
            const uint16_t d = row[c];
            if (d == 0 || d > maxDistance) continue;
            const double z = metres[d];
            out[n++] = KOR3D_Point3D{f.col[size_t(c)] * z, fy * z, z};
        }
    }
    return n;
}

void grayscaleImage(const uint16_t* amplitude, size_t n, uint8_t* out) {
    if (n == 0) return;
    // Minimum, and the ten largest values counting repeats (descending, initially zeros). Blocks
    // whose maximum cannot enter the list are passed over without touching it.
    uint16_t low = 0xFFFF;
    std::array<uint16_t, 10> top{};
    constexpr size_t kBlock = 64;
    for (size_t i = 0; i < n; i += kBlock) {
        const size_t end = std::min(n, i + kBlock);
        uint16_t blockMin = 0xFFFF, blockMax = 0;
        for (size_t k = i; k < end; ++k) {
            blockMin = std::min(blockMin, amplitude[k]);
            blockMax = std::max(blockMax, amplitude[k]);
        }
        low = std::min(low, blockMin);
        if (blockMax <= top[9]) continue;
        for (size_t k = i; k < end; ++k) {
            const uint16_t a = amplitude[k];
            if (a <= top[9]) continue;
            size_t pos = 0;
            while (top[pos] >= a) ++pos;
            for (size_t j = top.size() - 1; j > pos; --j) top[j] = top[j - 1];
            top[pos] = a;
        }
    }
    const uint16_t tenth = top[9];
    if (tenth <= low) {
        // Uniform image (or fewer than ten pixels above zero): the formula would divide by zero.
        // Everything up to t maps to 0, like the darkest pixel of any other image.
        for (size_t i = 0; i < n; ++i) out[i] = amplitude[i] > tenth ? 255 : 0;
        return;
    }
    // Table of (a - m) * 255 / (t - m) for m <= a <= t, built by stepping the quotient, and 255
    // above t; then one look-up per pixel.
    std::array<uint8_t, 65536> table;
    const uint32_t span = uint32_t(tenth - low);
    uint32_t q = 0, rem = 0;
    for (uint32_t a = low; a <= tenth; ++a) {
        table[a] = uint8_t(q);
        rem += 255;
        while (rem >= span) {
            rem -= span;
            ++q;
        }
    }
    std::memset(table.data() + tenth + 1, 255, table.size() - tenth - 1);
    for (size_t i = 0; i < n; ++i) out[i] = table[amplitude[i]];
}

void filterRois(FrameStore& store, uint32_t threshold) {
    const RoiList& list = store.roiList;
    for (uint8_t k = 0; k < list.count; ++k) {
        const RoiResult& rec = store.roiRecord(list.group, list.ids[k]);
        edgeFilterBlock(store.roiPixels[k].data(), rec.right - rec.left + 1, rec.bottom - rec.top + 1,
                        store.scratch.data(), threshold);
    }
}

void storeImagePointCloud(FrameStore& store, const ProcessingSettings& s) {
    store.pointCount = pointCloudImage(store.distance.data(), kImageWidth, kImageHeight, s.intrinsics,
                                       s.mirrorMode, s.leaveInvalidOut, store.points.data());
}

void storeRoiPointCloud(FrameStore& store, const ProcessingSettings& s) {
    const RoiList& list = store.roiList;
    uint32_t total = 0;
    store.roiPointOffset.fill(0);
    store.roiPointCount.fill(0);
    for (uint8_t k = 0; k < list.count; ++k) {
        const RoiResult& rec = store.roiRecord(list.group, list.ids[k]);
        const uint32_t n = pointCloudBlock(store.roiPixels[k].data(), rec.right - rec.left + 1,
                                           rec.bottom - rec.top + 1, rec.left, rec.top, rec.maxDistance,
                                           s.intrinsics, s.mirrorMode, store.points.data() + total,
                                           uint32_t(kImagePixels) - total);
        store.roiPointOffset[k] = total;
        store.roiPointCount[k] = n;
        total += n;
    }
    store.pointCount = total;
}

void DepthRowPipeline::begin(const ProcessingSettings& settings, FrameStore& store) {
    active_ = true;
    s_ = settings;
    copied_ = 0;
    filter_.start(kImageWidth, kImageHeight, s_.edgeThreshold);
    cloud_.start(kImageWidth, s_.intrinsics, s_.mirrorMode, s_.leaveInvalidOut, store.points.back());
}

void DepthRowPipeline::advance(const uint16_t* raw, int rows, FrameStore& store) {
    if (!active_) return;
    rows = std::min(rows, kImageHeight);
    uint16_t* image = store.distance.back();
    // A filtered row needs the two source rows below it (the last two rows are copied).
    const int ready = !s_.edgeFilterOn || rows == kImageHeight ? rows : std::max(0, rows - 2);
    // A band of rows at a time, so that the point cloud reads rows the filter has just written.
    constexpr int kBand = 16;
    for (int done = copied_; done < ready;) {
        const int upTo = std::min(ready, done + kBand);
        if (s_.edgeFilterOn)
            filter_.run(raw, image, upTo);
        else
            copyLe16(image + size_t(done) * kImageWidth, reinterpret_cast<const uint8_t*>(raw + size_t(done) * kImageWidth),
                     size_t(upTo - done) * kImageWidth);
        if (s_.pointCloudOn) cloud_.run(image, upTo);
        done = upTo;
        copied_ = upTo;
    }
}

bool DepthRowPipeline::begunWith(const ProcessingSettings& o) const {
    return s_.edgeFilterOn == o.edgeFilterOn && s_.edgeThreshold == o.edgeThreshold &&
           s_.pointCloudOn == o.pointCloudOn && s_.mirrorMode == o.mirrorMode &&
           s_.leaveInvalidOut == o.leaveInvalidOut && s_.intrinsics.cx == o.intrinsics.cx &&
           s_.intrinsics.cy == o.intrinsics.cy && s_.intrinsics.fx == o.intrinsics.fx &&
           s_.intrinsics.fy == o.intrinsics.fy;
}

uint8_t DepthRowPipeline::publish(FrameStore& store) {
    active_ = false;
    store.distance.flip();
    if (!s_.pointCloudOn) return EVENT_FULL_DEPTH;
    store.points.flip();
    store.pointCount = cloud_.count();
    return EVENT_DEPTH_POINT_CLOUD;
}

uint8_t processFrame(PacketKind kind, FrameStore& store, const ProcessingSettings& s) {
    switch (kind) {
    case PacketKind::SimpleDepth:
        return EVENT_SIMPLE_DEPTH;
    case PacketKind::FullDepth:
    case PacketKind::SolidRoi:
        if (s.edgeFilterOn)
            edgeFilterImage(store.distance.data(), kImageWidth, kImageHeight, store.scratch.data(), s.edgeThreshold);
        if (s.pointCloudOn) {
            storeImagePointCloud(store, s);
            return EVENT_DEPTH_POINT_CLOUD;
        }
        return kind == PacketKind::FullDepth ? EVENT_FULL_DEPTH : EVENT_SOLID_ROI;
    case PacketKind::Amplitude:
        grayscaleImage(store.amplitude.data(), kImagePixels, store.grayscale.data());
        return EVENT_AMPLITUDE;
    case PacketKind::FullRoi:
        if (s.edgeFilterOn) filterRois(store, s.edgeThreshold);
        if (s.pointCloudOn) {
            storeRoiPointCloud(store, s);
            return EVENT_ROI_POINT_CLOUD;
        }
        return EVENT_FULL_ROI;
    case PacketKind::SimpleRoi:
        return EVENT_SIMPLE_ROI;
    case PacketKind::Heartbeat:
    case PacketKind::None:
        break;
    }
    return EVENT_NONE;
}

}  // namespace kor3d
