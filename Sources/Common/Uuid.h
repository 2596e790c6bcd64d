// A UUID value: 16 bytes, read from its 36-character text in either case, written in upper case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class Uuid {
public:
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    /// A fresh random (version 4) UUID.
    static Uuid random();
    /// The canonical 8-4-4-4-12 text with hexadecimal digits of either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    /// The canonical text in upper case.
    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace lumaro

template <> struct std::hash<lumaro::Uuid> {
    std::size_t operator()(const lumaro::Uuid& u) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (auto b : u.bytes())
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
