// The join of the window-server and accessibility window lists.
#include "DeskWindow.h"

#include <algorithm>
#include <cstddef>

namespace lumaro {

std::vector<DeskWindow> DeskWindow::merge(std::vector<DeskWindow> server,
                                          std::vector<DeskWindow> accessibility) {
    std::stable_sort(server.begin(), server.end(), [](const DeskWindow& a, const DeskWindow& b) {
        return a.state == State::visible && b.state != State::visible;
    });

    std::vector<DeskWindow> result;
    result.reserve(server.size() + accessibility.size());
    for (auto& w : server) {
        const bool shown = w.state == State::visible;
        const Rect frame = w.frame.integral();
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < accessibility.size(); ++i) {
            const DeskWindow& a = accessibility[i];
            // A visible server window only takes a plain accessibility window: a minimised or hidden one
            // with the same frame is a different window.
            if (a.pid == w.pid && a.frame.integral() == frame && (!shown || a.state == State::other))
                found.push_back(i);
        }
        if (found.empty()) {
            result.push_back(std::move(w));
            continue;
        }
        const auto titled = std::find_if(found.begin(), found.end(),
                                         [&](std::size_t i) { return accessibility[i].title == w.title; });
        const std::size_t chosen = titled != found.end() ? *titled : found.front();
        DeskWindow a = std::move(accessibility[chosen]);
        accessibility.erase(accessibility.begin() + static_cast<std::ptrdiff_t>(chosen));

        DeskWindow merged = std::move(w);
        if (!a.title.empty())
            merged.title = std::move(a.title);
        if (!shown)
            merged.state = a.state;
        // An ambiguous match could move the wrong window.
        merged.movable = a.movable && found.size() == 1;
        result.push_back(std::move(merged));
    }
    for (auto& a : accessibility)
        result.push_back(std::move(a));
    return result;
}

} // namespace lumaro
