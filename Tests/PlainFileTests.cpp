// Reading files that another process may have made: only a regular file of its own counts, at once.
#include "PlainFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Fills one path with a different kind of entry for each table row, then reads it with a limit of
// ten bytes and checks both the result and the time taken. A row's function may return a
// descriptor, which stays open during the read so that a pipe or socket is still live.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Row {
    const char* name;
    /// Makes the entry at the path; returns a descriptor to close afterwards, or -1.
    std::function<int(const fs::path& at, const TempDir& dir)> make;
    // No value means the read is refused, which differs from the empty string an empty file gives.
    std::optional<std::string> expected;
};

TEST(PlainFile, OnlyARegularFileOfItsOwnIsReadAndNothingWaits) {
    const Row rows[] = {
        {"regular file", [](const fs::path& at, const TempDir&) { return write(at, "12345\n"), -1; },
         "12345\n"},
        {"empty file", [](const fs::path& at, const TempDir&) { return write(at, ""), -1; }, ""},
        {"exactly the limit", [](const fs::path& at, const TempDir&) { return write(at, "0123456789"), -1; },
         "0123456789"},
        {"over the limit", [](const fs::path& at, const TempDir&) { return write(at, "0123456789A"), -1; },
         std::nullopt},
        {"missing", [](const fs::path&, const TempDir&) { return -1; }, std::nullopt},
        {"link to a regular file",
         [](const fs::path& at, const TempDir& dir) {
             // The target holds the same text as the first row's file, so only the link can
             // explain a refusal.
             write(dir / "target", "12345\n");
             fs::create_symlink(dir / "target", at);
             return -1;
         },
         std::nullopt},
        {"named pipe without a writer",
         [](const fs::path& at, const TempDir&) { return ::mkfifo(at.c_str(), 0600); }, std::nullopt},
        // A plain open and read would wait for the writer's data for as long as it keeps the pipe open.
        {"named pipe a writer holds open",
         [](const fs::path& at, const TempDir&) {
             ::mkfifo(at.c_str(), 0600);
             // Opening for both reading and writing returns at once on Linux, while write-only
             // would wait for a reader.
             return ::open(at.c_str(), O_RDWR | O_CLOEXEC);
         },
         std::nullopt},
        {"socket",
         [](const fs::path& at, const TempDir&) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The copy adds no terminator; the zeroed struct and the byte held back supply it.
             at.string().copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             return fd;
         },
         std::nullopt},
        {"folder", [](const fs::path& at, const TempDir&) { return fs::create_directory(at), -1; },
         std::nullopt},
        {"link to a device",
         [](const fs::path& at, const TempDir&) { return fs::create_symlink("/dev/zero", at), -1; },
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path at = dir / "DevToolsActivePort";
        // Made before the clock starts, so the limit covers the read alone.
        const int held = row.make(at, dir);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(PlainFile::read(at, 10), row.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(200));
        // A successful mkfifo returns 0, which its row passes on; testing above zero keeps
        // standard input open.
        if (held > 0)
            ::close(held);
    }
    // Reading this device would end at once with no bytes, so an empty string here would mean it
    // had been accepted.
    EXPECT_EQ(PlainFile::read("/dev/null", 10), std::nullopt) << "a device, named directly";
}

} // namespace
} // namespace lumaro
