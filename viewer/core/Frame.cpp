/*
 * Finds which listed ROI of an ROI frame holds a pixel and reads its distance from that ROI's
 * row-major block.
 */
#include "core/Frame.h"

#include <algorithm>

namespace kor910 {

RoiPixelHit locateRoiPixel(const std::array<RoiBlock, kRoiCount>& blocks, const RoiFrameHeader& header,
                           uint16_t x, uint16_t y) {
    RoiPixelHit hit;
    // Capping the count keeps the id list from being read past its end.
    const int listed = std::min<int>(header.count, kRoiCount);
    for (int i = 0; i < listed; ++i) {
        const uint8_t id = header.ids[static_cast<size_t>(i)];
        if (id >= kRoiCount) {
            continue;
        }
        const RoiBlock& block = blocks[id];
        const uint16_t left = block.rect[0];
        const uint16_t top = block.rect[1];
        const uint16_t right = block.rect[2];
        const uint16_t bottom = block.rect[3];
        if (right < left || bottom < top || x < left || x > right || y < top || y > bottom) {
            continue;
        }
        // Example: rect (10,20,13,25) is 4 wide, so pixel (12,22) sits at index 2*4+2=10; a short
        // block gives value 0 but still counts as found.
        const size_t index = static_cast<size_t>(y - top) * static_cast<size_t>(right - left + 1) +
                             static_cast<size_t>(x - left);
        hit.found = true;
        hit.roi = id;
        hit.value = index < block.distance.size() ? block.distance[index] : 0;
    }
    return hit;
}

}  // namespace kor910
