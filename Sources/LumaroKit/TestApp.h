// The test applications whose new windows are routed to the AI display, recognised by bundle and path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class TestApp {
public:
    enum class Kind {
        /// Chrome for Testing and the Playwright browsers.
        browser,
        /// The device hub of the developer tools.
        deviceHub,
        /// The iOS Simulator.
        simulator,
        /// The Android emulator and its emulator processes.
        android
    };
    using enum Kind;

    constexpr TestApp(Kind kind) : kind_(kind) {}
    constexpr Kind kind() const { return kind_; }

    /// The test application a process is, from its bundle identifier (any letter case) and executable path;
    /// nothing for any other process.
    static std::optional<TestApp> identify(const std::optional<std::string>& bundle, std::string_view path);

    friend constexpr bool operator==(TestApp, TestApp) = default;

private:
    Kind kind_;
};

} // namespace lumaro
