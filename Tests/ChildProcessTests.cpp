// Children of ours: how they start (streams, descriptors, signals, failures) and whether they end with us.
#include "Posix/ChildProcess.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

/// Running, not merely an unreaped zombie (an orphan's may wait for a reaper that never comes).
bool alive(pid_t pid) {
    // A process that is gone has no stat file; the text is then empty, no bracket is found and the
    // answer is false.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The program name stands in brackets and may hold brackets itself, so the last one counts: in
    // "12 (a) b) S 1" it is at index 8 and the state, S, at index 10.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls every 10 ms. The condition is tested before the clock, so one that already holds passes
// whatever the limit.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A missing file reads as empty text, which lets a caller wait for content without first asking
// whether the file exists.
std::string text(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

/// A process's descriptors and what each refers to; one that closes while it is listed is left out.
std::map<std::string, std::string> descriptors(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty map instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto target = fs::read_symlink(entry.path(), error);
        if (!error)
            found[entry.path().filename().string()] = target.string();
    }
    return found;
}

struct LifetimeCase {
    const char* name;
    ChildProcess::Lifetime lifetime;
    bool endsWithTheApp;
};

// The app has to die for this, so a forked process plays it and the test stays alive to watch. The
// child's pid comes back through a pipe, because only the forked process knows it.
TEST(ChildProcess, AChildEndsWithItsAppWhenItWasStartedSo) {
    const LifetimeCase cases[] = {
        {"ends with us", ChildProcess::Lifetime::endsWithUs, true},
        {"outlives us", ChildProcess::Lifetime::outlivesUs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int channel[2];
        // Close-on-exec keeps the pipe out of the sleep program, which would otherwise hold the
        // write end open for as long as it runs.
        ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
        // The "app": a process of its own that starts the child and is then killed with SIGKILL.
        const pid_t app = ::fork();
        ASSERT_GE(app, 0);
        if (app == 0) {
            int error = 0;
            auto child = ChildProcess::launch("/bin/sleep", {"60"}, error, c.lifetime);
            // A failed launch is sent as -1, so the test hears of it at once.
            const pid_t pid = child ? child->pid() : -1;
            (void)!::write(channel[1], &pid, sizeof pid);
            // The forked copy must never return into the test runner, and it has to stay alive
            // until the kill so that its death is what the child reacts to.
            for (;;)
                ::pause();
        }
        ::close(channel[1]);
        pid_t child = -1;
        // Our own write end is closed by now, so an app that died before writing gives a short
        // read here and not an endless wait.
        ASSERT_EQ(::read(channel[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        ::close(channel[0]);
        // Besides reporting a failed launch, this keeps -1 away from the kill at the end, where it
        // would address every process we may signal.
        ASSERT_GT(child, 0);
        ::kill(app, SIGKILL);
        ::waitpid(app, nullptr, 0);
        // An ending can be polled for and may take a moment; staying alive cannot, so the other
        // case gives the child 300 ms in which to end wrongly.
        if (c.endsWithTheApp) {
            EXPECT_TRUE(within(2s, [&] { return !alive(child); }));
        } else {
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(alive(child));
        }
        ::kill(child, SIGKILL);
    }
}

struct StartCase {
    const char* name;
    // Builds the path inside the case's own fresh folder, creating a file there first where the
    // case needs one.
    std::function<fs::path(const TempDir&)> program;
    int error;
};

TEST(ChildProcess, AProgramThatCannotStartReportsWhy) {
    const StartCase cases[] = {
        {"missing", [](const TempDir& dir) { return dir / "missing"; }, ENOENT},
        {"not executable",
         [](const TempDir& dir) {
             // The stream is a temporary, so the file is closed when the statement ends. New files
             // get no execute permission, which is what makes the start fail with EACCES.
             std::ofstream(dir / "plain") << "#!/bin/sh\n";
             return dir / "plain";
         },
         EACCES},
        {"a folder", [](const TempDir& dir) { return dir.path(); }, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Starts at 0, so an expected code can only have come from launch.
        int error = 0;
        EXPECT_FALSE(ChildProcess::launch(c.program(dir), {}, error, ChildProcess::Lifetime::endsWithUs));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ChildProcess, AChildGetsOnlyItsStreamsDefaultSignalsAndItsOwnGroup) {
    // What a library might leave: a descriptor without close-on-exec, and dispositions of our own.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // At 0, 1 or 2 the descriptor would be mistaken for a standard stream and the comparison below
    // would prove nothing.
    ASSERT_GT(leaked, 2);
    // An ignored signal stays ignored across exec, and so does a blocked one, while a handler
    // falls back to the default by itself. SIGPIPE, SIGHUP and the blocked SIGUSR2 therefore reach
    // the program unless launch resets them.
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto previousUsr = std::signal(SIGUSR1, [](int) {});
    const auto previousHup = std::signal(SIGHUP, SIG_IGN);
    sigset_t blocked, saved;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &saved);

    int error = 0;
    auto child = ChildProcess::launch("/bin/sleep", {"30"}, error, ChildProcess::Lifetime::endsWithUs);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    // Put back before the first assertion that can leave the test, so a failed launch does not
    // change the signals of later tests.
    std::signal(SIGPIPE, previousPipe);
    std::signal(SIGUSR1, previousUsr);
    std::signal(SIGHUP, previousHup);
    ::close(leaked);
    ASSERT_TRUE(child) << error;

    // launch returns once the program runs, so what /proc shows is the program's; its dynamic loader may
    // still hold a library open for a moment, but a descriptor of ours would stay.
    const std::string proc = "/proc/" + std::to_string(child->pid());
    const std::map<std::string, std::string> streams{
        {"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}};
    EXPECT_TRUE(within(2000ms, [&] { return descriptors(proc + "/fd") == streams; }))
        << descriptors(proc + "/fd").size() << " descriptors";
    std::istringstream status(text(proc + "/status"));
    // The label and its tab take 8 characters; the 16 hex digits after them are a mask with one
    // bit per signal, so all zeros means none blocked, ignored or caught.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:") || line.starts_with("SigCgt:"))
            EXPECT_EQ(line.substr(8), "0000000000000000") << line;
    const std::string stat = text(proc + "/stat");
    // Reading starts at the state, two characters past the last bracket; the parent and the
    // process group follow it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    int parent = 0, group = 0;
    fields >> state >> parent >> group;
    // A group id equal to the pid means that the child leads a group of its own, so a signal to
    // that group does not reach us.
    EXPECT_EQ(group, child->pid());
    EXPECT_TRUE(child->kill());
    EXPECT_TRUE(child->waitFor(2s));
}

TEST(ChildProcess, KillEndsAStoppedChildAndWhatItStarted) {
    TempDir dir;
    int error = 0;
    const fs::path file = dir / "grandchild";
    // The shell ignores TERM and its sleep inherits that, so only SIGKILL can end them. $! is the
    // pid of the sleep, and wait keeps the shell running beside it.
    auto child = ChildProcess::launch(
        "/bin/sh", {"-c", "trap '' TERM; sleep 60 & echo $! > '" + file.string() + "'; wait"}, error);
    ASSERT_TRUE(child);
    // The shell creates the file before echo fills it, so the wait is for content; existence alone
    // could hand stoi an empty text.
    ASSERT_TRUE(within(2s, [&] { return !text(file).empty(); }));
    const pid_t grandchild = std::stoi(text(file));
    ::kill(child->pid(), SIGSTOP);
    // True says that the signal was sent, not that the child ended: it is stopped and ignores
    // TERM, as the next wait confirms.
    EXPECT_TRUE(child->terminate());
    EXPECT_FALSE(child->waitFor(300ms));
    EXPECT_TRUE(child->kill());
    EXPECT_TRUE(child->waitFor(2s));
    // The sleep is not our child, so it cannot be waited for, only looked up in /proc.
    EXPECT_TRUE(within(2s, [&] { return !alive(grandchild); }));
    EXPECT_FALSE(child->kill()) << "nothing left to kill";
}

} // namespace
} // namespace lumaro
