// A trusted local development page address, already in its canonical http://host:port form.
#pragma once

#include <string>

namespace lumaro {

struct LocalAddress {
    /// The address exactly as given.
    std::string text;
    /// "localhost" or "127.0.0.1".
    std::string host;
    int port = 0;
    /// The path as written, empty or beginning with "/".
    std::string path;

    friend bool operator==(const LocalAddress&, const LocalAddress&) = default;
};

} // namespace lumaro
