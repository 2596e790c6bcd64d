// The kernel release from uname(2), read as major, minor and patch numbers.
#include "Posix/LinuxSystemVersion.h"

#include <sys/utsname.h>

#include <array>
#include <charconv>

namespace lumaro {

// The constructor has running() pass the uname text through parse() once, and version() returns
// that stored result.
SystemVersion LinuxSystemVersion::parse(std::string_view release) {
    std::array<int, 3> parts{};
    const char* at = release.data();
    const char* const end = release.data() + release.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The digit check comes first because from_chars would also accept a minus sign. In
        // "6.1.0-18-amd64" the third number ends at '-', giving 6, 1, 0.
        if (at == end || *at < '0' || *at > '9')
            break;
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // A number too large for int stays 0 and ends the parse.
        if (error != std::errc())
            break;
        parts[i] = value;
        at = next;
        if (at == end || *at != '.')
            break;
        ++at;
    }
    return {parts[0], parts[1], parts[2]};
}

namespace {

SystemVersion running() {
    utsname name{};
    if (uname(&name) != 0)
        return {};
    return LinuxSystemVersion::parse(name.release);
}

} // namespace

LinuxSystemVersion::LinuxSystemVersion() : version_(running()) {}

SystemVersion LinuxSystemVersion::version() const {
    return version_;
}

} // namespace lumaro
