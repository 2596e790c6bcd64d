// A display source in memory: tests set the screens and announce changes themselves.
#pragma once

#include "DisplaySource.h"

#include <functional>
#include <utility>
#include <vector>

namespace lumaro::test {

class FakeDisplaySource : public DisplaySource {
public:
    explicit FakeDisplaySource(std::vector<ScreenInfo> screens = {}) : screens_(std::move(screens)) {}

    std::vector<ScreenInfo> screens() const override { return screens_; }
    void onChange(std::function<void()> callback) override { callback_ = std::move(callback); }

    /// Replaces the screens and calls the change callback, as a real reconfiguration would.
    void change(std::vector<ScreenInfo> screens) {
        screens_ = std::move(screens);
        if (callback_)
            callback_();
    }

    /// Replaces the screens without a word: a reconfiguration not announced yet.
    void replace(std::vector<ScreenInfo> screens) { screens_ = std::move(screens); }

private:
    std::vector<ScreenInfo> screens_;
    std::function<void()> callback_;
};

} // namespace lumaro::test
