// The key of one window-server window: its owning process and its window number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumaro {

struct WindowKey {
    int32_t pid = 0;
    int64_t number = 0;

    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

} // namespace lumaro

template <> struct std::hash<lumaro::WindowKey> {
    std::size_t operator()(const lumaro::WindowKey& key) const noexcept {
        const std::size_t a = std::hash<int32_t>{}(key.pid);
        const std::size_t b = std::hash<int64_t>{}(key.number);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
