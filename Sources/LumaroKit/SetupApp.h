// The test apps whose window access the access window helps to grant, in the order every list shows them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace lumaro {

class SetupApp {
public:
    enum class Value : unsigned char { deviceHub, simulator, chrome, webkit };
    using enum Value;

    constexpr SetupApp(Value value) : value_(value) {}

    /// Every app in catalogue order.
    static constexpr std::array<Value, 4> allCases() { return {deviceHub, simulator, chrome, webkit}; }
    /// Exact, case-sensitive match of a bundle identifier.
    static std::optional<SetupApp> fromRawValue(std::string_view raw);

    /// The bundle identifier; also the app's identity.
    std::string_view rawValue() const;
    /// The display name, the same in English and German.
    std::string_view name() const;
    constexpr Value value() const { return value_; }

    /// Ordered by catalogue order, so sets and maps of apps list them in that order.
    friend constexpr bool operator==(SetupApp, SetupApp) = default;
    friend constexpr bool operator<(SetupApp a, SetupApp b) { return a.value_ < b.value_; }

private:
    Value value_;
};

} // namespace lumaro

template <> struct std::hash<lumaro::SetupApp> {
    std::size_t operator()(lumaro::SetupApp app) const noexcept {
        return static_cast<std::size_t>(app.value());
    }
};
