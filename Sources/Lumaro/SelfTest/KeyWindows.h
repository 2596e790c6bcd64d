// Reports when one of this application's windows becomes the key window (takes the keyboard focus).
#pragma once

#include <functional>

namespace lumaro {

/// Main thread only.
class KeyWindows {
public:
    /// Called with true when the new key window is a probe panel (of any run), false for another window.
    using Handler = std::function<void(bool probe)>;

    virtual ~KeyWindows() = default;
    virtual int subscribe(Handler handler) = 0;
    virtual void unsubscribe(int token) = 0;
};

} // namespace lumaro
