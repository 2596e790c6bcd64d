// Native operations on the in-memory desktop with real adapter programs: the gate, one operation at a time,
// the adapter contract (arguments, standard input, printed bounds, the time limit) and the native status.
#include "Fakes/FakeAppLauncher.h"
#include "Fakes/FakeBundleReader.h"
#include "Fakes/FakeLaunchServices.h"
#include "Native/NativeWindows.h"
#include "Posix/PosixProcessRunner.h"
#include "Qt/QtMainLoop.h"
#include "Support/DesktopFixture.h"
#include "Support/EventLoop.h"
#include "Support/PrivateGroup.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <regex>
#include <sstream>

namespace lumaro {
namespace {

using nlohmann::json;
using test::TempDir;

// The same place in two notations: area is x, y, width, height, while bounds is left, top, right,
// bottom as adapters print it. 1932 + 1896 = 3828 and 12 + 1056 = 1068, so the two must be changed
// together.
const Rect area{1932, 12, 1896, 1056};
const std::string bounds = "1932,12,3828,1068";
const std::string session = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
const std::string page = "http://localhost:3000/";
// The non-ASCII letters make the byte comparison of the adapter's input cover UTF-8 as well.
const std::string table = R"({"rows":[["Name","Größe"],["a",1.5]]})";
constexpr int32_t editor = 6;
constexpr int32_t safari = 30;
constexpr int32_t numbers = 31;

// Leaving content out is a case of its own: deviceHub passes the gate without content and is
// refused with it. The session text has to parse, because the result is dereferenced unchecked.
AgentRequest request(AgentRequest::Operation operation, std::optional<std::string> content = {}) {
    AgentRequest r;
    r.agent = AgentRequest::Agent::claude;
    r.session = *Uuid::parse(session);
    r.operation = operation;
    r.content = std::move(content);
    return r;
}

/// The native half of a status reply from `native`, as the reply carries it.
json statusOf(const NativeWindows& native) {
    json reply = json::object();
    StatusReply::add(reply, native.status(request(AgentRequest::Operation::status), getpid(), false), true);
    reply.erase("watchEnabled"); // the routing switch is the controller's
    return reply;
}

/// The user's editor in front, Safari and Numbers running behind it, and adapters in a bundle of our own.
struct NativeDesktop {
    // The editor is activated so that Safari and Numbers count as background apps, which an
    // operation requires. The target callback reads the member each time it is called, so a test
    // can move or clear the target even while an operation is running. It captures this, so the
    // object must stay where it was built.
    NativeDesktop() {
        f.trust.all();
        f.app(editor, "Editor", "/usr/bin/editor");
        f.desktop.add({.pid = editor, .number = 100, .frame = {0, 0, 1000, 800}});
        f.desktop.activate(editor);
        running(safari, "com.apple.Safari", 101);
        running(numbers, "com.apple.iWork.Numbers", 102);
        native.target = [this] { return target; };
    }

    /// An app with this bundle and a shown window.
    void running(int32_t pid, const std::string& bundle, int64_t window) {
        f.app(pid, bundle, "/Applications/" + bundle + ".app/Contents/MacOS/app", bundle);
        f.desktop.add({.pid = pid, .number = window, .frame = {50, 50, 400, 300}});
    }

    /// Installs an adapter that records its arguments and input, then runs `body`.
    void adapter(const std::string& name, const std::string& body) {
        // The recording comes before the body, so the arguments file exists as soon as an adapter
        // has run at all, and tests use its absence to show that none did. Each run overwrites
        // both files. cat reads up to end of file, so the body starts only once the standard input
        // has been closed.
        const auto folder = resources / "NativeScripts";
        test::writeScript(folder / name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                             (dir / "arguments").string() + "'\ncat > '" +
                                             (dir / "input").string() + "'\n" + body);
    }
    // Gives one entry per recorded line, so an argument that contained a line break would show up
    // as two.
    std::vector<std::string> arguments() const {
        std::istringstream lines(test::readText(dir / "arguments"));
        std::vector<std::string> result;
        for (std::string line; std::getline(lines, line);)
            result.push_back(line);
        return result;
    }

    /// Runs one operation to its reply.
    json open(const AgentRequest& r, double seconds = 10) {
        std::optional<json> reply;
        collect(native.open(r, getpid(), false), reply);
        EXPECT_TRUE(test::waitFor([&] { return reply.has_value(); }, seconds)) << "the operation answers";
        return reply.value_or(json());
    }
    // A QCoro task starts at once and goes on after its Task object is dropped, so callers may
    // ignore the result and look at busy() straight away. The task is moved into the coroutine's
    // frame; into is only a reference and must outlive the operation.
    static QCoro::Task<> collect(QCoro::Task<json> task, std::optional<json>& into) {
        into = co_await std::move(task);
    }

    // Replies are compared as whole objects, so an extra or absent key fails the test. A failure
    // has an empty result and a reason, a success has no reason key at all.
    static json failure(const char* operation, const char* reason) {
        return {{"ok", false}, {"native", operation}, {"mode", "live"}, {"result", ""}, {"reason", reason}};
    }
    static json success(const char* operation, const char* result) {
        return {{"ok", true}, {"native", operation}, {"mode", "live"}, {"result", result}};
    }

    // The order of these members matters. Each is built after those it refers to, with resources
    // needing dir, launcher needing f, and native needing the loop and the services. Destruction
    // runs the other way, so native goes first, while everything it points to still exists.
    TempDir dir;
    std::filesystem::path resources = dir / "Lumaro.app/Contents/Resources";
    test::DesktopFixture f;
    QtMainLoop loop;
    test::FakeAppLauncher launcher{f.desktop};
    test::FakeBundleReader bundles;
    test::FakeLaunchServices applications;
    PosixProcessRunner runner;
    NativeServices services{launcher,
                            bundles,
                            applications,
                            runner,
                            resources,
                            "/nowhere/DeviceHub.app",
                            std::chrono::milliseconds(5000),
                            1};
    // Holds a value from the start; a test resets it to stand for having no place to put a window.
    std::optional<Rect> target = area;
    NativeWindows native{&f.services, loop, services};
};

// The desktop is a plain base class, so each test gets a fresh one and a test can also build
// further ones of its own.
class NativeWindowsTest : public testing::Test, public NativeDesktop {};

TEST_F(NativeWindowsTest, SafariGetsAFreshUuidTheUrlAndTheBoundsAndNoInput) {
    // The spaces after the commas are deliberate: the printed bounds are accepted with or without
    // them.
    adapter("Safari", "echo '1932, 12, 3828, 1068'\n");
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)), success("safari", "bounds-verified"));
    // A copy taken now, because the second run below overwrites the recorded arguments.
    const auto first = arguments();
    ASSERT_EQ(first.size(), 6u);
    // regex_match has to cover the whole argument, so lower case digits or surrounding braces
    // would fail.
    EXPECT_TRUE(std::regex_match(first[0],
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << first[0];
    EXPECT_EQ(first[1], page);
    EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()),
              (std::vector<std::string>{"1932", "12", "3828", "1068"}));
    EXPECT_EQ(test::readText(dir / "input"), "");
    open(request(AgentRequest::Operation::safari, page));
    EXPECT_NE(arguments()[0], first[0]) << "a new UUID every time";
}

TEST_F(NativeWindowsTest, NumbersGetsTheBoundsAndTheTableByteForByte) {
    // This window is much smaller than the target but lies inside it, and that is enough: the
    // bounds need not equal the target.
    adapter("Numbers", "echo 2000,100,3000,900\n");
    EXPECT_EQ(open(request(AgentRequest::Operation::numbers, table)), success("numbers", "bounds-verified"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"1932", "12", "3828", "1068"}));
    EXPECT_EQ(test::readText(dir / "input"), table);
}

TEST_F(NativeWindowsTest, TheWindowMustLieWithinTheTargetGrownByOnePoint) {
    struct Row {
        const char* name;
        std::string output;
        bool verified;
    };
    // The target's edges are 1932, 12, 3828 and 1068, so grown by one point they allow 1931 to
    // 3829 across and 11 to 1069 down. The window 100, 200, 900, 700 ends far to the left of that
    // and is unconfirmed here; the same numbers pass at the end, once the target itself has moved
    // around them. A window without width fails even though its edges are in range.
    const Row rows[] = {
        {"exactly the target", "1932,12,3828,1068", true},
        {"inside", "100, 200, 900, 700\n", false},
        {"one point beyond every side", "1931,11,3829,1069", true},
        {"two points beyond the left", "1930,12,3828,1068", false},
        {"two points beyond the bottom", "1932,12,3828,1070", false},
        {"zero width", "2000,200,2000,700", false},
        {"garbage", "window 7 at the top", false},
        {"nothing", "", false},
    };
    for (const Row& row : rows) {
        // The output stands in single quotes in the script, so a row must not contain one. printf
        // adds no line break, which shows that bounds are also read without one.
        adapter("Safari", "printf '%s' '" + row.output + "'\n");
        const json reply = open(request(AgentRequest::Operation::safari, page));
        EXPECT_EQ(reply, row.verified ? success("safari", "bounds-verified")
                                      : failure("safari", NativeWindows::unconfirmed))
            << row.name;
    }
    target = Rect{90, 190, 820, 520};
    adapter("Safari", "echo 100, 200, 900, 700\n");
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)), success("safari", "bounds-verified"))
        << "a window inside a target of 90, 190 to 910, 710";
}

TEST_F(NativeWindowsTest, AnAdapterThatFailsOrSaysTooMuchIsUnconfirmed) {
    struct Row {
        const char* name;
        std::string body;
    };
    // Every body prints good bounds, so only the way the adapter ends or the amount it prints can
    // cause the refusal. 70000 blanks exceed the 65536 bytes of 64 KiB.
    const Row rows[] = {
        {"exit status 1", "echo 1932,12,3828,1068; exit 1\n"},
        {"killed by a signal", "echo 1932,12,3828,1068; kill -KILL $$\n"},
        {"more than 64 KiB", "head -c 70000 /dev/zero | tr '\\0' ' '; echo 1932,12,3828,1068\n"},
    };
    for (const Row& row : rows) {
        adapter("Safari", row.body);
        EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)),
                  failure("safari", NativeWindows::unconfirmed))
            << row.name;
    }
}

TEST_F(NativeWindowsTest, AnAdapterThatNeverEndsIsEndedAtItsLimit) {
    // Set before shortLimit is built, so that the short limit applies to it; the fixture's own
    // native was built with the longer one.
    services.adapterLimit = std::chrono::milliseconds(300);
    NativeWindows shortLimit{&f.services, loop, services};
    shortLimit.target = [this] { return target; };
    // exec turns the shell itself into sleep, so ending the adapter's process leaves no child
    // behind.
    adapter("Numbers", "exec sleep 300\n");
    std::optional<json> reply;
    collect(shortLimit.open(request(AgentRequest::Operation::numbers, table), getpid(), false), reply);
    // Already true here, because open runs up to its first wait before it returns.
    EXPECT_TRUE(shortLimit.busy());
    ASSERT_TRUE(test::waitFor([&] { return reply.has_value(); }, 5));
    EXPECT_EQ(*reply, failure("numbers", NativeWindows::unconfirmed));
    EXPECT_FALSE(shortLimit.busy());
    EXPECT_EQ(statusOf(shortLimit)["nativeBusy"], false);
}

TEST_F(NativeWindowsTest, OneOperationAtATimeButStopPlaywrightAlways) {
    // The adapter polls for this file, so the test decides when it ends and can look at the busy
    // state without racing it.
    const auto release = dir / "release";
    adapter("Numbers",
            "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done; echo " + bounds + "\n");
    std::optional<json> first;
    collect(native.open(request(AgentRequest::Operation::numbers, table), getpid(), false), first);
    ASSERT_TRUE(native.busy());
    // While one operation runs the status offers nothing to start: the ready flags are false and
    // the Chromium arguments are left out.
    const json status = statusOf(native);
    EXPECT_EQ(status["nativeBusy"], true);
    EXPECT_EQ(status["nativeReady"], false);
    EXPECT_EQ(status["browserReady"], false);
    EXPECT_EQ(status["deviceHubReady"], false);
    EXPECT_FALSE(status.contains("chromiumArgs"));

    // No Safari adapter is installed in this test, so the gate's reason also shows that a busy
    // object refuses before it looks for one.
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)),
              failure("safari", NativeWindows::gateReason));
    // Stopping bypasses the gate, and the waiting Numbers operation still finishes normally
    // afterwards.
    EXPECT_EQ(open(request(AgentRequest::Operation::stopPlaywright)), success("stopPlaywright", "stopped"));

    test::writeText(release, "");
    ASSERT_TRUE(test::waitFor([&] { return first.has_value(); }, 10));
    EXPECT_EQ(*first, success("numbers", "bounds-verified"));
    EXPECT_FALSE(native.busy());
}

TEST_F(NativeWindowsTest, ADisplayChangeDuringTheAdapterLeavesThePlacementUnconfirmed) {
    const auto release = dir / "release";
    adapter("Safari",
            "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done; echo " + bounds + "\n");
    std::optional<json> reply;
    collect(native.open(request(AgentRequest::Operation::safari, page), getpid(), false), reply);
    // One point less height puts the bottom at 1067, and the printed 1068 is still within the one
    // point of tolerance. The refusal therefore comes from the target having changed, not from
    // where the window landed. The change has to precede the release file, or the adapter could
    // finish first.
    target = Rect{1932, 12, 1896, 1055};
    test::writeText(release, "");
    ASSERT_TRUE(test::waitFor([&] { return reply.has_value(); }, 10));
    EXPECT_EQ(*reply, failure("safari", NativeWindows::unconfirmed)) << "the window landed well";
}

TEST_F(NativeWindowsTest, TheAppMustRunOnceFinishedAndInTheBackground) {
    adapter("Safari", "echo " + bounds + "\n");
    struct Row {
        const char* name;
        std::function<void(NativeDesktop&)> change;
    };
    // Safari must have exactly one instance, in the background, with a window. The last row leaves
    // it neither running nor known to the fake launch services, so there is nothing to open
    // either.
    const Row rows[] = {
        {"in the foreground", [](NativeDesktop& t) { t.f.desktop.activate(safari); }},
        {"two instances", [](NativeDesktop& t) { t.running(40, "com.apple.Safari", 140); }},
        {"no window yet", [](NativeDesktop& t) { t.f.desktop.remove(101); }},
        {"not running and unknown", [](NativeDesktop& t) { t.f.desktop.removeApp(safari); }},
    };
    for (const Row& row : rows) {
        // A new desktop for each row, because the changes would otherwise add up from row to row.
        // Its folder is its own too, so the arguments file tells about this row alone.
        NativeDesktop t;
        t.adapter("Safari", "echo " + bounds + "\n");
        row.change(t);
        EXPECT_EQ(t.open(request(AgentRequest::Operation::safari, page)),
                  failure("safari", NativeWindows::appUnavailable))
            << row.name;
        EXPECT_FALSE(std::filesystem::exists(t.dir / "arguments")) << row.name << ": no adapter runs";
    }
}

TEST_F(NativeWindowsTest, AnAppThatIsNotRunningIsOpenedInTheBackground) {
    adapter("Safari", "echo " + bounds + "\n");
    f.desktop.removeApp(safari);
    const std::filesystem::path bundle = "/Applications/Safari.app";
    // Both fakes must know the app: one finds the bundle for the identifier, the other gives the
    // launched process that identifier.
    applications.known["com.apple.Safari"] = {bundle};
    launcher.identifiers[bundle] = "com.apple.Safari";
    // The window appears only 0.2 seconds after the launch, so the operation has to wait for it
    // instead of failing on an app without windows.
    launcher.opened = [this](int32_t pid) {
        loop.after(0.2, [this, pid] {
            f.desktop.add({.pid = pid, .number = 300, .frame = {0, 0, 500, 400}});
        });
    };
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)), success("safari", "bounds-verified"));
    EXPECT_EQ(launcher.opens, std::vector<std::filesystem::path>{bundle});

    // One that never shows a window within the bound is ended again.
    f.desktop.removeApp(500);
    // Without the callback no window ever appears. The first launch had process 500, removed above
    // so that the app is not running again; this one is 501, and it alone is terminated.
    launcher.opened = nullptr;
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)),
              failure("safari", NativeWindows::appUnavailable));
    EXPECT_EQ(launcher.terminated, std::vector<int32_t>{501});
}

TEST_F(NativeWindowsTest, GoingAwayWhileAnAppIsOpeningDropsTheOperation) {
    f.desktop.removeApp(safari);
    const std::filesystem::path bundle = "/Applications/Safari.app";
    applications.known["com.apple.Safari"] = {bundle};
    auto doomed = std::make_unique<NativeWindows>(&f.services, loop, services);
    doomed->target = [] { return std::optional<Rect>(area); };
    std::optional<json> reply;
    collect(doomed->open(request(AgentRequest::Operation::safari, page), getpid(), false), reply);
    // Proves that the operation got as far as the launch and is now suspended; without that, the
    // missing reply below would show nothing. No window will come, as the launcher has no opened
    // callback here.
    ASSERT_EQ(launcher.opens.size(), 1u) << "waiting for the app's first window";
    doomed.reset();
    // Gives pending timers and waits the chance to resume after the object is gone. They must not
    // touch it or produce a reply.
    test::runFor(0.3);
    EXPECT_FALSE(reply) << "no answer from an object that is gone";
}

TEST_F(NativeWindowsTest, OnlyAnAdapterNobodyElseCanChangeIsRun) {
    using Path = std::filesystem::path;
    // spoil receives the path of the script itself; rows about NativeScripts or Resources climb
    // one or two parents from there.
    struct Row {
        const char* name;
        std::function<void(const Path&)> spoil;
        /// Gives a file to another user or group, which only root may.
        bool otherUser = false;
    };
    // A failed ASSERT inside a lambda leaves only the lambda, so the row still goes on to its
    // checks.
    const auto toNobody = [](const Path& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p; };
    const Row rows[] = {
        {"missing", [](const Path& p) { std::filesystem::remove(p); }},
        {"writable by a group not ours",
         [](const Path& p) {
             // An owner of -1 leaves the owner as it is, so only the group differs from an
             // acceptable adapter.
             ASSERT_EQ(::chown(p.c_str(), static_cast<uid_t>(-1), 100), 0);
             ::chmod(p.c_str(), 0775);
         },
         true},
        {"writable by others", [](const Path& p) { ::chmod(p.c_str(), 0757); }},
        {"not executable", [](const Path& p) { ::chmod(p.c_str(), 0644); }},
        {"a link to a program elsewhere",
         [](const Path& p) {
             // The link leads to a working program, so being a link is the only ground for
             // refusing it.
             std::filesystem::remove(p);
             std::filesystem::create_symlink("/bin/true", p);
         }},
        {"a folder",
         [](const Path& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
        {"a named pipe",
         [](const Path& p) {
             // A plain open for reading blocks on a pipe that has no writer, so the check must
             // turn it down without waiting for one.
             std::filesystem::remove(p);
             ::mkfifo(p.c_str(), 0700);
         }},
        {"owned by another user", [&](const Path& p) { toNobody(p); }, true},
        {"NativeScripts owned by another user", [&](const Path& p) { toNobody(p.parent_path()); }, true},
        {"NativeScripts writable by everyone", [](const Path& p) { ::chmod(p.parent_path().c_str(), 0777); }},
        {"NativeScripts a link to a folder of ours",
         [](const Path& p) {
             // The link is relative and resolves within Resources, so the script stays reachable
             // with its owner and mode unchanged. Only the link in place of the folder differs.
             const Path folder = p.parent_path();
             std::filesystem::rename(folder, folder.parent_path() / "Elsewhere");
             std::filesystem::create_directory_symlink("Elsewhere", folder);
         }},
        {"Resources owned by another user", [&](const Path& p) { toNobody(p.parent_path().parent_path()); },
         true},
        {"Resources writable by everyone",
         [](const Path& p) { ::chmod(p.parent_path().parent_path().c_str(), 0777); }},
    };
    for (const Row& row : rows) {
        if (row.otherUser && ::geteuid() != 0)
            continue;
        adapter("Safari", "echo " + bounds + "\n");
        row.spoil(resources / "NativeScripts/Safari");
        EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)),
                  failure("safari", NativeWindows::missingAdapter))
            << row.name;
        // The file is not deleted between rows, so an adapter that did run would make the later
        // rows fail here as well.
        EXPECT_FALSE(std::filesystem::exists(dir / "arguments")) << row.name << ": no adapter runs";
        // remove_all deletes a link and not what it points to, so the folder moved to Elsewhere
        // needs its own removal. Resources stays for the next row and gets its owner and mode
        // back; otherwise that row would be refused for the previous row's reason.
        std::filesystem::remove_all(resources / "NativeScripts");
        std::filesystem::remove_all(resources / "Elsewhere");
        ASSERT_EQ(::chown(resources.c_str(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(resources.c_str(), 0755), 0);
    }
}

TEST_F(NativeWindowsTest, AnAdapterWritableOnlyByOurPrivateGroupRuns) {
    // The case needs an account with a private group; where there is none the test is skipped with
    // the reason.
    if (const auto missing = test::PrivateGroup::missing(::geteuid()); !missing.empty())
        GTEST_SKIP() << missing;
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_TRUE(account);
    // As a login umask of 002 leaves them.
    adapter("Safari", "echo " + bounds + "\n");
    // All three levels become group-writable at once, since each of them is checked. The group is
    // set explicitly to the account's own, because new files may have been given another. The same
    // mode 0775 is refused for a foreign group.
    for (const auto& step : {resources, resources / "NativeScripts", resources / "NativeScripts/Safari"}) {
        ASSERT_EQ(::chown(step.c_str(), ::geteuid(), account->pw_gid), 0) << step;
        ASSERT_EQ(::chmod(step.c_str(), 0775), 0) << step;
    }
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)), success("safari", "bounds-verified"));
}

TEST_F(NativeWindowsTest, TheAdapterThatRunsIsTheOneThatWasChecked) {
    adapter("Safari", "echo " + bounds + "\n");
    // Calls the two steps that an operation normally takes in one go, so that something can happen
    // between them.
    const auto checked = ScriptAdapter::find(resources, "Safari");
    ASSERT_TRUE(checked);
    // Another program takes the adapter's place between the check and the run.
    const auto marker = dir / "swapped-ran";
    test::writeScript(dir / "other", "touch '" + marker.string() + "'; echo 1940,20,3800,1000\n");
    // The rename puts a different file under the same name. What find returned must still stand
    // for the first file, so a path looked up again at run time would not do.
    std::filesystem::rename(dir / "other", resources / "NativeScripts/Safari");
    const auto landed = ScriptAdapter::run(runner, *checked, {}, "", std::chrono::seconds(10), {});
    // The first script's bounds come back as a rectangle, 1932,12,3828,1068 being area. The
    // replacement would have given 1940, 20, 1860, 980 and left the marker.
    EXPECT_EQ(landed, area);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(NativeWindowsTest, AnAdapterThatLeavesAChildHoldingItsOutputIsVerified) {
    const auto child = dir / "child";
    // The background sleep inherits the adapter's output, so the pipe stays open for 60 seconds
    // after the adapter has exited. Waiting for end of file would hold up the reply.
    adapter("Safari", "echo " + bounds + "; (sleep 60) & echo $! > '" + child.string() + "'\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)), success("safari", "bounds-verified"));
    // Three seconds is below the five second adapter limit, so the reply cannot have come from
    // running into that limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const pid_t left = std::stoi(test::readText(child));
    // Ended with the adapter's group; a zombie left to whoever adopted it counts as ended.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The stat line reads like "123 (sleep) Z 1". The name in brackets may itself contain a
    // bracket, hence the search from the end; two characters past the last one is the state. An
    // empty text means the process is gone.
    const auto ended = [left] {
        const std::string stat = test::readText("/proc/" + std::to_string(left) + "/stat");
        const auto close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
    };
    while (!ended() && std::chrono::steady_clock::now() < until)
        test::runFor(0.01);
    EXPECT_TRUE(ended());
}

TEST_F(NativeWindowsTest, TheGate) {
    adapter("Safari", "echo " + bounds + "\n");
    // Three requests stop at the gate: one without a target, one with a page that is not local,
    // and a deviceHub request with content. The last one, without content, passes it and fails at
    // the next step with a different reason.
    target.reset();
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, page)),
              failure("safari", NativeWindows::gateReason));
    target = area;
    EXPECT_EQ(open(request(AgentRequest::Operation::safari, "https://example.com/")),
              failure("safari", NativeWindows::gateReason));
    EXPECT_EQ(open(request(AgentRequest::Operation::deviceHub, "x")),
              failure("deviceHub", NativeWindows::gateReason));
    EXPECT_EQ(open(request(AgentRequest::Operation::deviceHub)),
              failure("deviceHub", NativeWindows::hubNotReady))
        << "the watcher has not run";
    EXPECT_FALSE(native.busy());
}

TEST_F(NativeWindowsTest, StagedBrowsersAnswerWithTheirOwnFailures) {
    // Points the browser lookup at an empty folder, so a Playwright cache on the machine running
    // the test has no influence.
    const test::ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").string());
    native.displayID = [] { return std::string("AI"); };
    EXPECT_EQ(open(request(AgentRequest::Operation::chrome, page)),
              failure("chrome", "Chrome for Testing missing from the Playwright cache."));
    EXPECT_EQ(open(request(AgentRequest::Operation::playwright)),
              failure("playwright", "Chrome for Testing missing from the Playwright cache."));
    EXPECT_FALSE(native.busy());
    EXPECT_EQ(open(request(AgentRequest::Operation::stopPlaywright)), success("stopPlaywright", "stopped"))
        << "no browser of this session runs";

    EXPECT_EQ(statusOf(native)["browserReady"], false);
    // The same object reports the browser as ready right after the file appears, so the cache is
    // looked up anew for each status.
    test::writeScript(dir / "cache/ms-playwright/chromium-1200/chrome-linux64/chrome", "exit 0\n");
    EXPECT_EQ(statusOf(native)["browserReady"], true);
}

TEST_F(NativeWindowsTest, TheLiveStatus) {
    // Access to one app alone is reported as "selected", with only that app's flag set.
    f.trust.selected({"com.apple.iphonesimulator"});
    const json status = statusOf(native);
    // The whole object is compared, so a new status key must be added here too. The Chromium
    // arguments use area's position and size, 1896 by 1056, and not the right and bottom edges
    // that adapters are given.
    const json expected = {
        {"accessibility", true},
        {"watchActive", false},
        {"windowAccess", "selected"},
        {"appAccess", {{"deviceHub", false}, {"simulator", true}, {"chromeForTesting", false}}},
        {"routed", 0},
        {"nativeBusy", false},
        {"nativeReady", true},
        {"watchKinds", {"testBrowser", "deviceHub", "simulator", "android"}},
        {"chromiumArgs", {"--window-position=1932,12", "--window-size=1896,1056"}},
        {"deviceHubReady", false},
        {"browserMode", "staged"},
        {"browserReady", false},
        {"ownPlaywright", false}};
    EXPECT_EQ(status, expected);

    f.trust.all();
    EXPECT_EQ(statusOf(native)["appAccess"],
              (json{{"deviceHub", true}, {"simulator", true}, {"chromeForTesting", true}}));
    f.trust.none();
    const json none = statusOf(native);
    EXPECT_EQ(none["accessibility"], false);
    EXPECT_EQ(none["windowAccess"], "none");
    EXPECT_EQ(none["appAccess"],
              (json{{"deviceHub", false}, {"simulator", false}, {"chromeForTesting", false}}));
}

TEST_F(NativeWindowsTest, WithoutADesktopNothingCanBePlaced) {
    // The null desktop must lead to an ordinary refusal, not a crash, even though a target is set.
    NativeWindows bare{nullptr, loop, services};
    bare.target = [] { return area; };
    EXPECT_FALSE(bare.watch);
    const json status = statusOf(bare);
    EXPECT_EQ(status["accessibility"], false);
    EXPECT_EQ(status["deviceHubReady"], false);
    std::optional<json> reply;
    collect(bare.open(request(AgentRequest::Operation::safari, page), getpid(), false), reply);
    ASSERT_TRUE(test::waitFor([&] { return reply.has_value(); }));
    // No adapter is installed either, so this reason also shows that the app is looked for before
    // the adapter.
    EXPECT_EQ(*reply, failure("safari", NativeWindows::appUnavailable));
}

} // namespace
} // namespace lumaro
