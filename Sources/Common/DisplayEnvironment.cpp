// The desktop session's display variables and their copy in the support folder.
#include "DisplayEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace lumaro {

namespace {

/// Longer files are not ours.
constexpr std::size_t fileLimit = 16384;

// Compares the whole name, case included, so DISPLAYS or display is not taken for DISPLAY.
bool known(std::string_view name) {
    return std::find(DisplayEnvironment::names.begin(), DisplayEnvironment::names.end(), name) !=
           DisplayEnvironment::names.end();
}

/// systemd writes values that need it as $'…' with C escapes; nothing for a form we do not read.
std::optional<std::string> unquote(std::string_view value) {
    if (!value.starts_with("$'"))
        return std::string(value);
    // The size test refuses a lone $', whose one quote would pass as the closing one and make
    // size() - 3 below wrap around.
    if (value.size() < 3 || value.back() != '\'')
        return std::nullopt;
    value = value.substr(2, value.size() - 3);
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            plain.push_back(value[i]);
            continue;
        }
        // Steps onto the escaped character. In $'a\' the last quote was already removed as the
        // closing one, so the backslash has nothing after it and the value is refused.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
        case '\'':
        case '"':
            plain.push_back(value[i]);
            break;
        case 'x': {
            if (i + 2 >= value.size())
                return std::nullopt;
            const std::string hex(value.substr(i + 1, 2));
            // strtol alone would also accept a sign or a space, as in \x+4, so both digits are
            // checked first.
            if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return std::nullopt;
            plain.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
            // For \x41 this appends A and stops on the 1; the loop's own ++i then moves past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt; // a control character: no value of ours needs one
        }
    }
    return plain;
}

// The cast keeps bytes from 0x80 up, as in UTF-8 paths, from counting as negative and so as
// control characters. An empty value passes, so callers test for that themselves.
bool plainLine(std::string_view value) {
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace

DisplayEnvironment DisplayEnvironment::parse(std::string_view text) {
    DisplayEnvironment found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only the first equals sign splits the line: DBUS_SESSION_BUS_ADDRESS=unix:path=/run/bus
        // keeps unix:path=/run/bus as its value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !known(line.substr(0, equals)))
            continue;
        const std::string name(line.substr(0, equals));
        const auto value = unquote(line.substr(equals + 1));
        // Tested after unquoting, so a control character spelled as \x0a is caught too. An earlier
        // good value of the same name stays.
        if (!value || value->empty() || !plainLine(*value))
            continue;
        // A repeated name takes the later value but keeps its first position, so no name appears
        // twice.
        const auto same = std::find_if(found.values.begin(), found.values.end(),
                                       [&](const auto& entry) { return entry.first == name; });
        if (same != found.values.end())
            same->second = *value;
        else
            found.values.emplace_back(name, *value);
    }
    return found;
}

DisplayEnvironment DisplayEnvironment::current() {
    DisplayEnvironment found;
    for (const auto name : names) {
        // getenv needs a terminated string, which a string_view does not promise.
        const std::string key(name);
        if (const char* value = std::getenv(key.c_str()); value && *value && plainLine(value))
            found.values.emplace_back(key, value);
    }
    return found;
}

// WAYLAND_DISPLAY alone does not count.
bool DisplayEnvironment::hasDisplay() const {
    return std::any_of(values.begin(), values.end(),
                       [](const auto& entry) { return entry.first == "DISPLAY"; });
}

std::string DisplayEnvironment::text() const {
    std::string lines;
    // A line feed inside a value would split its entry in two; parse() and current() keep such
    // values out.
    for (const auto& [name, value] : values)
        lines += name + "=" + value + "\n";
    return lines;
}

bool DisplayEnvironment::record(const std::string& folder) const {
    if (folder.empty())
        return false;
    // The temporary file lies in the same folder because rename() replaces a file in one step only
    // within one file system.
    const std::string target = folder + "/" + std::string(fileName);
    std::string temporary = target + ".XXXXXX";
    // A new file of our own, so the connector never reads one half written.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string content = text();
    // recorded() accepts exactly this mode, so it is set whatever the umask left.
    bool written = fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // The data is flushed before the rename, so the new name does not reach the disk ahead of its
    // content.
    written = written && fsync(fd) == 0;
    // close() stands first so that it runs even after a failed write.
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        // mkostemp put the real name into the string, so this removes our own file; the previous
        // target stays untouched.
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<DisplayEnvironment> DisplayEnvironment::recorded(const std::string& folder) {
    if (folder.empty())
        return std::nullopt;
    const std::string path = folder + "/" + std::string(fileName);
    // O_NONBLOCK matters before the type is known: opening a named pipe would otherwise wait for a
    // writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string content;
    // The checks look at the open descriptor, so swapping the path afterwards has no effect. The
    // mask 07777 also refuses set-user-ID, set-group-ID and sticky bits.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 07777) == 0600 && static_cast<std::size_t>(info.st_size) <= fileLimit) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || content.size() + static_cast<std::size_t>(n) > fileLimit)
                break;
            content.append(chunk, static_cast<std::size_t>(n));
        }
    } else {
        close(fd);
        return std::nullopt;
    }
    close(fd);
    // An empty file gives an environment without values, which differs from the nullopt of a
    // refused one.
    return parse(content);
}

} // namespace lumaro
