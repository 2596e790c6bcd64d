// Reads newline-terminated lines from a descriptor, holding at most one bounded line in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lumaro::mcp {

class LineReader {
public:
    /// The longest line (without its line feed) that is passed on.
    static constexpr std::size_t defaultLimit = 131072;

    explicit LineReader(int fd, std::size_t limit = defaultLimit) : fd_(fd), limit_(limit) {}

    /// The next line without its line feed; a last line without one still counts. Longer lines are
    /// dropped whole (the excess is discarded up to the next line feed, never buffered). Nothing at the
    /// end of input or on a read error.
    std::optional<std::string> next();

private:
    int fd_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool discarding_ = false;
    bool ended_ = false;
};

} // namespace lumaro::mcp
