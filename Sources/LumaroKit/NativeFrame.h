// The AI display's target rectangle in the forms outside programs take: Chromium window arguments and
// integer window bounds.
#pragma once

#include "Rect.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class NativeFrame {
public:
    /// A frame for `area` (desktop coordinates, y down); nothing when an edge or size is not finite or does
    /// not fit a 32-bit integer once truncated, so the properties below never convert an unrepresentable
    /// value. A negative size is read as the same rectangle with its origin at the other edge.
    static std::optional<NativeFrame> make(const Rect& area);

    const Rect& area() const { return area_; }

    /// "--window-position=<left>,<top>" and "--window-size=<width>,<height>".
    std::vector<std::string> chromium() const;

    /// Left, top, right, bottom.
    std::array<int, 4> bounds() const;

    friend bool operator==(const NativeFrame&, const NativeFrame&) = default;

private:
    explicit NativeFrame(const Rect& area) : area_(area) {}

    Rect area_;
};

} // namespace lumaro
