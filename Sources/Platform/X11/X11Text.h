// Text properties of X windows (titles) turned into UTF-8 from the encoding their type names.
#pragma once

#include <string>
#include <string_view>

namespace lumaro {

/// Pure: works on the bytes as read, so it needs no X server.
struct X11Text {
    X11Text() = delete;

    /// What a property's type says about its bytes: UTF8_STRING is UTF-8; STRING is Latin-1, and so is
    /// anything else (COMPOUND_TEXT without escapes is Latin-1 too, and no conversion library is linked).
    enum class Encoding { utf8, latin1 };

    /// `bytes` as well-formed UTF-8; a malformed UTF-8 sequence becomes U+FFFD. When `cut` (the bytes are
    /// the start of a longer value), a sequence left incomplete at the end is dropped instead.
    static std::string decode(std::string_view bytes, Encoding encoding, bool cut = false);
};

} // namespace lumaro
