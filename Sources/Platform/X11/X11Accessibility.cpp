// Reads window attributes from the X server and writes frames through the window manager.
#include "X11/X11Accessibility.h"

#include "Posix/ProcessInfo.h"
#include "X11/X11Connection.h"

namespace lumaro {

namespace {

// Seconds. Used when an element carries no positive time-out of its own.
constexpr double defaultTimeout = 6.0;

// The deadline is counted from this call, so each request to the connection gets a fresh
// allowance. A write makes two, the check in settable and the placing, and with the default of 6 s
// may therefore take up to about 12 s.
X11Connection::Deadline deadlineOf(const AccessElement& element) {
    return X11Connection::after(element.timeout > 0 ? element.timeout : defaultTimeout);
}

AccessError fail(AccessError::Kind kind, std::string message) {
    return {kind, std::move(message)};
}

AccessError unsupported(AccessAttribute attribute) {
    return fail(AccessError::Kind::attributeUnsupported,
                "The element has no attribute " + std::string(attributeName(attribute)) + ".");
}

// Splits the attributes in two: these belong to application elements alone, the others to window
// elements alone. Both read and settable rely on that split.
bool applicationAttribute(AccessAttribute attribute) {
    return attribute == AccessAttribute::windows || attribute == AccessAttribute::mainWindow;
}

// Windows an application can be asked about: everything the window manager manages but docks and desktops.
bool addressable(const X11Window& w) {
    return w.managed && w.type != X11Window::Type::dock && w.type != X11Window::Type::desktop;
}

// Docks and desktops are turned away by windowOf before they get here; the switch still names them
// so that it covers each type.
std::string subroleOf(X11Window::Type type) {
    using Type = X11Window::Type;
    switch (type) {
    case Type::normal:
        return "AXStandardWindow";
    case Type::dialog:
        return "AXDialog";
    case Type::utility:
    case Type::toolbar:
    case Type::menu:
        return "AXFloatingWindow";
    case Type::splash:
    case Type::popup:
    case Type::dock:
    case Type::desktop:
        return "AXUnknown";
    }
    return "AXUnknown";
}

// The window behind a window element, when it still exists and still belongs to the element's process.
AccessResult<X11Window> windowOf(const X11Connection& connection, const AccessElement& element) {
    // X window ids have 32 bits. Without this check the cast below would wrap, and 4294967297
    // would address window 1.
    if (element.window <= 0 || element.window > UINT32_MAX)
        return fail(AccessError::Kind::invalidElement, "The element no longer exists.");
    auto w = connection.window(static_cast<uint32_t>(element.window), deadlineOf(element));
    if (!w)
        return w.error();
    // The X server may give the id of a destroyed window to a new one, so the owner is compared as
    // well. A reused id then reads as a vanished element and not as another application's window.
    if (!addressable(*w) || w->pid != element.pid)
        return fail(AccessError::Kind::invalidElement, "The element no longer exists.");
    return w;
}

// A zombie has exited but keeps its process entry until its parent reaps it, so finding the entry
// is not enough.
bool alive(int32_t pid) {
    const auto info = ProcessInfo::read(pid);
    return info && !info->zombie;
}

} // namespace

AccessResult<AccessValue> X11Accessibility::read(const AccessElement& element,
                                                 AccessAttribute attribute) const {
    if (element.isApplication()) {
        if (!applicationAttribute(attribute))
            return unsupported(attribute);
        // Asked first, because an application that has ended would otherwise look like one that
        // merely has no windows.
        if (!alive(element.pid))
            return fail(AccessError::Kind::invalidElement, "The application is not running.");
        // The stack runs from front to back, and the result keeps that order.
        const auto stack = connection_.stack(deadlineOf(element));
        if (!stack)
            return stack.error();
        std::vector<AccessElement> windows;
        for (const X11Window& w : *stack) {
            if (!addressable(w) || w.pid != element.pid)
                continue;
            // The frontmost normal window that is not hidden wins. With a dialog in front, then a
            // minimised normal window, then a shown one, the third is returned.
            if (attribute == AccessAttribute::mainWindow && w.type == X11Window::Type::normal && !w.hidden)
                return AccessValue(AccessElement{element.pid, w.id, 0});
            windows.push_back({element.pid, w.id, 0});
        }
        // Having no main window is an error, while having no windows at all is a successful empty
        // list.
        if (attribute == AccessAttribute::mainWindow)
            return fail(AccessError::Kind::noValue, "The application has no main window.");
        return AccessValue(std::move(windows));
    }
    if (applicationAttribute(attribute))
        return unsupported(attribute);
    // Each read asks the server afresh, so a position and a size read one after the other may stem
    // from different moments.
    const auto w = windowOf(connection_, element);
    if (!w)
        return w.error();
    switch (attribute) {
    case AccessAttribute::role:
        return AccessValue(std::string("AXWindow"));
    case AccessAttribute::subrole:
        return AccessValue(subroleOf(w->type));
    // The corner of the outer frame, relative to the primary monitor. An interior at x 2020 with a
    // left decoration of 10 and a monitor starting at 1920 gives 90.
    case AccessAttribute::position:
        return AccessValue(Point{w->frame.x, w->frame.y});
    case AccessAttribute::size:
        return AccessValue(Size{w->frame.width, w->frame.height});
    case AccessAttribute::title:
        return AccessValue(w->title);
    case AccessAttribute::minimized:
        return AccessValue(w->hidden);
    case AccessAttribute::fullScreen:
        return AccessValue(w->fullScreen);
    case AccessAttribute::modal:
        return AccessValue(w->modal);
    case AccessAttribute::windows:
    case AccessAttribute::mainWindow:
        break;
    }
    return unsupported(attribute);
}

AccessResult<bool> X11Accessibility::settable(const AccessElement& element, AccessAttribute attribute) const {
    if (element.isApplication() || applicationAttribute(attribute))
        return unsupported(attribute);
    const auto w = windowOf(connection_, element);
    if (!w)
        return w.error();
    if (attribute == AccessAttribute::position)
        return !w->fullScreen;
    // A fixed size means that the window's hints state equal minimum and maximum sizes; such a
    // window can still be moved.
    if (attribute == AccessAttribute::size)
        return !w->fullScreen && !w->fixedSize;
    return false;
}

std::optional<AccessError> X11Accessibility::write(const AccessElement& element, AccessAttribute attribute,
                                                   const AccessValue& value) {
    // The value holds one alternative at a time, so at most one of these pointers is set, and
    // place changes either the position or the size.
    const Point* point = std::get_if<Point>(&value);
    const Size* size = std::get_if<Size>(&value);
    if (!((attribute == AccessAttribute::position && point) || (attribute == AccessAttribute::size && size)))
        return fail(AccessError::Kind::illegalArgument,
                    "Cannot write " + std::string(attributeName(attribute)) + " with this value.");
    // This also proves that the element's window id fits 32 bits, which the cast below depends on.
    const auto allowed = settable(element, attribute);
    if (!allowed)
        return allowed.error();
    if (!*allowed)
        return fail(AccessError::Kind::illegalArgument,
                    "The window's " + std::string(attributeName(attribute)) + " cannot be changed now.");
    // Nothing returned means success, even if the window manager settled on another frame than the
    // one asked for. In that case the call returns only at the deadline, since place keeps waiting
    // for the exact frame.
    return connection_.place(static_cast<uint32_t>(element.window),
                             point ? std::optional<Point>(*point) : std::nullopt,
                             size ? std::optional<Size>(*size) : std::nullopt, deadlineOf(element));
}

} // namespace lumaro
