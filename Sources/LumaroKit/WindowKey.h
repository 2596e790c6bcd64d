// The key of one window-server window: owning process and window number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumaro {

struct WindowKey {
    std::int32_t pid = 0;
    std::int64_t number = 0;

    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

} // namespace lumaro

template <> struct std::hash<lumaro::WindowKey> {
    std::size_t operator()(const lumaro::WindowKey& k) const noexcept {
        const std::size_t h = std::hash<std::int32_t>{}(k.pid);
        return h ^ (std::hash<std::int64_t>{}(k.number) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
};
