// Key-window reports in memory: the test says which window became key.
#pragma once

#include "SelfTest/KeyWindows.h"

#include <map>

namespace lumaro::test {

class FakeKeyWindows final : public KeyWindows {
public:
    int subscribe(Handler handler) override {
        handlers_[next_] = std::move(handler);
        return next_++;
    }
    void unsubscribe(int token) override { handlers_.erase(token); }

    /// Reports a new key window to every subscriber.
    void becomeKey(bool probe) {
        const auto handlers = handlers_;
        for (const auto& [token, handler] : handlers)
            handler(probe);
    }
    std::size_t subscribers() const { return handlers_.size(); }

private:
    std::map<int, Handler> handlers_;
    int next_ = 1;
};

} // namespace lumaro::test
