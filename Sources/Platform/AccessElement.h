// One object of the accessibility interface: an application (window 0) or one of its windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumaro {

struct AccessElement {
    int32_t pid = 0;
    /// The window number; 0 for the application itself.
    int64_t window = 0;
    /// Messaging time-out in seconds for calls on this element; 0 or less means the default of 6 s.
    double timeout = 0;

    static AccessElement application(int32_t pid) { return {pid, 0, 0}; }
    bool isApplication() const { return window == 0; }

    /// The same element with calls bounded by `seconds`.
    AccessElement withTimeout(double seconds) const { return {pid, window, seconds}; }

    /// The element's hash, stable while the object exists (the time-out takes no part).
    uint64_t hash() const {
        uint64_t h = static_cast<uint32_t>(pid) * 0x9e3779b97f4a7c15ULL;
        h ^= static_cast<uint64_t>(window) + 0x7f4a7c159e3779b9ULL + (h << 6) + (h >> 2);
        return h;
    }

    /// The same object: the time-out is a property of the caller's reference, not of the object.
    friend bool operator==(const AccessElement& a, const AccessElement& b) {
        return a.pid == b.pid && a.window == b.window;
    }
};

} // namespace lumaro

template <> struct std::hash<lumaro::AccessElement> {
    std::size_t operator()(const lumaro::AccessElement& e) const noexcept { return e.hash(); }
};
