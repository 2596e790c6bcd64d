// Fuzz target: the cardinals of a window's _NET_WM_ICON as any client may set them.
#include "X11/NetWmIcon.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the edge and whether the read was cut; the rest are the cardinals.
    const int edge = data[0] & 0x7f;
    const bool whole = (data[0] & 0x80) == 0;
    std::vector<std::uint32_t> values((size - 1) / 4);
    if (!values.empty())
        std::memcpy(values.data(), data + 1, values.size() * 4);
    const auto icon = lumaro::NetWmIcon::choose(values, whole, edge);
    if (icon && icon->argb.size() != static_cast<std::size_t>(icon->width) * icon->height)
        __builtin_trap();
    return 0;
}
