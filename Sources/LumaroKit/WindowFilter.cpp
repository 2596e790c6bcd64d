// Which windows the desktop inventory lists, and when a listed window is identified beyond doubt.
#include "WindowFilter.h"

#include <algorithm>

namespace lumaro {

bool WindowFilter::listed(int layer, const Rect& bounds, std::optional<double> alpha, bool onScreen,
                          bool regular) {
    if (layer != 0)
        return false;
    // Written so that NaN sizes and opacities fail too.
    if (!(bounds.width >= minimumWidth) || !(bounds.height >= minimumHeight))
        return false;
    if (alpha && !(*alpha > 0))
        return false;
    return regular || onScreen;
}

const DeskWindow* WindowFilter::identified(const DeskWindow& window, const std::vector<DeskWindow>& server,
                                           const std::vector<DeskWindow>& accessibility) {
    const DeskWindow* match = nullptr;
    int matches = 0;
    for (const DeskWindow& a : accessibility)
        if (a.pid == window.pid && a.frame == window.frame) {
            ++matches;
            match = &a;
        }
    if (matches != 1 || match->state != DeskWindow::State::other)
        return nullptr;
    const auto shown = std::count_if(server.begin(), server.end(), [&](const DeskWindow& s) {
        return s.pid == window.pid && s.state == DeskWindow::State::visible && s.frame == window.frame;
    });
    return shown == 1 ? match : nullptr;
}

} // namespace lumaro
