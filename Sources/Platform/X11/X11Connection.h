// One connection to the X server with the requests the desktop services need, every reply awaited
// against a deadline.
#pragma once

#include "AccessError.h"
#include "AccessResult.h"
#include "IconImage.h"
#include "Point.h"
#include "Size.h"
#include "X11/X11Window.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Safe to use from several threads at once: one operation at a time holds the connection. The window
/// stack keeps what it read and rereads a window only after the server reported a change of it.
class X11Connection {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    /// Connects to `display` (DISPLAY when empty); nothing when no X server answers.
    static std::unique_ptr<X11Connection> open(const std::string& display = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    static Deadline after(double seconds);

    /// The top-left of the primary monitor (else the first) in root coordinates; desktop coordinates
    /// are root coordinates minus this.
    AccessResult<Point> origin(Deadline deadline) const;

    /// Every client window and every mapped override-redirect window with an owner, frontmost first.
    AccessResult<std::vector<X11Window>> stack(Deadline deadline) const;

    /// While the returned object lives, this thread's listings, window reads and active-window reads
    /// answer from its first listing after the hold was taken (and the window reads kept with it) without
    /// asking the server again: one round trip for a whole scan of a quiet desktop. Other threads read as
    /// before; nothing (and no hold) while another thread holds one. Must not outlive the connection.
    std::shared_ptr<void> hold() const;

    /// One window; invalidElement when it does not exist.
    AccessResult<X11Window> window(uint32_t id, Deadline deadline) const;

    /// For each group of windows (one application's, the preferred first) the icon of the first window
    /// that has a well-formed one, chosen for an edge of `edge` pixels; nothing for a group without.
    AccessResult<std::vector<std::optional<IconImage>>>
    icons(const std::vector<std::vector<uint32_t>>& groups, int edge, Deadline deadline) const;

    /// Clicks on the window reach what lies behind it: it bypasses the window manager and its input
    /// shape is empty.
    AccessResult<bool> clickThrough(uint32_t id, Deadline deadline) const;

    /// Asks the window manager to put the window's outer frame at `position` and/or give it `size`,
    /// and waits until the frame shows it, reading it again each time the server reports a change.
    /// cannotComplete when nothing changed before the deadline.
    std::optional<AccessError> place(uint32_t id, std::optional<Point> position, std::optional<Size> size,
                                     Deadline deadline);

    /// The pointer in desktop coordinates.
    AccessResult<Point> pointer(Deadline deadline) const;

    /// The window that has the focus (_NET_ACTIVE_WINDOW); nothing when none has.
    AccessResult<std::optional<uint32_t>> activeWindow(Deadline deadline) const;

    /// How many requests this connection has sent so far (modulo 2^32).
    uint32_t sent() const;

    /// Starts reporting changes of the active window on this connection.
    void watchActiveWindow();
    /// The descriptor to wait on for reports.
    int descriptor() const;
    /// Reads the pending reports; true when the active window may have changed.
    bool activeWindowChanged();

private:
    struct State;
    explicit X11Connection(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace lumaro
