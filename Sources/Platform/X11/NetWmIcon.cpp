// Choosing one image from the sizes a window offers as its icon.
#include "X11/NetWmIcon.h"

namespace lumaro {

std::optional<IconImage> NetWmIcon::choose(std::span<const std::uint32_t> data, bool whole, int edge) {
    const std::uint64_t wanted = edge > 0 ? static_cast<std::uint64_t>(edge) : 1;
    std::optional<std::size_t> best;
    std::uint64_t bestArea = 0;
    bool bestReaches = false;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 2) {
            if (whole)
                return std::nullopt;
            break; // a header cut in two by the read
        }
        const std::uint64_t width = data[at];
        const std::uint64_t height = data[at + 1];
        if (width == 0 || height == 0)
            return std::nullopt;
        // 64 bits: two 32-bit sides cannot overflow their product.
        const std::uint64_t area = width * height;
        if (area > data.size() - at - 2) {
            if (whole)
                return std::nullopt;
            break; // the rest lies beyond what was read
        }
        if (width <= maxEdge && height <= maxEdge) {
            const bool reaches = width >= wanted && height >= wanted;
            // The smallest that reaches the edge; while none does, the largest.
            const bool better = !best || (reaches && (!bestReaches || area < bestArea)) ||
                                (!reaches && !bestReaches && area > bestArea);
            if (better) {
                best = at;
                bestArea = area;
                bestReaches = reaches;
            }
        }
        at += 2 + area;
    }
    if (!best)
        return std::nullopt;
    IconImage image;
    image.width = static_cast<int>(data[*best]);
    image.height = static_cast<int>(data[*best + 1]);
    const auto pixels = data.subspan(*best + 2, static_cast<std::size_t>(bestArea));
    image.argb.assign(pixels.begin(), pixels.end());
    return image;
}

} // namespace lumaro
