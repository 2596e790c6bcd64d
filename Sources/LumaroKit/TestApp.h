// Recognition of a test application from its bundle identifier and executable path.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace lumaro {

class TestApp {
public:
    enum Value : unsigned char { browser, deviceHub, simulator, android };

    constexpr TestApp(Value value) : value_(value) {}

    /// Absent when the process is not a recognised test application.
    static std::optional<TestApp> identify(std::optional<std::string_view> bundle, std::string_view path);

    constexpr Value value() const { return value_; }
    friend constexpr auto operator<=>(TestApp, TestApp) = default;

private:
    Value value_;
};

} // namespace lumaro
