// An application icon as plain pixels, before a toolkit turns it into an image of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace lumaro {

struct IconImage {
    int width = 0;
    int height = 0;
    /// Row-major, one 0xAARRGGBB value a pixel, alpha not premultiplied; width × height entries.
    std::vector<std::uint32_t> argb{};

    friend bool operator==(const IconImage&, const IconImage&) = default;
};

} // namespace lumaro
