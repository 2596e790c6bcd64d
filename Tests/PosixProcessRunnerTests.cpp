// The POSIX child runner: argv without a shell, its own environment, merged output, bounds, and reaping.
#include "Posix/PosixProcessRunner.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumaro;
using lumaro::test::TempDir;
using lumaro::test::writeScript;
using Clock = std::chrono::steady_clock;

namespace {

// Runs real /bin/sh children through the runner and compares the result with what the script must
// have done. The request built here gets only the fields a test is about changed, then run() hands
// back output, exit code or signal in one result. Grandchildren report their pid through a file in
// a TempDir, because the test is not their parent and cannot wait for them; processGone is polled
// for their end instead. The check for leftover children covers the whole test process, so a child
// that an earlier test left behind fails it as well.
ProcessRequest shell(const std::string& script, std::vector<std::string> extra = {}) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    // With sh -c, the word after the script becomes $0. The filler "sh" takes that place, so the
    // extra arguments start at $1 and "$@" holds exactly them.
    request.arguments = {"-c", script, "sh"};
    request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
    // A PATH is needed for the scripts that call head, sleep, cat, touch or perl by name.
    request.environment = {{"PATH", "/usr/bin:/bin"}};
    // Bounds a test whose child hangs; the tests about time limits set a shorter one.
    request.timeout = std::chrono::seconds(10);
    return request;
}

// True once the process has ended, even if its entry is still in the process table. The pid need
// not be a child of this process.
bool processGone(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the pid exists. A failure other than ESRCH,
    // such as EPERM, means that the process is there, so it counts as not gone.
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    // Reparented and not yet collected by whoever adopted it: it no longer runs.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "123 (sleep) Z 1 ...". The name in parentheses may itself contain a
    // closing parenthesis or spaces, so the search runs from the end; the state letter is two
    // characters after the last parenthesis.
    const auto close = text.rfind(')');
    // If the process vanished after the kill call, the text is empty and the answer is false; a
    // caller that polls gets ESRCH the next time.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// True only when this process has no children at all. With WNOHANG, waitpid gives 0 while a child
// still runs and a pid for one that ended without being reaped, and both make this false. The
// second case also collects that child, so asking again may give another answer.
bool noChildLeft() {
    int status;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

TEST(PosixProcessRunner, EndingsMapToStatus) {
    struct Row {
        const char* name;
        const char* script;
        // A row sets either an exit code or a signal, since a process ends in just one of the two
        // ways.
        std::optional<int> exitCode;
        std::optional<int> signal;
        // The single number for both endings, by the shell's convention: the exit code itself, or
        // 128 plus the signal, so SIGKILL (9) gives 137 and SIGTERM (15) gives 143.
        std::int32_t status;
        bool succeeded;
    };
    const Row rows[] = {
        {"zero", "exit 0", 0, std::nullopt, 0, true},
        {"three", "exit 3", 3, std::nullopt, 3, false},
        {"killed", "kill -KILL $$", std::nullopt, SIGKILL, 128 + SIGKILL, false},
        {"terminated", "kill -TERM $$", std::nullopt, SIGTERM, 128 + SIGTERM, false},
    };
    for (const auto& row : rows) {
        const auto result = PosixProcessRunner().run(shell(row.script));
        EXPECT_TRUE(result.launched) << row.name;
        EXPECT_EQ(result.exitCode, row.exitCode) << row.name;
        EXPECT_EQ(result.signal, row.signal) << row.name;
        EXPECT_EQ(result.status(), row.status) << row.name;
        EXPECT_EQ(result.succeeded(), row.succeeded) << row.name;
        EXPECT_FALSE(result.timedOut) << row.name;
    }
    // Asked after all rows: each child must have been reaped by the run that started it.
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, LaunchFailuresGiveMinusOne) {
    TempDir dir;
    // Executable, but its interpreter does not exist.
    writeScript(dir / "bad-interpreter", "");
    // Replaces the whole text, so that the first line names an interpreter that is not there. The
    // file itself exists, which sets this row apart from the missing one: the start fails only
    // when the system looks for the interpreter.
    lumaro::test::writeText(dir / "bad-interpreter", "#!/nonexistent/interpreter\n");
    struct Row {
        const char* name;
        ProcessRequest request;
    };
    ProcessRequest missing = shell("exit 0");
    missing.executable = dir / "nothing-here";
    ProcessRequest folder = shell("exit 0");
    // A folder exists and may carry execute permission, yet it cannot be run as a program.
    folder.executable = dir.path();
    ProcessRequest interpreter = shell("exit 0");
    interpreter.executable = dir / "bad-interpreter";
    ProcessRequest workingDirectory = shell("exit 0");
    // Here the program is fine and only the change of folder fails. The child must not run in some
    // other folder instead, so this too counts as not launched.
    workingDirectory.workingDirectory = dir / "no-such-folder";
    for (const auto& row : {Row{"missing", missing}, Row{"folder", folder}, Row{"interpreter", interpreter},
                            Row{"working directory", workingDirectory}}) {
        const auto result = PosixProcessRunner().run(row.request);
        EXPECT_FALSE(result.launched) << row.name;
        // Minus one cannot be mistaken for an ending of a child, whose exit codes start at 0 and
        // whose signals give 128 and more.
        EXPECT_EQ(result.status(), -1) << row.name;
        EXPECT_TRUE(result.output.empty()) << row.name;
    }
    // A failed start may have forked already, and that process has to be reaped as well.
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, ArgumentsReachTheChildUnchangedWithoutAShell) {
    TempDir dir;
    const auto marker = dir / "marker";
    // Each of these would change if a shell read it again: split at the space, run as a command,
    // end the command, vanish when empty, or break the quoting.
    const std::vector<std::string> arguments = {"two words", "$(touch " + marker.string() + ")", "; exit 7",
                                                "", "'\"\\"};
    const auto result =
        PosixProcessRunner().run(shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done", arguments));
    // The brackets show where each argument begins and ends, so the empty one is visible as [].
    EXPECT_EQ(result.output, "[two words][$(touch " + marker.string() + ")][; exit 7][]['\"\\]");
    EXPECT_EQ(result.status(), 0);
    // The file would exist had the text in $(...) been run anywhere on the way.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PosixProcessRunner, ChildGetsOnlyItsEnvironmentFolderAndNullInput) {
    TempDir dir;
    ::setenv("LUMARO_RUNNER_LEAK", "inherited", 1);
    // The form ${NAME-unset} prints "unset" only if the variable is absent, so an inherited but
    // empty one would show too. The cat ends at once only if the input is at its end; otherwise
    // the run would hit the time limit before "end".
    auto request = shell("echo \"leak=${LUMARO_RUNNER_LEAK-unset} mine=$MINE\"; pwd; cat; echo end");
    // The value holds a space and an equals sign; only the first equals sign of an entry separates
    // name and value.
    request.environment["MINE"] = "a b=c";
    request.workingDirectory = dir.path();
    const auto result = PosixProcessRunner().run(request);
    ::unsetenv("LUMARO_RUNNER_LEAK");
    EXPECT_EQ(result.output,
              "leak=unset mine=a b=c\n" + std::filesystem::canonical(dir.path()).string() + "\nend\n");
}

TEST(PosixProcessRunner, OutputAndErrorShareOnePipeInOrder) {
    // Separate pipes for output and errors would lose the order of the three lines.
    const auto result = PosixProcessRunner().run(shell("echo one; echo two >&2; echo three"));
    EXPECT_EQ(result.output, "one\ntwo\nthree\n");
}

TEST(PosixProcessRunner, OutputBeyondTheLimitIsDroppedWithoutBlockingTheChild) {
    // The child writes 3000005 bytes, far more than a pipe holds. If reading stopped at the limit,
    // it would block in head and never reach exit 4.
    auto request = shell("head -c 3000000 /dev/zero; echo done >&2; exit 4");
    request.outputLimit = 1000;
    const auto result = PosixProcessRunner().run(request);
    // Exactly the limit is kept, and the exit code below still comes from the child's own end.
    EXPECT_EQ(result.output.size(), 1000u);
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_FALSE(result.timedOut);
}

TEST(PosixProcessRunner, OnlyStandardDescriptorsAreInherited) {
    // A descriptor of this process without close-on-exec, as a library's fopen leaves one, stays out too.
    const int stray = ::open("/dev/null", O_RDONLY);
    // A number below 3 would be a standard descriptor, which the child has anyway, and the test
    // would show nothing.
    ASSERT_GE(stray, 3);
    const auto result = PosixProcessRunner().run(shell(
        // Tests by name only: a glob would open a descriptor of its own.
        "i=0; while [ $i -lt 1024 ]; do [ -e /proc/$$/fd/$i ] && echo $i; i=$((i+1)); done"));
    ::close(stray);
    // Lines are collected as a set and compared whole, so a missing standard descriptor fails the
    // test just as an extra one does.
    std::set<std::string> seen;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        seen.insert(line);
    EXPECT_EQ(seen, (std::set<std::string>{"0", "1", "2"}));
}

TEST(PosixProcessRunner, TimeLimitEndsTheWholeGroup) {
    struct Row {
        const char* name;
        const char* script;
    };
    // Each leaves a background grandchild in the group that keeps the pipe open.
    const Row rows[] = {
        {"hanging leader", "sleep 300 & echo $! > \"$1\"; echo started; exec sleep 300"},
        {"everyone ignores the terminate request",
         "trap '' TERM; sleep 300 & echo $! > \"$1\"; echo started; while :; do sleep 1; done"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        auto request = shell(row.script, {(dir / "grandchild").string()});
        // Long enough for the shell to start and write its marker on a loaded machine.
        request.timeout = std::chrono::milliseconds(1500);
        // Time between the terminate request and the kill. The second row ignores the request and
        // so needs both steps: 1500 + 300 = 1800 ms, well within the 5000 ms allowed below.
        request.grace = std::chrono::milliseconds(300);
        const auto start = Clock::now();
        const auto result = PosixProcessRunner().run(request);
        const auto took = Clock::now() - start;
        EXPECT_TRUE(result.timedOut) << row.name;
        EXPECT_NE(result.status(), 0) << row.name;
        EXPECT_FALSE(result.succeeded()) << row.name;
        // What was written before the limit is kept although the run was cut off.
        EXPECT_EQ(result.output, "started\n") << row.name;
        EXPECT_LT(took, std::chrono::milliseconds(5000)) << row.name;
        // Waits are in whole milliseconds, so the end may come a hair before the limit.
        EXPECT_GE(took, std::chrono::milliseconds(1490)) << row.name;
        // The script writes this file before it prints "started", so it is complete once that line
        // has been seen.
        const pid_t grandchild = std::stoi(lumaro::test::readText(dir / "grandchild"));
        // The signal and the collection by the adopting process take a moment, so the end is
        // polled for instead of checked once.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (!processGone(grandchild) && Clock::now() < until)
            ::usleep(10000);
        EXPECT_TRUE(processGone(grandchild)) << row.name;
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, TimeLimitEndsALeaderThatLeftItsGroup) {
    // The child joins this test's own group, out of reach of a signal to its group.
    auto request = shell("echo started; exec perl -e 'setpgrp(0, $ARGV[0]) or exit 3; sleep 300' \"$1\"",
                         {std::to_string(::getpgrp())});
    // Leaves time for perl to start and change its group; if setpgrp fails, perl exits with 3 and
    // the run does not time out.
    request.timeout = std::chrono::milliseconds(1500);
    request.grace = std::chrono::milliseconds(300);
    const auto start = Clock::now();
    const auto result = PosixProcessRunner().run(request);
    EXPECT_TRUE(result.timedOut);
    // Perl does not ignore SIGTERM, so a terminate request that reached it would show up here as
    // SIGTERM. The kill has to be sent to the leader's own pid, as its group no longer holds it.
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, InputReachesTheChildByteForByteAndErrorsCanBeDiscarded) {
    // More than a pipe holds, with bytes a text reading would change.
    std::string input(200000, 'x');
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    // The 16 bytes include the literal's closing NUL, so the input is 200016 bytes long.
    input += std::string("\0\r\n\xff{\"rows\":[]}", 16);
    // The cat writes while it still reads. Were all input written before any output was read, both
    // pipes would fill and both sides would wait for each other.
    auto request = shell("echo noise >&2; cat");
    request.input = input;
    request.discardErrors = true;
    const auto result = PosixProcessRunner().run(request);
    EXPECT_EQ(result.status(), 0);
    // Also shows that "noise" was discarded and not merged into the output.
    EXPECT_EQ(result.output, input);
}

TEST(PosixProcessRunner, AChildThatNeverReadsItsInputOnlyLosesIt) {
    // Its input pipe closes while we still write: the write fails instead of raising SIGPIPE here.
    auto request = shell("exec 0<&-; echo closed; sleep 0.2; echo done");
    // One MiB is more than a pipe takes by default, so the write cannot be finished before the
    // child closes its end.
    request.input = std::string(1 << 20, 'y');
    const auto result = PosixProcessRunner().run(request);
    EXPECT_EQ(result.status(), 0);
    EXPECT_EQ(result.output, "closed\ndone\n");
}

// A stop goes through the same result as a time limit: timedOut is set, although no limit was
// reached.
TEST(PosixProcessRunner, AStopRequestEndsTheGroupAtOnce) {
    struct Row {
        const char* name;
        const char* script;
    };
    // The grace of the request is long; a stop does not wait it out.
    const Row rows[] = {
        {"ends on the terminate request", "echo started; exec sleep 300"},
        {"ignores the terminate request", "trap '' TERM; echo started; while :; do sleep 1; done"},
    };
    for (const auto& row : rows) {
        std::stop_source stop;
        auto request = shell(row.script);
        request.stop = stop.get_token();
        // Waiting out this grace would take the second row to at least 5.3 s, beyond the 2.5 s
        // allowed below.
        request.grace = std::chrono::seconds(5);
        std::thread stopper([&] {
            ::usleep(300000);
            stop.request_stop();
        });
        const auto start = Clock::now();
        const auto result = PosixProcessRunner().run(request);
        // Joined before any check, since destroying a thread that is still joinable ends the whole
        // test program.
        stopper.join();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500)) << row.name;
        EXPECT_TRUE(result.timedOut) << row.name;
        EXPECT_FALSE(result.succeeded()) << row.name;
        EXPECT_EQ(result.output, "started\n") << row.name;
    }
    EXPECT_TRUE(noChildLeft());

    // A token that was already stopped before the run: the file would prove that the script had
    // started.
    TempDir dir;
    std::stop_source stopped;
    stopped.request_stop();
    auto request = shell("touch \"$1\"", {(dir / "ran").string()});
    request.stop = stopped.get_token();
    EXPECT_FALSE(PosixProcessRunner().run(request).launched) << "a stopped run starts nothing";
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

// The end of the child decides, not the end of the pipe, which the grandchild keeps open. Waiting
// for the pipe would take 60 s in the first row and forever in the second.
TEST(PosixProcessRunner, OnceTheChildHasExitedItsOutputIsComplete) {
    struct Row {
        const char* name;
        const char* script;
    };
    // Each leaves a background grandchild in the group that holds the pipe; the first line is the child's.
    const Row rows[] = {
        {"grandchild sleeps", "echo 100,200,900,700; (sleep 60) & echo $! > \"$1\"; exit 0"},
        {"grandchild keeps writing",
         "echo 100,200,900,700; (while :; do echo more; done) & echo $! > \"$1\"; sleep 0.1; exit 0"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        auto request = shell(row.script, {(dir / "grandchild").string()});
        const auto start = Clock::now();
        const auto result = PosixProcessRunner().run(request);
        // Well below the 10 s limit of the request, so a run that ended only through its time
        // limit would fail here.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << row.name;
        EXPECT_TRUE(result.succeeded()) << row.name;
        EXPECT_FALSE(result.timedOut) << row.name;
        // The child's line is 15 characters and a line break. In the second row lines of the
        // grandchild may follow, so only these 16 are compared.
        EXPECT_EQ(result.output.substr(0, 16), "100,200,900,700\n") << row.name;
        const pid_t grandchild = std::stoi(lumaro::test::readText(dir / "grandchild"));
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (!processGone(grandchild) && Clock::now() < until)
            ::usleep(10000);
        EXPECT_TRUE(processGone(grandchild)) << row.name << ": the group is ended";
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, AnOpenProgramRunsEvenWhenItsPathNowNamesAnotherFile) {
    struct Row {
        const char* name;
        /// Puts the program at the path.
        std::function<void(const std::filesystem::path&)> install;
        // Compared as the start of the output, because the script also prints its folder, which
        // the test does not fix.
        std::string expected;
    };
    const Row rows[] = {
        {"a script",
         [](const std::filesystem::path& path) { writeScript(path, "echo checked \"$@\"; pwd\n"); },
         "checked one two\n"},
        {"a program",
         [](const std::filesystem::path& path) { std::filesystem::copy_file("/bin/echo", path); },
         "one two\n"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const auto path = dir / "adapter";
        row.install(path);
        // From here on the descriptor stands for the file that was installed, whatever happens to
        // its path.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        ASSERT_GE(fd, 0) << row.name;
        // Another program takes the path between the check and the run.
        writeScript(dir / "other", "echo swapped\n");
        // A rename puts a different file at the path and leaves the opened one as it was. Writing
        // to the path instead would change the very file behind the descriptor.
        std::filesystem::rename(dir / "other", path);
        ProcessRequest request;
        request.executable = path;
        // The path in executable now leads to the script that prints "swapped", so the expected
        // output can come only from the descriptor.
        request.program = fd;
        request.arguments = {"one", "two"};
        request.environment = {{"PATH", "/usr/bin:/bin"}};
        request.timeout = std::chrono::seconds(10);
        const auto result = PosixProcessRunner().run(request);
        ::close(fd);
        EXPECT_EQ(result.status(), 0) << row.name;
        EXPECT_EQ(result.output.substr(0, row.expected.size()), row.expected) << row.name;
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(PosixProcessRunner, TheChildAndItsGroupEndWithTheProcessThatRanThem) {
    struct Row {
        const char* name;
        bool onWorkerThread;
    };
    for (const Row& row : {Row{"run on the main thread", false}, Row{"run on a worker thread", true}}) {
        TempDir dir;
        // A process of its own does the running, so that it can be killed without ending the test.
        const pid_t runner = ::fork();
        // This branch must leave through _exit: returning would carry on with the tests in the
        // copy and let its TempDir delete the folder that the parent still reads.
        if (runner == 0) {
            auto request = shell("sleep 300 & echo $! > \"$1\"; echo $$ > \"$2\"; wait",
                                 {(dir / "grandchild").string(), (dir / "child").string()});
            request.timeout = std::chrono::seconds(60);
            const auto run = [&] { PosixProcessRunner().run(request); };
            if (row.onWorkerThread)
                std::thread(run).join();
            else
                run();
            ::_exit(0);
        }
        ASSERT_GT(runner, 0);
        const auto ready = Clock::now() + std::chrono::seconds(10);
        // The shell creates each file before it writes the pid, so the wait is for text and not
        // for existence.
        while ((lumaro::test::readText(dir / "child").empty() ||
                lumaro::test::readText(dir / "grandchild").empty()) &&
               Clock::now() < ready)
            ::usleep(10000);
        // Empty text gives 0 here. The checks below must stop the test then, since a kill with pid
        // 0 would hit the test's own process group.
        const pid_t child = std::atoi(lumaro::test::readText(dir / "child").c_str());
        const pid_t grandchild = std::atoi(lumaro::test::readText(dir / "grandchild").c_str());
        ASSERT_GT(child, 0) << row.name;
        ASSERT_GT(grandchild, 0) << row.name;
        ::kill(runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
        // SIGKILL leaves the runner no chance to clean up, so the end of its child and grandchild
        // cannot depend on code that runs there afterwards.
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (!(processGone(child) && processGone(grandchild)) && Clock::now() < until)
            ::usleep(10000);
        EXPECT_TRUE(processGone(child)) << row.name;
        EXPECT_TRUE(processGone(grandchild)) << row.name;
        // Neither is ours to reap; end them should the check above have failed.
        for (const pid_t left : {child, grandchild})
            if (!processGone(left))
                ::kill(left, SIGKILL);
    }
}
