// Reads process facts from /proc.
#include "Posix/ProcessInfo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace lumaro {

namespace {

// The file's first `limit` bytes; nothing when it cannot be opened. The descriptor never outlives the call
// and is close-on-exec, so a concurrent fork does not inherit it.
std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[8192];
    // Files under /proc report no useful size, so the text is gathered chunk by chunk until end of
    // file or `limit`.
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error end the loop alike, so a caller may get partial or empty
        // text.
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The whole of `text` must be one number that fits T: "12" passes, while "", "12a", " 12" and an
// out-of-range value give nothing.
template <class T> std::optional<T> number(std::string_view text) {
    T value{};
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || last != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ProcessInfo> ProcessInfo::read(int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::string base = "/proc/" + std::to_string(pid);
    const auto stat = readFile(base + "/stat", 4096);
    if (!stat)
        return std::nullopt;
    // "pid (command) state ppid ..."; the command may hold spaces and parentheses, so take the last ')'.
    const std::size_t open = stat->find('(');
    const std::size_t close = stat->rfind(')');
    // With "7 (a) b) S 1 ..." the first '(' and the last ')' give the command "a) b", and the
    // fields then start at "S".
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.command = stat->substr(open + 1, close - open - 1);
    std::vector<std::string_view> fields; // fields[0] is the state (field 3 of the file)
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::size_t end = rest.find_first_of(" \n");
        // The views point into the text held by `stat`, which must stay alive and unchanged while
        // `fields` is used.
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // The highest index used below is 19, field 22 of the file, so a shorter text is rejected
    // before any indexing.
    if (fields.size() < 20)
        return std::nullopt;
    info.zombie = fields[0] == "Z" || fields[0] == "X";
    info.parent = number<int32_t>(fields[1]).value_or(0);
    const long ticks = sysconf(_SC_CLK_TCK);
    // The start time is counted in clock ticks: 12345 ticks at 100 per second become 123.45
    // seconds. When either number is unusable, `started` stays 0.
    if (const auto start = number<unsigned long long>(fields[19]); start && ticks > 0)
        info.started = static_cast<double>(*start) / static_cast<double>(ticks);
    char path[4096];
    const ssize_t length = readlink((base + "/exe").c_str(), path, sizeof path);
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer may be incomplete and leaves `executable` empty.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof path)
        info.executable.assign(path, static_cast<std::size_t>(length));
    return info;
}

// Scans all of /proc and reads each process's stat, so the cost grows with the number of
// processes. Only direct children are found, zombies included, and a process that ends before its
// read is skipped.
std::vector<int32_t> ProcessInfo::children(int32_t parent) {
    std::vector<int32_t> result;
    DIR* proc = opendir("/proc");
    if (!proc)
        return result;
    while (const dirent* entry = readdir(proc)) {
        const auto pid = number<int32_t>(entry->d_name);
        if (!pid)
            continue;
        if (const auto info = read(*pid); info && info->parent == parent)
            result.push_back(*pid);
    }
    closedir(proc);
    return result;
}

} // namespace lumaro
