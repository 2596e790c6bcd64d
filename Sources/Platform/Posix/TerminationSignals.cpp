// SIGTERM, SIGINT and SIGHUP turned into a readable descriptor, so the main loop can quit in order.
#include "Posix/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace lumaro {

namespace {

// A signal handler can reach nothing but process-wide state; this is the one descriptor it writes to.
std::atomic<int> signalPipe{-1};

constexpr std::array handled{SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int number) {
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

std::unique_ptr<TerminationSignals> TerminationSignals::install() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    signalPipe.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handled)
        sigaction(number, &action, nullptr);
    return std::unique_ptr<TerminationSignals>(new TerminationSignals(fds[0], fds[1]));
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : handled)
        sigaction(number, &action, nullptr);
    signalPipe.store(-1);
    close(readEnd_);
    close(writeEnd_);
}

int TerminationSignals::take() {
    int last = 0;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = read(readEnd_, bytes, sizeof bytes);
        if (n <= 0)
            break;
        last = bytes[n - 1];
    }
    return last;
}

} // namespace lumaro
