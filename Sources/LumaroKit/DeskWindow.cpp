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

    // Each accessibility window's integral frame, computed once: a scan compares every pair of one
    // application's windows. Taken windows are marked, not erased, so the others keep their order.
    std::vector<Rect> frames;
    frames.reserve(accessibility.size());
    for (const DeskWindow& a : accessibility)
        frames.push_back(a.frame.integral());
    std::vector<bool> taken(accessibility.size(), false);

    std::vector<DeskWindow> result;
    result.reserve(server.size() + accessibility.size());
    std::vector<std::size_t> found;
    for (auto& w : server) {
        const bool shown = w.state == State::visible;
        const Rect frame = w.frame.integral();
        found.clear();
        for (std::size_t i = 0; i < accessibility.size(); ++i) {
            const DeskWindow& a = accessibility[i];
            // A visible server window only takes a plain accessibility window: a minimised or hidden one
            // with the same frame is a different window.
            if (!taken[i] && a.pid == w.pid && frames[i] == frame && (!shown || a.state == State::other))
                found.push_back(i);
        }
        if (found.empty()) {
            result.push_back(std::move(w));
            continue;
        }
        const auto titled = std::find_if(found.begin(), found.end(),
                                         [&](std::size_t i) { return accessibility[i].title == w.title; });
        const std::size_t chosen = titled != found.end() ? *titled : found.front();
        taken[chosen] = true;
        DeskWindow& a = accessibility[chosen];

        DeskWindow merged = std::move(w);
        if (!a.title.empty())
            merged.title = std::move(a.title);
        if (!shown)
            merged.state = a.state;
        // An ambiguous match could move the wrong window.
        merged.movable = a.movable && found.size() == 1;
        result.push_back(std::move(merged));
    }
    for (std::size_t i = 0; i < accessibility.size(); ++i)
        if (!taken[i])
            result.push_back(std::move(accessibility[i]));
    return result;
}

} // namespace lumaro
