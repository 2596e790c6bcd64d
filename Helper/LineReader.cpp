// Bounded line reading for standard input.
#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace lumaro::mcp {

std::optional<std::string> LineReader::next() {
    for (;;) {
        const auto end = buffer_.find('\n', scanned_);
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            scanned_ = 0;
            if (std::exchange(discarding_, false))
                continue;
            return line;
        }
        scanned_ = buffer_.size();
        if (discarding_) {
            buffer_.clear();
            scanned_ = 0;
        } else if (buffer_.size() > limit_) {
            // Too long already: forget it and skip everything up to the next line feed.
            discarding_ = true;
            buffer_.clear();
            scanned_ = 0;
        }
        if (ended_) {
            if (buffer_.empty() || discarding_)
                return std::nullopt;
            std::string line = std::move(buffer_);
            buffer_.clear();
            scanned_ = 0;
            return line;
        }

        // Never read more than one byte past the limit of the line being assembled.
        char chunk[65536];
        const std::size_t room = discarding_ ? sizeof chunk : limit_ + 1 - buffer_.size();
        const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard input may have been left non-blocking by whoever started us.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                ended_ = true;
            continue;
        }
        if (n <= 0) {
            ended_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace lumaro::mcp
