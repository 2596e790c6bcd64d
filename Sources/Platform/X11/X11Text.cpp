// Latin-1 and UTF-8 property bytes to well-formed UTF-8.
#include "X11/X11Text.h"

#include <cstdint>

namespace lumaro {

namespace {

void append(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at the start of `rest`; 0 when it is malformed (overlong
// forms, surrogates and scalars beyond U+10FFFF included).
std::size_t sequence(std::string_view rest) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(rest[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (rest.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// Whether `rest` is the start of a sequence that the bytes after it could have made well-formed.
bool incomplete(std::string_view rest) {
    const auto lead = static_cast<uint8_t>(rest[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length == 1 || rest.size() >= length)
        return false;
    std::string padded(rest);
    // The smallest continuations that the lead byte allows complete it.
    if (padded.size() == 1)
        padded += lead == 0xE0 ? '\xA0' : lead == 0xF0 ? '\x90' : '\x80';
    while (padded.size() < length)
        padded += '\x80';
    return sequence(padded) == length;
}

} // namespace

std::string X11Text::decode(std::string_view bytes, Encoding encoding, bool cut) {
    std::string out;
    out.reserve(bytes.size());
    if (encoding == Encoding::latin1) {
        for (char c : bytes)
            append(out, static_cast<uint8_t>(c));
        return out;
    }
    while (!bytes.empty()) {
        if (cut && incomplete(bytes))
            break;
        const std::size_t length = sequence(bytes);
        if (length) {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        } else {
            append(out, U'\uFFFD');
            bytes.remove_prefix(1);
        }
    }
    return out;
}

} // namespace lumaro
