// The _NET_WM_ICON property of a window: its entries and the one that suits a given edge best.
#pragma once

#include "IconImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lumaro {

/// Pure: works on the cardinals as read, so it needs no X server.
struct NetWmIcon {
    NetWmIcon() = delete;

    /// `data` holds entries of width, height and width × height pixels; `whole` tells that it is the
    /// complete property and not a read cut short at a limit. The result is the smallest entry whose both
    /// sides reach `edge` pixels, else the largest one. A malformed property (an empty side, an entry
    /// running past the end of the whole property, a stray cardinal) gives nothing; of a cut read the
    /// entries wholly inside it count. Entries with a side beyond `maxEdge` are never chosen.
    static std::optional<IconImage> choose(std::span<const std::uint32_t> data, bool whole, int edge);

    static constexpr std::uint32_t maxEdge = 1024;
    /// The most cardinals a read asks for: four entries of 512 × 512 and more.
    static constexpr std::uint32_t readLimit = 1u << 20;
};

} // namespace lumaro
