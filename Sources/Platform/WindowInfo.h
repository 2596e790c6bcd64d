// One entry of the window server's list as the server reports it; a field it does not give is empty.
#pragma once

#include "Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

struct WindowInfo {
    /// The owning process.
    std::optional<int32_t> pid{};
    /// The window number, unique while the window exists.
    std::optional<int64_t> number{};
    /// The outer frame, decoration included, in top-left desktop coordinates.
    std::optional<Rect> frame{};
    /// 0 for ordinary windows; floating panels, docks and menus lie in higher layers.
    std::optional<int> layer{};
    /// Opacity from 0 to 1.
    std::optional<double> alpha{};
    /// Really drawn on the current desktop (mapped, not minimised).
    std::optional<bool> onScreen{};
    std::optional<std::string> name{};

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

} // namespace lumaro
