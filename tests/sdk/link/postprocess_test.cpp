// Edge filters, point clouds and grayscale on small crafted images, and held against plain
// per-pixel reference loops written straight from their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "link/postprocess.h"

// Fields of the packed public records (points, solid-ROI results) are compared as copies (+x):
// an assertion takes its arguments by reference, and a reference to a packed field may be
// misaligned.

using namespace kor3d;

namespace {

// Value both filters write into invalidated pixels; 0 and any value of 65300 or more count as
// invalid.
constexpr uint16_t kBad = 65300;
using Image = std::vector<uint16_t>;

// Row-major w × h depth image; at(r, c) indexes row r, column c.
struct Img {
    int w, h;
    Image px;
    Img(int w_, int h_, uint16_t v) : w(w_), h(h_), px(size_t(w_) * size_t(h_), v) {}
    uint16_t& at(int r, int c) { return px[size_t(r) * size_t(w) + size_t(c)]; }
    uint16_t at(int r, int c) const { return px[size_t(r) * size_t(w) + size_t(c)]; }
};

// --- Reference loops, one pixel at a time, as the filters are defined ---------------------------

bool invalid(uint16_t v) { return v == 0 || v >= 65300; }

// Filters only pixels at least two away from every border, each reading 13 input pixels: its 3 × 3
// square plus the four at distance 2. Reads come from in and writes go to out, so results never
// feed back. An invalid pixel in the window invalidates; otherwise |gx| + |gy| of plain 3 × 3
// differences at or above T does.
Img referenceImageFilter(const Img& in, uint32_t T) {
    Img out = in;
    for (int r = 2; r < in.h - 2; ++r)
        for (int c = 2; c < in.w - 2; ++c) {
            const int UL = in.at(r - 1, c - 1), U = in.at(r - 1, c), UR = in.at(r - 1, c + 1);
            const int L = in.at(r, c - 1), P = in.at(r, c), R = in.at(r, c + 1);
            const int DL = in.at(r + 1, c - 1), D = in.at(r + 1, c), DR = in.at(r + 1, c + 1);
            const int LL = in.at(r, c - 2), RR = in.at(r, c + 2), UU = in.at(r - 2, c), DD = in.at(r + 2, c);
            bool bad = false;
            for (int v : {UL, U, UR, L, P, R, DL, D, DR, LL, RR, UU, DD}) bad = bad || invalid(uint16_t(v));
            if (bad) {
                out.at(r, c) = kBad;
                continue;
            }
            const int gx = (UR + R + DR) - (UL + L + DL);
            const int gy = (UL + U + UR) - (DL + D + DR);
            if (uint32_t(std::abs(gx) + std::abs(gy)) >= T) out.at(r, c) = kBad;
        }
    return out;
}

// Same window, but only values of 65300 or more invalidate, so 0 counts as a depth. Gradients use
// weight 2 on the middle row and column. Below T the pixel stays; otherwise it moves to the nearer
// of two pair means along the stronger gradient (left/right, or up/down when |gy| ≥ |gx|).
Img referenceBlockFilter(const Img& in, uint32_t T) {
    Img out = in;
    for (int r = 2; r < in.h - 2; ++r)
        for (int c = 2; c < in.w - 2; ++c) {
            const int UL = in.at(r - 1, c - 1), U = in.at(r - 1, c), UR = in.at(r - 1, c + 1);
            const int L = in.at(r, c - 1), P = in.at(r, c), R = in.at(r, c + 1);
            const int DL = in.at(r + 1, c - 1), D = in.at(r + 1, c), DR = in.at(r + 1, c + 1);
            const int LL = in.at(r, c - 2), RR = in.at(r, c + 2), UU = in.at(r - 2, c), DD = in.at(r + 2, c);
            bool bad = false;
            for (int v : {UL, U, UR, L, P, R, DL, D, DR, LL, RR, UU, DD}) bad = bad || v >= 65300;
            if (bad) {
                out.at(r, c) = kBad;
                continue;
            }
            const int gx = (UR + 2 * R + DR) - (UL + 2 * L + DL);
            const int gy = (UL + 2 * U + UR) - (DL + 2 * D + DR);
            if (uint32_t(std::abs(gx) + std::abs(gy)) < T) continue;
            int a, b;
            if (std::abs(gx) > std::abs(gy)) {
                a = (LL + L) / 2;
                b = (RR + R) / 2;
            } else {
                a = (UU + U) / 2;
                b = (DD + D) / 2;
            }
            // A pixel exactly at the midpoint takes the larger side: with a = 1000, b = 2000 and P
            // = 1500 it becomes 2000.
            out.at(r, c) = uint16_t((a + b) / 2.0 > P ? std::min(a, b) : std::max(a, b));
        }
    return out;
}

// Works on a copy: the filter overwrites the image in place and uses a scratch buffer of the same
// size.
Img imageFiltered(Img img, uint32_t T) {
    Image scratch(img.px.size());
    edgeFilterImage(img.px.data(), img.w, img.h, scratch.data(), T);
    return img;
}
Img blockFiltered(Img img, uint32_t T) {
    Image scratch(img.px.size());
    edgeFilterBlock(img.px.data(), img.w, img.h, scratch.data(), T);
    return img;
}

// A scene with surfaces, steps, noise, and holes of both invalid kinds.
Img noisyScene(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-40, 40), pick(0, 999);
    Img img(w, h, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Ramp of 3 per column, a 1500 step past mid-width and a 700 step below a third of the
            // height, with noise of ±40.
            int v = 800 + 3 * c + (c > w / 2 ? 1500 : 0) + (r > h / 3 ? 700 : 0) + noise(rng);
            // Out of each 1000 draws: 15 zeros, 10 values from 65315 to 65324, and 2 each of 65299
            // and 1, the valid extremes.
            const int p = pick(rng);
            if (p < 15) v = 0;
            else if (p < 25) v = 65300 + p;
            else if (p < 27) v = 65299;  // the largest valid distance
            else if (p < 29) v = 1;
            img.at(r, c) = uint16_t(v);
        }
    return img;
}

int countValue(const Img& img, uint16_t v) { return int(std::count(img.px.begin(), img.px.end(), v)); }

// True when the two-pixel frame around the image is identical, since neither filter touches it.
bool bordersEqual(const Img& a, const Img& b) {
    for (int r = 0; r < a.h; ++r)
        for (int c = 0; c < a.w; ++c)
            if ((r < 2 || r >= a.h - 2 || c < 2 || c >= a.w - 2) && a.at(r, c) != b.at(r, c)) return false;
    return true;
}

}  // namespace

// --- Full-image edge filter --------------------------------------------------------------------

TEST(EdgeFilterImage, FlatWallIsUnchanged) {
    // Every gradient on a flat wall is zero and no pixel is invalid, so nothing changes.
    const Img wall(16, 12, 1500);
    EXPECT_EQ(imageFiltered(wall, 300).px, wall.px);
}

// The 13-pixel window is symmetric, so the pixels whose window holds (6, 7) are exactly the 13
// positions around it.
TEST(EdgeFilterImage, SingleZeroInvalidatesTheThirteenPixelsAroundIt) {
    Img img(16, 12, 1500);
    img.at(6, 7) = 0;
    const Img out = imageFiltered(img, 300);
    EXPECT_EQ(countValue(out, kBad), 13);
    for (auto [dr, dc] : {std::pair{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1},
                          {0, -2}, {0, 2}, {-2, 0}, {2, 0}})
        EXPECT_EQ(out.at(6 + dr, 7 + dc), kBad) << dr << "," << dc;
}

TEST(EdgeFilterImage, StepEdgeIsInvalidated) {
    Img img(16, 12, 1000);
    for (int r = 0; r < img.h; ++r)
        for (int c = 8; c < img.w; ++c) img.at(r, c) = 2000;
    // At column 7 the right column is 2000: gx = 3 × 1000 = 3000 ≥ 300, and column 8 mirrors it.
    // Columns 6 and 9 have flat 3 × 3 squares, and their distance-2 pixels are valid, so they keep
    // their values.
    const Img out = imageFiltered(img, 300);
    for (int r = 2; r < img.h - 2; ++r) {
        EXPECT_EQ(out.at(r, 6), 1000);
        EXPECT_EQ(out.at(r, 7), kBad);
        EXPECT_EQ(out.at(r, 8), kBad);
        EXPECT_EQ(out.at(r, 9), 2000);
    }
    EXPECT_EQ(out.at(0, 7), 1000) << "border rows keep their values";
}

TEST(EdgeFilterImage, ThresholdIsInclusive) {
    // Ramp of 50 mm per column: |gx| = 3 x 100 = 300.
    Img img(12, 10, 0);
    for (int r = 0; r < img.h; ++r)
        for (int c = 0; c < img.w; ++c) img.at(r, c) = uint16_t(1000 + 50 * c);
    // The interior is 8 columns by 6 rows of a 12 × 10 image, and each interior pixel has |gx|
    // exactly 300.
    EXPECT_EQ(countValue(imageFiltered(img, 300), kBad), 8 * 6);
    EXPECT_EQ(countValue(imageFiltered(img, 301), kBad), 0);
}

TEST(EdgeFilterImage, MatchesTheReferenceOnAFullNoisyFrame) {
    // T = 0 invalidates every interior pixel, 0xFFFFFFFF only those with an invalid neighbour;
    // each T gets its own scene seed.
    for (const uint32_t T : {0u, 1u, 300u, 5000u, 0xFFFFFFFFu}) {
        const Img scene = noisyScene(640, 480, 7 + T);
        const Img out = imageFiltered(scene, T);
        EXPECT_TRUE(out.px == referenceImageFilter(scene, T).px) << "T = " << T;
        EXPECT_TRUE(bordersEqual(out, scene));
    }
}

// With h = 4 the rows run from 2 to below h - 2 = 2, so there is no interior pixel.
TEST(EdgeFilterImage, ImagesTooSmallToFilterAreLeftAlone) {
    Img img(4, 4, 0);
    EXPECT_EQ(imageFiltered(img, 300).px, img.px);
}

// --- ROI edge filter ---------------------------------------------------------------------------

TEST(EdgeFilterBlock, SingleZeroInvalidatesNothing) {
    Img img(16, 12, 1500);
    // The zero's neighbours cross T but snap back. At (6, 6), a = 1500 and b = (1500 + 0) / 2 =
    // 750; the midpoint 1125 is not above 1500, so max = 1500. The zero itself has equal
    // neighbours on each side, so its gradient is 0.
    img.at(6, 7) = 0;
    const Img out = blockFiltered(img, 300);
    EXPECT_EQ(countValue(out, kBad), 0);
    EXPECT_EQ(out.px, img.px);
}

TEST(EdgeFilterBlock, MixedPixelsOfAStepSnapToEitherSide) {
    Img img(16, 12, 1000);
    for (int r = 0; r < img.h; ++r) {
        img.at(r, 7) = 1500;  // the mixed column
        for (int c = 8; c < img.w; ++c) img.at(r, c) = 2000;
    }
    const Img out = blockFiltered(img, 300);
    for (int r = 2; r < img.h - 2; ++r)
        for (int c = 2; c < img.w - 2; ++c) EXPECT_TRUE(out.at(r, c) == 1000 || out.at(r, c) == 2000) << r << "," << c;
    // At column 7, a = (1000 + 1000) / 2 and b = (2000 + 2000) / 2. The midpoint equals P = 1500,
    // so the pixel takes the larger side, 2000.
    EXPECT_EQ(out.at(5, 7), 2000);
    // The same step in the full image is invalidated instead.
    EXPECT_EQ(imageFiltered(img, 300).at(5, 7), kBad);
}

TEST(EdgeFilterBlock, InvalidMarkerSpreadsToItsNeighbours) {
    Img img(16, 12, 1500);
    img.at(6, 7) = 65300;
    // 65300 is invalid to both filters, so the same 13 pixels as the image filter's zero are
    // marked.
    EXPECT_EQ(countValue(blockFiltered(img, 300), kBad), 13);
}

TEST(EdgeFilterBlock, MatchesTheReferenceOnBlocksOfManyShapes) {
    // 5 × 5 has a single interior pixel, while 1 × 480 and 640 × 3 have none and must come back
    // unchanged.
    for (const auto& [w, h] : {std::pair{5, 5}, {6, 9}, {33, 17}, {640, 480}, {1, 480}, {640, 3}})
        for (const uint32_t T : {0u, 300u, 2000u}) {
            const Img scene = noisyScene(w, h, unsigned(w * 31 + h + T));
            const Img out = blockFiltered(scene, T);
            EXPECT_TRUE(out.px == referenceBlockFilter(scene, T).px) << w << "x" << h << " T " << T;
            EXPECT_TRUE(bordersEqual(out, scene));
        }
}

// --- Point clouds ------------------------------------------------------------------------------

namespace {

// A principal point off the pixel grid and unequal focal lengths, so a swapped axis or term would
// show.
Intrinsics intrinsics() { return Intrinsics{320.5, 239.25, 525.0, 530.0}; }

// Sizes the output for every pixel, then shrinks it to the count pointCloudImage returns.
std::vector<KOR3D_Point3D> cloud(const Img& img, uint8_t mirror, bool leaveInvalidOut, const Intrinsics& in = intrinsics()) {
    std::vector<KOR3D_Point3D> out(img.px.size());
    out.resize(pointCloudImage(img.px.data(), img.w, img.h, in, mirror, leaveInvalidOut, out.data()));
    return out;
}

// Relative tolerance of 1e-12, with a floor of 1 so values near zero are held to an absolute
// 1e-12.
void expectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
}

}  // namespace

// 1000 distinct valid depths are placed at random, and every 997th pixel still at zero gets a
// value of 65300 or more. Leaving invalid points out keeps exactly the 1000; keeping them gives
// all 640 × 480 = 307200.
TEST(PointCloudImage, InvalidPointSwitchDecidesTheCount) {
    Img img(640, 480, 0);
    std::mt19937 rng(3);
    // k grows only when an empty pixel was filled, so a repeated position does not reduce the
    // count.
    for (int k = 0; k < 1000;) {
        uint16_t& p = img.px[rng() % img.px.size()];
        if (p == 0) {
            p = uint16_t(500 + k);
            ++k;
        }
    }
    for (size_t i = 0; i < img.px.size(); i += 997)
        if (img.px[i] == 0) img.px[i] = 65300 + uint16_t(i % 200);  // the other invalid kind
    EXPECT_EQ(cloud(img, 0, true).size(), 1000u);
    EXPECT_EQ(cloud(img, 0, false).size(), 307200u);
}

// Depth 2000 gives z = 2.0. At column 400, x = (400 - 320) × 2 / 500 = 0.32, and y is positive for
// rows above cy.
TEST(PointCloudImage, SignsAroundThePrincipalPoint) {
    Img img(640, 480, 2000);
    const Intrinsics in{320.0, 240.0, 500.0, 500.0};
    const auto pts = cloud(img, 0, true, in);
    ASSERT_EQ(pts.size(), 307200u);
    auto at = [&](int r, int c) { return pts[size_t(r) * 640 + size_t(c)]; };
    EXPECT_EQ(+at(240, 320).x, 0.0);
    EXPECT_EQ(+at(240, 320).y, 0.0);
    EXPECT_EQ(+at(240, 320).z, 2.0);
    EXPECT_GT(+at(240, 400).x, 0.0) << "right of cx";
    EXPECT_LT(+at(240, 100).x, 0.0);
    EXPECT_GT(+at(100, 320).y, 0.0) << "above cy";
    EXPECT_LT(+at(400, 320).y, 0.0);
    expectNear(at(240, 400).x, 80.0 * 2.0 / 500.0);
}

TEST(PointCloudImage, MirrorModesFlipTheAxes) {
    Img img(7, 5, 1234);  // an odd width takes the one-pixel tail of each row too
    img.at(2, 6) = 0;
    const auto plain = cloud(img, 0, true);
    ASSERT_EQ(plain.size(), 34u);
    struct Case {
        uint8_t mode;
        double sx, sy;
    };
    // Mode 1 negates x, 2 negates y and 3 both, while 4 and 255 give the plain cloud.
    for (const Case c : {Case{1, -1, 1}, Case{2, 1, -1}, Case{3, -1, -1}, Case{4, 1, 1}, Case{255, 1, 1}}) {
        const auto m = cloud(img, c.mode, true);
        ASSERT_EQ(m.size(), plain.size());
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(+m[i].x, c.sx * plain[i].x) << int(c.mode);
            EXPECT_EQ(+m[i].y, c.sy * plain[i].y) << int(c.mode);
            EXPECT_EQ(+m[i].z, plain[i].z);
        }
    }
}

// With invalid points kept and mirror 1, each invalid pixel gets z = 0 and the x, y of the last
// valid pixel, or 0 before any. Pixel (0, 2) at 1000 gives x = -(2 - 1) × 1 / 2 = -0.5 and y = (1
// - 0) × 1 / 4 = 0.25.
TEST(PointCloudImage, InvalidPixelsKeptAsZeroDepthAtTheLastValidPosition) {
    Img img(4, 3, 0);
    img.at(0, 2) = 1000;
    img.at(1, 1) = 65300;
    img.at(2, 3) = 3000;
    const Intrinsics in{1.0, 1.0, 2.0, 4.0};
    const auto pts = cloud(img, 1, false, in);
    ASSERT_EQ(pts.size(), 12u);
    EXPECT_EQ(+pts[0].x, 0.0) << "before any valid pixel x and y are 0";
    EXPECT_EQ(+pts[0].z, 0.0);
    const double x02 = -((2 - 1.0) * 1.0 / 2.0), y02 = (1.0 - 0) * 1.0 / 4.0;
    expectNear(pts[2].x, x02);
    expectNear(pts[2].y, y02);
    for (size_t i = 3; i < 11; ++i) {
        EXPECT_EQ(+pts[i].z, 0.0);
        EXPECT_EQ(+pts[i].x, pts[2].x);
        EXPECT_EQ(+pts[i].y, pts[2].y);
    }
    EXPECT_EQ(+pts[11].z, 3.0);
}

TEST(PointCloudImage, MatchesTheDefinitionOnANoisyFrame) {
    const Img scene = noisyScene(640, 480, 11);
    const Intrinsics in = intrinsics();
    const auto pts = cloud(scene, 0, true, in);
    // k walks the output in row-major order of the valid pixels; z must equal d / 1000.0 exactly.
    size_t k = 0;
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c) {
            const uint16_t d = scene.at(r, c);
            if (invalid(d)) continue;
            ASSERT_LT(k, pts.size());
            const double z = d / 1000.0;
            EXPECT_EQ(+pts[k].z, z) << "z is the exact quotient";
            expectNear(pts[k].x, (c - in.cx) * z / in.fx);
            expectNear(pts[k].y, (in.cy - r) * z / in.fy);
            ++k;
        }
    EXPECT_EQ(k, pts.size());
}

TEST(PointCloudBlock, SkipsZeroAndBeyondTheRoiMaximumAndPlacesPixelsInTheImage) {
    // Pixel i of the block sits at column 100 + i % 3, row 50 + i / 3. 1000, 1500 (the maximum is
    // inclusive) and 1200 are kept; 0, 1501 and 65300 are skipped.
    const uint16_t block[] = {0, 1000, 1500, 1501, 65300, 1200};  // 3 x 2 at column 100, row 50
    const Intrinsics in{320.0, 240.0, 500.0, 500.0};
    std::vector<KOR3D_Point3D> out(6);
    const uint32_t n = pointCloudBlock(block, 3, 2, 100, 50, 1500, in, 0, out.data(), 6);
    ASSERT_EQ(n, 3u);
    expectNear(out[0].x, (101 - 320.0) * 1.0 / 500.0);
    expectNear(out[0].y, (240.0 - 50) * 1.0 / 500.0);
    EXPECT_EQ(+out[1].z, 1.5);
    expectNear(out[2].x, (102 - 320.0) * 1.2 / 500.0);
    expectNear(out[2].y, (240.0 - 51) * 1.2 / 500.0);
}

TEST(PointCloudBlock, NeverWritesBeyondItsCapacity) {
    std::vector<uint16_t> block(640 * 4, 1000);
    std::vector<KOR3D_Point3D> out(1000, KOR3D_Point3D{-1, -1, -1});
    // 2560 valid pixels but room for 999: the count stops at 999 and the marker at index 999 keeps
    // its -1.
    EXPECT_EQ(pointCloudBlock(block.data(), 640, 4, 0, 0, 2000, intrinsics(), 0, out.data(), 999), 999u);
    EXPECT_EQ(+out[999].z, -1.0);
}

// The ROIs are listed as 4, then 0. roiPixels[0] holds the 2 × 2 pixels of ROI 4, where the zero
// is skipped, leaving 3 points. roiPixels[1] holds the 3 pixels of ROI 0, where 1600 exceeds its
// 1500 maximum, leaving 2. The slices sit back to back at offsets 0 and 3, 5 in all.
TEST(RoiPointCloud, EachRoiGetsItsSliceOfTheFrameCloud) {
    auto store = std::make_unique<FrameStore>();
    store->roiList.group = 1;
    store->roiList.count = 2;
    store->roiList.ids = {4, 0};
    RoiResult& a = store->roiRecord(1, 4);
    a.left = 0, a.top = 0, a.right = 1, a.bottom = 1, a.maxDistance = 5000;
    RoiResult& b = store->roiRecord(1, 0);
    b.left = 10, b.top = 10, b.right = 12, b.bottom = 10, b.maxDistance = 1500;
    store->roiPixels[0] = {};
    store->roiPixels[0][0] = 1000, store->roiPixels[0][1] = 0, store->roiPixels[0][2] = 1100, store->roiPixels[0][3] = 1200;
    store->roiPixels[1][0] = 1400, store->roiPixels[1][1] = 1600, store->roiPixels[1][2] = 1500;
    ProcessingSettings s;
    s.pointCloudOn = true;
    storeRoiPointCloud(*store, s);
    EXPECT_EQ(store->pointCount, 5u);
    EXPECT_EQ(store->roiPointOffset[0], 0u);
    EXPECT_EQ(store->roiPointCount[0], 3u);
    EXPECT_EQ(store->roiPointOffset[1], 3u);
    EXPECT_EQ(store->roiPointCount[1], 2u);
    EXPECT_EQ(+store->points[3].z, 1.4);
    EXPECT_EQ(+store->points[4].z, 1.5);
}

// --- Grayscale ---------------------------------------------------------------------------------

namespace {

// t is the tenth-largest value (0 with fewer than ten pixels). Values above t go to 255; the rest
// scale from the minimum m to t, truncated; if t equals m they are all 0. Example: m = 50, t =
// 1199, a = 624 gives 574 × 255 / 1149 = 127.
std::vector<uint8_t> referenceGray(const Image& a) {
    uint16_t m = *std::min_element(a.begin(), a.end());
    std::vector<uint16_t> sorted(a.begin(), a.end());
    std::sort(sorted.rbegin(), sorted.rend());
    const int t = sorted.size() >= 10 ? sorted[9] : 0;
    std::vector<uint8_t> out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] > t ? 255 : (t == m ? 0 : uint8_t((int64_t(a[i]) - m) * 255 / (t - m)));
    return out;
}

std::vector<uint8_t> gray(const Image& a) {
    // 0xAB fill shows any output byte grayscaleImage did not write.
    std::vector<uint8_t> out(a.size(), 0xAB);
    grayscaleImage(a.data(), a.size(), out.data());
    return out;
}

}  // namespace

TEST(Grayscale, TenBrightestAreWhiteAndTheDarkestBlack) {
    Image amp(kImagePixels);
    std::mt19937 rng(5);
    for (auto& a : amp) a = uint16_t(200 + rng() % 1000);
    amp[12345] = 50;  // darkest
    // The ten values 5000..5009 are the largest, so t = 5000; it maps to (5000 - 50) × 255 / (5000
    // - 50) = 255, and the nine above t go to 255 directly.
    for (int k = 0; k < 10; ++k) amp[size_t(1000 + 7919 * k)] = uint16_t(5000 + k);
    const auto g = gray(amp);
    EXPECT_EQ(g[12345], 0);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(g[size_t(1000 + 7919 * k)], 255);
    EXPECT_EQ(g, referenceGray(amp));
}

TEST(Grayscale, MatchesTheReferenceOnManyImages) {
    std::mt19937 rng(9);
    for (int round = 0; round < 6; ++round) {
        Image amp(kImagePixels);
        // Range 2 gives huge runs of ties, 300 a narrow spread. Round 3 sorts the values, round 4
        // makes them all 65535, and round 5 is a plain random full-range image.
        const uint32_t range = round == 0 ? 2 : round == 1 ? 300 : 65536;
        for (auto& a : amp) a = uint16_t(rng() % range);
        if (round == 3) std::sort(amp.begin(), amp.end());  // every pixel enters the top list
        if (round == 4) amp.assign(amp.size(), 65535);
        EXPECT_EQ(gray(amp), referenceGray(amp)) << "round " << round;
    }
}

TEST(Grayscale, UniformImageMapsToBlack) {
    EXPECT_EQ(gray(Image(kImagePixels, 777)), std::vector<uint8_t>(kImagePixels, 0));
    // Repeated values count: the ten largest all being equal to the minimum is uniform too.
    Image amp(100, 30);
    // 31 and 32 are above t = 30 and go to 255; every other pixel equals t and the minimum, so it
    // is 0.
    amp[3] = 31;
    amp[4] = 32;
    const auto g = gray(amp);
    EXPECT_EQ(g, referenceGray(amp));
    EXPECT_EQ(g[0], 0);
}

// --- Events per frame kind ---------------------------------------------------------------------

TEST(ProcessFrame, RaisesTheEventOfEachKindWithAndWithoutPointClouds) {
    struct Case {
        PacketKind kind;
        uint8_t withoutCloud, withCloud;
    };
    auto store = std::make_unique<FrameStore>();
    // One store is reused for every kind; only the returned event code is checked, and heartbeat
    // and none return 0 either way.
    for (const Case c : {Case{PacketKind::SimpleDepth, 2, 2}, Case{PacketKind::FullDepth, 3, 5},
                         Case{PacketKind::Amplitude, 4, 4}, Case{PacketKind::FullRoi, 7, 6},
                         Case{PacketKind::SimpleRoi, 8, 8}, Case{PacketKind::SolidRoi, 9, 5},
                         Case{PacketKind::Heartbeat, 0, 0}, Case{PacketKind::None, 0, 0}}) {
        ProcessingSettings s;
        s.pointCloudOn = false;
        EXPECT_EQ(processFrame(c.kind, *store, s), c.withoutCloud) << int(c.kind);
        s.pointCloudOn = true;
        EXPECT_EQ(processFrame(c.kind, *store, s), c.withCloud) << int(c.kind);
    }
}

TEST(ProcessFrame, EdgeFilterFollowsItsSwitch) {
    auto store = std::make_unique<FrameStore>();
    store->distance.fill(1000);
    // A single zero at row 100, column 100, well inside the borders: with the filter on it marks
    // the 13 pixels of its window.
    store->distance[100 * 640 + 100] = 0;
    ProcessingSettings s;
    s.edgeFilterOn = false;
    processFrame(PacketKind::FullDepth, *store, s);
    EXPECT_EQ(std::count(store->distance.begin(), store->distance.end(), kBad), 0);
    s.edgeFilterOn = true;
    processFrame(PacketKind::FullDepth, *store, s);
    EXPECT_EQ(std::count(store->distance.begin(), store->distance.end(), kBad), 13);
}

TEST(InvalidPointSwitch, IsOnAtLoadAndSettable) {
    EXPECT_TRUE(invalidPointEnable());
    setInvalidPointEnable(false);
    EXPECT_FALSE(invalidPointEnable());
    // Restores the switch so later tests see its load-time value.
    setInvalidPointEnable(true);
}
