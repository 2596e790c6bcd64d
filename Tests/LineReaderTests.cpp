// Line reading from standard input: the line limit, the discarded excess and the last line without a line
// feed.
#include "LineReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using lumaro::mcp::LineReader;

namespace {

// Every line `LineReader` passes on for `input`, written in pieces of `piece` bytes.
std::vector<std::string> linesOf(const std::string& input, std::size_t limit, std::size_t piece) {
    // fds[0] is the reading end and fds[1] the writing end.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {"pipe failed"};
    // Writing needs its own thread, because a pipe holds a limited amount: the 100000-byte row
    // could block a writer that shares its thread with the reader. Closing the writing end
    // afterwards is what lets the reader see the end of input.
    std::thread writer([&] {
        for (std::size_t at = 0; at < input.size(); at += piece) {
            // substr stops at the end of the input, so the last piece may be shorter than the
            // others.
            const auto part = input.substr(at, piece);
            if (::write(fds[1], part.data(), part.size()) != static_cast<ssize_t>(part.size()))
                break;
        }
        ::close(fds[1]);
    });
    LineReader reader(fds[0], limit);
    std::vector<std::string> lines;
    // An empty line is still an engaged optional, so only the end of input ends this loop.
    while (auto line = reader.next())
        lines.push_back(*line);
    // The reading end stays open until the writer is done; a write to a pipe without a reader
    // would raise SIGPIPE.
    writer.join();
    ::close(fds[0]);
    return lines;
}

} // namespace

TEST(LineReader, SplitsAtLineFeedsAndDropsLinesOverTheLimit) {
    using Lines = std::vector<std::string>;
    const std::vector<std::tuple<const char*, std::string, Lines>> rows = {
        {"two lines", "ab\ncd\n", {"ab", "cd"}},
        {"last line without line feed", "ab\ncd", {"ab", "cd"}},
        {"empty lines kept", "\n\nx\n", {"", "", "x"}},
        {"carriage return kept", "ab\r\n", {"ab\r"}},
        {"exactly the limit", "12345678\nx\n", {"12345678", "x"}},
        {"one over the limit", "123456789\nx\n", {"x"}},
        {"far over the limit", std::string(100000, 'z') + "\nx\n", {"x"}},
        {"over the limit at the end", "x\n123456789", {"x"}},
        {"over, then exactly", "123456789\n12345678\n", {"12345678"}},
        {"nothing", "", {}},
    };
    for (const auto& [name, input, expected] : rows)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65536}})
            EXPECT_EQ(linesOf(input, 8, piece), expected) << name << " in pieces of " << piece;
}

TEST(LineReader, UsesTheConnectorsLimitByDefault) {
    // The second line is one byte longer, 131073, and has to vanish as a whole, so "end" follows
    // directly.
    const std::string exact(131072, 'a');
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::thread writer([&] {
        const std::string input = exact + "\n" + exact + "b\nend";
        (void)!::write(fds[1], input.data(), input.size());
        ::close(fds[1]);
    });
    LineReader reader(fds[0]);
    EXPECT_EQ(reader.next(), exact);
    EXPECT_EQ(reader.next(), "end");
    EXPECT_EQ(reader.next(), std::nullopt);
    writer.join();
    ::close(fds[0]);
}

// An empty non-blocking pipe makes read fail with EAGAIN while the writer is still there. The
// reader must wait then and not take it for the end of input.
TEST(LineReader, WaitsOnANonBlockingInput) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    std::thread writer([&] {
        // The cuts fall inside both words, and the pauses give the reader time to find the pipe
        // empty between pieces.
        for (const char* part : {"fir", "st\nsec", "ond\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            (void)!::write(fds[1], part, std::strlen(part));
        }
        ::close(fds[1]);
    });
    LineReader reader(fds[0]);
    EXPECT_EQ(reader.next(), "first");
    EXPECT_EQ(reader.next(), "second");
    EXPECT_EQ(reader.next(), std::nullopt);
    writer.join();
    ::close(fds[0]);
}
