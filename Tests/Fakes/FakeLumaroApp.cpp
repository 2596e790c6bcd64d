// A stand-in for the Lumaro program inside a test bundle: records how it was started, then serves the socket.
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace {

// Appends a JSON line about its own start to launches.txt in the home folder, takes an exclusive
// lock, and then answers one request line per connection on a Unix socket, one connection at a
// time. It ends with 0 once fifteen seconds pass without a connection or the wait fails. Other
// exit codes name the step that stopped it: 2 for a missing HOME, 3 for the lock, 4 for binding or
// listening.
std::string linkOf(const std::string& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

json openDescriptors() {
    json fds = json::array();
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        // Reading the folder opens a descriptor of its own, which would otherwise be listed as if
        // it had been inherited.
        if (fd != dirfd(dir))
            fds.push_back(fd);
    }
    closedir(dir);
    // Sorted by number, since readdir promises no order and a test may compare the list.
    std::sort(fds.begin(), fds.end());
    return fds;
}

void append(const std::filesystem::path& file, const std::string& line) {
    std::ofstream(file, std::ios::app) << line << '\n';
}

} // namespace

int main(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    if (!home)
        return 2;
    const std::filesystem::path support =
        std::filesystem::path(home) / "Library" / "Application Support" / "Lumaro";
    std::filesystem::create_directories(support);

    // A null new action only reads the current one. Across exec an ignored signal stays ignored
    // while handlers fall back to the default, so this shows what the starter passed on.
    struct sigaction pipe {};
    sigaction(SIGPIPE, nullptr, &pipe);
    json launch = {
        {"args", std::vector<std::string>(argv + 1, argv + argc)},
        {"pid", getpid()},
        {"ppid", getppid()},
        {"sid", getsid(0)},
        {"fds", openDescriptors()},
        {"streams", {linkOf("/proc/self/fd/0"), linkOf("/proc/self/fd/1"), linkOf("/proc/self/fd/2")}},
        {"sigpipe", pipe.sa_handler == SIG_IGN ? "ignored" : "default"},
    };
    // Written before the delay and the lock, so a second instance that then loses the lock is
    // still on record.
    append(std::filesystem::path(home) / "launches.txt", launch.dump());

    // Widens the gap between the start and the socket's appearance, during which a client finds
    // nothing to connect to.
    if (const char* delay = std::getenv("LUMARO_STUB_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));

    // The descriptor is never closed, so the lock lasts as long as the process and the kernel
    // frees it at exit. LOCK_NB makes a second instance leave with 3 instead of waiting.
    const int lock = open((support / "app.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        return 3;

    const std::string path = (support / "app.sock").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // A socket file left by an ended run would make bind fail with EADDRINUSE. Holding the lock
    // means no other instance that respects it is serving there.
    unlink(path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0)
        return 4;

    // Ends by itself once no one has asked anything for a while.
    for (;;) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 15000) <= 0)
            break;
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::string line;
        char chunk[4096];
        // A stream may deliver one line in several pieces, so reading goes on until the newline,
        // the peer's close or an error.
        while (line.empty() || line.back() != '\n') {
            const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            line.append(chunk, static_cast<std::size_t>(n));
        }
        // Without a newline find gives npos, and substr then keeps the whole partial text.
        append(std::filesystem::path(home) / "requests.txt", line.substr(0, line.find('\n')));
        // Text that does not parse gives a discarded value instead of an exception; it is not an
        // object, so the reply carries an empty operation.
        const auto request = json::parse(line, nullptr, false);
        const json reply = {{"ok", true},
                            {"stub", true},
                            {"operation", request.is_object() ? request.value("operation", "") : ""},
                            {"browserReady", true},
                            {"deviceHubReady", true}};
        const std::string text = reply.dump() + "\n";
        (void)!send(connection, text.data(), text.size(), MSG_NOSIGNAL);
        close(connection);
    }
    unlink(path.c_str());
    return 0;
}
