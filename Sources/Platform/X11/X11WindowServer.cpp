// Turns X11 top-level windows into window-server entries with layers as the rest of Lumaro expects.
#include "X11/X11WindowServer.h"

#include "X11/X11Connection.h"

namespace lumaro {

namespace {

// The server answers within milliseconds; this only bounds a server that hangs.
constexpr double listTimeout = 2.0;

int layerOf(const X11Window& w) {
    using Type = X11Window::Type;
    switch (w.type) {
    case Type::normal:
    case Type::dialog:
    case Type::splash:
        // Unmanaged windows that look normal are panels kept above everything, like floating panels.
        return w.above || !w.managed ? 3 : 0;
    case Type::utility:
    case Type::toolbar:
        return 3;
    case Type::dock:
        return 20;
    case Type::menu:
        return 24;
    case Type::popup:
        return 101;
    case Type::desktop:
        return -2147483623;
    }
    return 0;
}

WindowInfo entry(const X11Window& w) {
    WindowInfo info;
    info.pid = w.pid;
    info.number = w.id;
    info.frame = w.frame;
    info.layer = layerOf(w);
    info.alpha = w.alpha.value_or(1.0);
    info.onScreen = w.viewable && !w.hidden;
    info.name = w.title;
    return info;
}

} // namespace

std::optional<std::vector<WindowInfo>> X11WindowServer::windows() const {
    const auto stack = connection_.stack(X11Connection::after(listTimeout));
    if (!stack)
        return std::nullopt;
    std::vector<WindowInfo> list;
    for (const X11Window& w : *stack)
        if (w.type != X11Window::Type::desktop) // desktop elements are left out, as everywhere
            list.push_back(entry(w));
    return list;
}

std::optional<WindowInfo> X11WindowServer::window(int64_t number) const {
    if (number <= 0 || number > UINT32_MAX)
        return std::nullopt;
    const auto w = connection_.window(static_cast<uint32_t>(number), X11Connection::after(listTimeout));
    if (!w)
        return std::nullopt;
    return entry(*w);
}

std::optional<bool> X11WindowServer::clickThrough(int64_t number) const {
    if (number <= 0 || number > UINT32_MAX)
        return std::nullopt;
    const auto through =
        connection_.clickThrough(static_cast<uint32_t>(number), X11Connection::after(listTimeout));
    if (!through)
        return std::nullopt;
    return *through;
}

std::shared_ptr<void> X11WindowServer::hold() const {
    return connection_.hold();
}

} // namespace lumaro
