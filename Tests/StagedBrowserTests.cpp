// Staged browsers with a stand-in browser program of ours and a DevTools endpoint of the test: the start and
// its failures, leases, the monitors, termination and shutdown.
#include "Browser/StagedBrowser.h"
#include "BrowserStart.h"
#include "Fakes/FakeDesktop.h"
#include "Fakes/FakeDevTools.h"
#include "Posix/ChildProcess.h"
#include "Posix/PathWatch.h"
#include "Posix/ProcessInfo.h"
#include "Posix/WatchedFact.h"
#include "Support/LeasedReply.h"
#include "Support/PrivateGroup.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumaro {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using test::FakeDevTools;
using test::modeOf;
using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

constexpr int32_t userApp = 100;

/// Runs the event loop until `done` holds or `seconds` have passed.
bool eventually(const std::function<bool()>& done, double seconds) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // turning the loop. Processing events for up to 20 ms a round returns early when nothing is
    // pending, so the condition is polled closely.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Runs on (and not off) a process: an unreaped zombie counts as ended.
bool alive(int32_t pid) {
    const auto info = ProcessInfo::read(pid);
    return info && !info->zombie;
}

// A file that cannot be opened reads as an empty string. pidOnFile builds on that to tell that the
// browser program has not run.
std::string text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns each kind of outcome into one string. The prefixes keep an error or a success from passing
// for an expected failure message, and a failed comparison prints what came instead.
std::string failure(const StagedBrowser::Outcome& outcome) {
    if (const auto* f = std::get_if<StagedBrowser::Failure>(&outcome))
        return f->message;
    if (const auto* e = std::get_if<StagedBrowser::Error>(&outcome))
        return "error: " + e->detail;
    return "success: " + std::get<std::string>(outcome);
}

class StagedBrowserTest : public ::testing::Test {
public:
    TempDir dir;
    // The environment members come after the folder they point into, so they are restored before
    // that folder is deleted.
    ScopedEnv home{"HOME", (dir / "home").string()};
    // With this variable unset, the cache is looked up under HOME, which is where the build path
    // below lies.
    ScopedEnv xdg{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
    fs::path build = dir / "home/.cache/ms-playwright/chromium-1200/chrome-linux64";
    FakeDesktop desktop;
    FakeDevTools devtools;
    Rect target{1930, 20, 1860, 1020};
    // The target as reported while a start runs. It begins equal to the requested one, and tests
    // change or clear it midway to simulate a desk that moves.
    std::optional<Rect> current = target;
    std::optional<std::string> display = "DISPLAY-B";
    /// Where the browser's window appears once it is created; nothing: no window.
    std::function<std::optional<Rect>(const Rect& requested)> placeWindow = [](const Rect& r) { return r; };
    // The owner's process is the test itself, so its connector stays alive for the whole test.
    // Tests about a connector that exits make an owner of their own.
    BrowserOwner owner{AgentRequest::Agent::codex, Uuid::random(), ::getpid()};
    std::unique_ptr<StagedBrowser> staged;

    void SetUp() override {
        fs::create_directories(build);
        fs::create_directories(dir / "tmp");
        fs::copy_file(FAKE_BROWSER, build / "chrome");
        fs::permissions(build / "chrome", fs::perms::owner_all);
        desktop.addApp({.pid = userApp, .name = "Editor", .regular = true});
        desktop.activate(userApp);
        // The process id is read again for each request because the browser writes it after its
        // launch, and a later start in the same test has another one. Without a file the endpoint
        // reports 0.
        devtools.answer = [this](QWebSocket& socket, const json& request) {
            devtools.pid = pidOnFile().value_or(0);
            devtools.answerAsBrowser(socket, request);
        };
        // Stands for the browser opening its window: the requested frame passes through
        // placeWindow, which may shift it or give none. The window number is 7000 plus the process
        // id, so an id of 4321 gives 11321, and a test can remove the window by that number.
        devtools.onCreate = [this](const json& params) {
            const Rect requested{params["left"].get<double>(), params["top"].get<double>(),
                                 params["width"].get<double>(), params["height"].get<double>()};
            if (const auto frame = placeWindow(requested))
                desktop.add({.pid = devtools.pid, .number = 7000 + devtools.pid, .frame = *frame});
        };
        // An honoured close request ends the program through SIGTERM. Tests replace this with an
        // empty function to get a browser that ignores the request.
        devtools.onClose = [this] { ::kill(devtools.pid, SIGTERM); };
        behave({portLine()});
        // The fake desktop fills both constructor arguments. The second is the source of window
        // lists, which the SlowWindows test replaces.
        staged = std::make_unique<StagedBrowser>(desktop, desktop);
    }

    // The staged browser goes first, while the folders and fakes it uses still exist. Then
    // processes still named in the files are killed, since a browser started without an owner is
    // meant to outlive it.
    void TearDown() override {
        staged.reset();
        for (const auto& file : {build / "pid", build / "grandchild"})
            if (fs::exists(file))
                ::kill(std::stoi(text(file)), SIGKILL);
    }

    // The behaviour file holds one instruction a line, so newlines in the port file are written as
    // a backslash and an n. A port file with 4000 and /x on two lines becomes the single line port
    // 4000\n/x.
    std::string portLine() const {
        std::string line = "port ";
        for (const char c : devtools.portFile())
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        return line;
    }

    // Opening the file empties it, so each call replaces the earlier instructions as a whole. An
    // empty list gives a browser that writes no port file. Call it before start.
    void behave(const std::vector<std::string>& lines) {
        std::ofstream out(build / "behaviour");
        for (const auto& line : lines)
            out << line << '\n';
    }

    // Nothing is returned while the file is missing or still empty. Callers that dereference the
    // result directly rely on a start that got as far as running the program.
    std::optional<int32_t> pidOnFile() const {
        const auto value = text(build / "pid");
        if (value.empty())
            return std::nullopt;
        return std::stoi(value);
    }

    // Finds the profile folders by their prefix, so singleton folders in the same temporary folder
    // do not count. The temporary folder must exist, because the iterator throws otherwise.
    std::vector<fs::path> profiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().starts_with("Lumaro-"))
                found.push_back(entry.path());
        return found;
    }

    // waitFor turns an event loop until the coroutine ends, so the fake endpoint and timers on
    // this thread keep working meanwhile. The two callbacks read the fields at the time of the
    // call, so a change made during the start is seen by it.
    StagedBrowser::Outcome start(std::optional<BrowserOwner> who) {
        return QCoro::waitFor(staged->start(
            *NativeFrame::make(target), "http://127.0.0.1:9/page", who, [this] { return current; },
            [this] { return display; }));
    }
};

TEST_F(StagedBrowserTest, APlaywrightStartLeasesTheBrowserAndWritesTheConnectionFile) {
    const auto outcome = start(owner);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
    const json reply = json::parse(std::get<std::string>(outcome));
    const auto pid = pidOnFile();
    ASSERT_TRUE(pid);
    ASSERT_EQ(profiles().size(), 1u);
    const fs::path profile = profiles().front();
    const fs::path file = profile / "connection.json";
    EXPECT_TRUE(test::leasedReply(reply, profile));
    // The comparison is of exact text. It can be, because this JSON type keeps object keys sorted,
    // so dump gives one fixed order whatever the order in the initializer.
    EXPECT_EQ(text(file),
              json({{"endpointURL", devtools.endpoint()}, {"targetId", "TARGET-1"}, {"pid", *pid}}).dump());
    EXPECT_TRUE(staged->active(owner));

    // The launch: BrowserStart's arguments, the sandbox off only for root.
    BrowserStart launch{*NativeFrame::make(target), profile, "http://127.0.0.1:9/page"};
    // The arguments are rebuilt from the same target, profile and address and compared with what
    // the program recorded, one a line, so order and completeness both count.
    auto expected = launch.arguments();
    if (::geteuid() == 0)
        expected.emplace_back("--no-sandbox");
    std::string lines;
    for (const auto& a : expected)
        lines += a + "\n";
    EXPECT_EQ(text(build / "args"), lines);

    // One owner holds one browser at a time. The second start is refused with a message and the
    // first lease stays, as the stop below shows.
    const auto again = start(owner);
    EXPECT_EQ(failure(again), "Use your existing Playwright window or stop it first.");

    // "Browser.close" is honoured: the lease, the folder and the process go.
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
    EXPECT_FALSE(alive(*pid));
    EXPECT_FALSE(staged->active(owner));
    // The folder may go a little after stop has returned, so it is polled, while the process and
    // the lease must be gone at once.
    EXPECT_TRUE(eventually([&] { return !fs::exists(profile); }, 3));
    // Stopping again with no lease left also reports true, so a caller may repeat a stop.
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
}

// Without an owner there is nobody to lease to: the browser starts and is verified, but the reply
// names no connection file and none is written.
TEST_F(StagedBrowserTest, AChromeStartKeepsNoLeaseAndWritesNoFile) {
    const auto outcome = start(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
    const json reply = json::parse(std::get<std::string>(outcome));
    EXPECT_EQ(reply["native"], "chrome");
    EXPECT_FALSE(reply.contains("connectionFile"));
    ASSERT_EQ(profiles().size(), 1u);
    EXPECT_FALSE(fs::exists(profiles().front() / "connection.json"));
    EXPECT_FALSE(staged->active(owner));
    // Nothing of this owner to stop: true at once, and the browser keeps running.
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
    EXPECT_TRUE(alive(*pidOnFile()));
}

// One reason for refusing a start. The loop puts back the display, the foreground application and
// the executable itself, so restore is needed just by cases that alter the cache folder.
struct RefusalCase {
    const char* name;
    std::function<void(StagedBrowserTest&)> arrange;
    const char* message;
    /// Undoes what `arrange` did to the cache.
    std::function<void(StagedBrowserTest&)> restore = {};
};

TEST_F(StagedBrowserTest, StartsThatCannotBeginLaunchNothing) {
    const std::vector<RefusalCase> cases = {
        {"no AI display", [](StagedBrowserTest& t) { t.display.reset(); }, "No display selected."},
        {"empty display identifier", [](StagedBrowserTest& t) { t.display = ""; },
         "Display changed or browser no longer fits."},
        {"no browser in the cache", [](StagedBrowserTest& t) { fs::remove(t.build / "chrome"); },
         "Chrome for Testing missing from the Playwright cache."},
        {"no foreground application", [](StagedBrowserTest& t) { t.desktop.activate(std::nullopt); },
         "No foreground application."},
        {"the cache folder a link",
         [](StagedBrowserTest& t) {
             // The link leads to the same valid build, so the link on the way is the one thing
             // that can cause the refusal.
             fs::rename(t.dir / "home/.cache/ms-playwright", t.dir / "home/.cache/elsewhere");
             fs::create_directory_symlink(t.dir / "home/.cache/elsewhere",
                                          t.dir / "home/.cache/ms-playwright");
         },
         "Chrome for Testing missing from the Playwright cache.",
         [](StagedBrowserTest& t) {
             fs::remove(t.dir / "home/.cache/ms-playwright");
             fs::rename(t.dir / "home/.cache/elsewhere", t.dir / "home/.cache/ms-playwright");
         }},
        {"the cache folder writable by everyone",
         [](StagedBrowserTest& t) { ::chmod((t.dir / "home/.cache/ms-playwright").c_str(), 0777); },
         "Chrome for Testing missing from the Playwright cache.",
         [](StagedBrowserTest& t) { ::chmod((t.dir / "home/.cache/ms-playwright").c_str(), 0755); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = display;
        c.arrange(*this);
        EXPECT_EQ(failure(start(owner)), c.message);
        EXPECT_TRUE(profiles().empty());
        // The program writes its process id when it runs, so a missing file shows that nothing was
        // launched, beyond the right message having come back.
        EXPECT_FALSE(pidOnFile());
        display = saved;
        desktop.activate(userApp);
        if (c.restore)
            c.restore(*this);
        // The case that removes the executable has no restore of its own. Without this copy the
        // cases after it would fail for a missing browser instead of their own reason.
        if (!fs::exists(build / "chrome")) {
            fs::copy_file(FAKE_BROWSER, build / "chrome");
            fs::permissions(build / "chrome", fs::perms::owner_all);
        }
    }
}

TEST_F(StagedBrowserTest, ANewerBuildOfAnotherUserIsNeverRun) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a build to another user needs root";
    // The planted build has the higher number, 9999 against 1200, so choosing by number alone
    // would run it. Its script would leave the file ran behind as proof.
    const auto planted = dir / "home/.cache/ms-playwright/chromium-9999/chrome-linux64";
    test::writeScript(planted / "chrome", "touch '" + (dir / "ran").string() + "'\n");
    // The entry, its build folder and the executable are all handed over. lchown acts on the named
    // item itself and does not follow a link.
    for (const auto& step : {planted.parent_path(), planted, planted / "chrome"})
        ASSERT_EQ(::lchown(step.c_str(), 65534, 65534), 0);
    const auto outcome = start(owner);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
    EXPECT_FALSE(fs::exists(dir / "ran"));
    const auto running = ProcessInfo::read(*pidOnFile());
    ASSERT_TRUE(running);
    // The path comes from the running process, so it shows which build was really executed and not
    // just which one was reported.
    EXPECT_EQ(running->executable, (build / "chrome").string()) << "the newest build that is ours";
    EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
}

// A way in which TMPDIR becomes unfit for profiles. Cases that give a folder to another account
// are skipped without root, since changing the owner needs it.
struct TemporaryCase {
    const char* name;
    std::function<void(StagedBrowserTest&)> arrange;
    bool needsRoot = false;
};

TEST_F(StagedBrowserTest, ProfilesGoToTmpWhereTmpdirCouldBeTakenOver) {
    const std::vector<TemporaryCase> cases = {
        {"TMPDIR missing", [](StagedBrowserTest& t) { fs::remove(t.dir / "tmp"); }},
        {"TMPDIR a link to a folder of ours",
         [](StagedBrowserTest& t) {
             // The folder behind the link is ours and usable. It is the link that makes TMPDIR
             // unfit, because whoever may replace the link could redirect the profile.
             fs::rename(t.dir / "tmp", t.dir / "real-tmp");
             fs::create_directory_symlink(t.dir / "real-tmp", t.dir / "tmp");
         }},
        {"TMPDIR another user's and writable by all",
         [](StagedBrowserTest& t) {
             ASSERT_EQ(::chown((t.dir / "tmp").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod((t.dir / "tmp").c_str(), 0777), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        c.arrange(*this);
        const auto outcome = start(owner);
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
        // The profile is found through the reply because it lies outside the test's temporary
        // folder. profiles() would look in the wrong place, and would throw where that folder is
        // missing.
        const fs::path profile =
            fs::path(json::parse(std::get<std::string>(outcome))["connectionFile"].get<std::string>())
                .parent_path();
        EXPECT_EQ(profile.parent_path(), fs::path("/tmp"));
        // The shared /tmp can be entered by other accounts, so the profile itself must be closed
        // to them.
        EXPECT_EQ(modeOf(profile), 0700u);
        EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
        EXPECT_TRUE(eventually([&] { return !fs::exists(profile); }, 3));
        // Removing the path works for all three cases: a missing path is no error, a link goes
        // without its target, and a plain folder is empty because the profile went to /tmp. The
        // link's target is then removed separately before a fresh folder is made.
        fs::remove(dir / "tmp");
        fs::remove_all(dir / "real-tmp");
        fs::create_directories(dir / "tmp");
    }
}

// A change to the desk that must end a running start, with the message expected for it.
struct DuringStartCase {
    const char* name;
    /// Runs while the browser answers its verification, before the window exists.
    std::function<void(StagedBrowserTest&)> change;
    const char* message;
};

TEST_F(StagedBrowserTest, AStartEndsItsBrowserWhenTheDeskChangesUnderIt) {
    ChildProcess* connector = nullptr;
    int error = 0;
    auto peer = ChildProcess::launch("/bin/sleep", {"60"}, error);
    ASSERT_TRUE(peer);
    connector = peer.get();
    // All cases share one connector process, so the case that kills it has to stay last. Placed
    // earlier, it would leave the later owners with a dead connector and their starts would end
    // for that reason.
    const std::vector<DuringStartCase> cases = {
        {"another app activated", [](StagedBrowserTest& t) { t.desktop.activate(555); },
         "Focus changed. Stopping test browser."},
        {"the browser activated itself",
         [](StagedBrowserTest& t) {
             // The user's application is in front again at once, so comparing the foreground
             // before and after would find no difference. The start has to notice the activation
             // itself.
             t.desktop.activate(t.devtools.pid);
             t.desktop.activate(userApp);
         },
         "Focus changed. Stopping test browser."},
        {"another display chosen", [](StagedBrowserTest& t) { t.display = "DISPLAY-C"; },
         "Display changed or browser no longer fits."},
        {"target shrunk by 13", [](StagedBrowserTest& t) { t.current = t.target.inset(13); },
         "Display changed or browser no longer fits."},
        {"no target any more", [](StagedBrowserTest& t) { t.current.reset(); },
         "Display changed or browser no longer fits."},
        {"connector gone",
         [connector](StagedBrowserTest&) {
             // Reaped at once, as the connector's own parent would: a zombie still answers signal 0.
             connector->kill();
             eventually([connector] { return connector->terminated(); }, 2);
         },
         "Session ended."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrowserOwner who{AgentRequest::Agent::claude, Uuid::random(), connector->pid()};
        // The endpoint answers several requests in one start. The flag applies the change once,
        // before the first answer, when the browser already runs but has no window yet.
        bool changed = false;
        devtools.answer = [&](QWebSocket& socket, const json& request) {
            devtools.pid = pidOnFile().value_or(0);
            if (!changed) {
                changed = true;
                c.change(*this);
            }
            devtools.answerAsBrowser(socket, request);
        };
        EXPECT_EQ(failure(start(who)), c.message);
        const auto pid = pidOnFile();
        ASSERT_TRUE(pid);
        // The start returns its message before the browser has necessarily ended, so the end of
        // the process and the removal of its folder are waited for.
        EXPECT_TRUE(eventually([&] { return !alive(*pid); }, 5));
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
        EXPECT_FALSE(staged->active(who));
        // The next case starts a new browser. With the old file left in place, the endpoint could
        // report the previous process id.
        fs::remove(build / "pid");
        display = "DISPLAY-B";
        current = target;
        desktop.activate(userApp);
    }
    connector->terminated();
}

TEST_F(StagedBrowserTest, ATargetThatMovesByTwelvePointsStillFits) {
    // The former handler is kept in the capture and called after the change, so the window still
    // appears where it was requested. An inset of 12 is accepted here, while the 13 in the test
    // above is refused, which fixes the limit from both sides.
    devtools.onCreate = [this, inner = devtools.onCreate](const json& params) {
        current = target.inset(12);
        inner(params);
    };
    const auto outcome = start(owner);
    EXPECT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
}

// A position for the new window relative to the requested frame, and whether the start should
// accept it.
struct PlacementCase {
    const char* name;
    std::function<std::optional<Rect>(const Rect&)> place;
    bool verified;
};

TEST_F(StagedBrowserTest, TheWindowMustStayInPlaceFiveChecksInARow) {
    const std::vector<PlacementCase> cases = {
        {"one point outside",
         [](const Rect& r) {
             // For a request with x 1930 and width 1860, the window has x 1929 and width 1862. Its
             // right edge is 3791 instead of 3790, so every edge is one point out, which is still
             // accepted.
             return Rect{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
         },
         true},
        {"two points outside",
         [](const Rect& r) {
             // Just the x position is off, 1928 for a request of 1930, and that alone is enough to
             // refuse the window.
             return Rect{r.x - 2, r.y, r.width, r.height};
         },
         false},
        {"no window", [](const Rect&) { return std::nullopt; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeWindow = c.place;
        // The start has no owner, so an accepted browser keeps running and is killed by hand
        // below. Its folder must then disappear in the accepted and the refused cases alike.
        const auto outcome = start(std::nullopt);
        if (c.verified) {
            EXPECT_TRUE(std::holds_alternative<std::string>(outcome)) << failure(outcome);
        } else {
            EXPECT_EQ(failure(outcome), "Browser position could not be verified. No fallback.");
        }
        const auto pid = pidOnFile();
        ASSERT_TRUE(pid);
        ::kill(*pid, SIGKILL);
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
        fs::remove(build / "pid");
    }
}

TEST_F(StagedBrowserTest, ABrowserThatEndsAtOnceFailsTheStart) {
    // The program ends before it offers a connection. The start must report that end rather than
    // use up its attempts to connect.
    behave({"exit-early"});
    EXPECT_EQ(failure(start(owner)), "Browser exited early.");
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
}

TEST_F(StagedBrowserTest, ABrowserWithoutAnEndpointFailsAfterItsAttempts) {
    // The browser runs but writes no port file, so the start fails after its last attempt. The
    // process is still alive then and has to be ended, for which up to 6 seconds are allowed.
    behave({});
    EXPECT_EQ(failure(start(owner)), "No private browser connection.");
    const auto pid = pidOnFile();
    ASSERT_TRUE(pid);
    EXPECT_TRUE(eventually([&] { return !alive(*pid); }, 6));
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
}

TEST_F(StagedBrowserTest, AForeignEndpointIsAnErrorWithoutMessage) {
    devtools.answer = [this](QWebSocket& socket, const json& request) {
        // The endpoint claims a process id other than that of the launched browser. The outcome is
        // an Error and not a Failure, so there is no message meant for the user.
        devtools.pid = 1;
        devtools.answerAsBrowser(socket, request);
    };
    EXPECT_TRUE(std::holds_alternative<StagedBrowser::Error>(start(owner)));
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 8));
}

TEST_F(StagedBrowserTest, StopDuringTheStartEndsTheStartToo) {
    behave({});
    bool stopped = false;
    // The timer fires inside the event loop that start turns while it waits for a port file that
    // does not come. So stop really overlaps the start.
    QTimer::singleShot(300ms, [&] {
        // The coroutine takes its values as parameters, not captures. The lambda object is a
        // temporary that is gone after this statement, and captures would go with it at the first
        // suspension, while parameters live in the coroutine's own frame.
        [](StagedBrowser& s, BrowserOwner o, bool& done) -> QCoro::Task<> {
            done = co_await s.stop(o);
        }(*staged, owner, stopped);
    });
    // The start sees its process end under it and reports that. It does not report a success, nor
    // go on trying to connect.
    EXPECT_EQ(failure(start(owner)), "Browser exited early.");
    EXPECT_TRUE(eventually([&] { return stopped; }, 5));
    EXPECT_FALSE(alive(*pidOnFile()));
}

// A browser that cannot be ended politely, through extra behaviour lines or through a signal sent
// to it. A signal of 0 means that none is sent.
struct StubbornCase {
    const char* name;
    std::vector<std::string> extra;
    /// Sent to the browser once it is leased.
    int signal;
};

TEST_F(StagedBrowserTest, ABrowserIgnoringEveryRequestIsKilledAndItsLeaseFreed) {
    const std::vector<StubbornCase> cases = {
        {"ignores SIGTERM", {"ignore-term"}, 0},
        {"stopped", {}, SIGSTOP},
    };
    // The close request now has no effect on the process, so stop has to go on to its next steps.
    devtools.onClose = [] {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the port, the browser starts a child of its own and makes a singleton folder.
        // Both must be gone after the kill, although the browser had no chance to clean up.
        std::vector<std::string> lines{portLine(), "grandchild", "singleton org.chromium.Chromium.Stub01"};
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        behave(lines);
        ASSERT_TRUE(std::holds_alternative<std::string>(start(owner)));
        const auto pid = *pidOnFile();
        // The child's id is written some time after the start has succeeded, so the file is waited
        // for before it is read.
        ASSERT_TRUE(eventually([&] { return fs::exists(build / "grandchild"); }, 2));
        const int32_t grandchild = std::stoi(text(build / "grandchild"));
        if (c.signal != 0)
            ::kill(pid, c.signal);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_TRUE(QCoro::waitFor(staged->stop(owner)));
        // 0.75 s before the terminate request and 2.5 s after it, then the kill.
        EXPECT_GE(std::chrono::steady_clock::now() - begin, 3s);
        // The two waits add up to 3.25 seconds. The lower bound of 3 shows that the browser was
        // given its time, the upper bound of 6 that the kill followed without a further long wait.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 6s);
        EXPECT_FALSE(alive(pid));
        EXPECT_TRUE(eventually([&] { return !alive(grandchild); }, 1));
        EXPECT_FALSE(staged->active(owner));
        // The monitor frees the folder as for any other end, Chromium's singleton folder with it.
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 2));
        EXPECT_FALSE(fs::exists(dir / "tmp/org.chromium.Chromium.Stub01"));
        fs::remove(build / "pid");
        fs::remove(build / "grandchild");
    }
}

TEST_F(StagedBrowserTest, TheBrowserOfAFailedStartIsKilledWhenItIgnoresTheRequests) {
    behave({portLine(), "ignore-term"});
    devtools.onClose = [] {};
    bool changed = false;
    // The focus changes before the first answer, so the start fails while a browser that ignores
    // both close and SIGTERM is running. There is no lease and no call to stop here; the clean-up
    // has to reach the kill by itself.
    devtools.answer = [&](QWebSocket& socket, const json& request) {
        devtools.pid = pidOnFile().value_or(0);
        if (!changed) {
            changed = true;
            desktop.activate(555);
        }
        devtools.answerAsBrowser(socket, request);
    };
    EXPECT_EQ(failure(start(owner)), "Focus changed. Stopping test browser.");
    const auto pid = *pidOnFile();
    EXPECT_TRUE(eventually([&] { return !alive(pid); }, 6));
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 2));
}

TEST_F(StagedBrowserTest, TheBrowserOfAConnectorThatExitedIsEnded) {
    int error = 0;
    auto connector = ChildProcess::launch("/bin/sleep", {"60"}, error);
    ASSERT_TRUE(connector);
    const BrowserOwner who{AgentRequest::Agent::codex, Uuid::random(), connector->pid()};
    ASSERT_TRUE(std::holds_alternative<std::string>(start(who)));
    const auto pid = *pidOnFile();
    connector->kill();
    // Polling terminated lets the connector be reaped. As a zombie it would still hold its process
    // id and could look alive to whoever checks it.
    EXPECT_TRUE(eventually([&] { return connector->terminated(); }, 2));
    EXPECT_TRUE(eventually([&] { return !alive(pid); }, 3));
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
    // The lease ends with the browser although nobody called stop.
    EXPECT_FALSE(staged->active(who));
}

TEST_F(StagedBrowserTest, ClosingTheLastWindowEndsTheBrowserAndFreesTheLease) {
    behave({portLine(), "grandchild"});
    ASSERT_TRUE(std::holds_alternative<std::string>(start(owner)));
    const auto pid = *pidOnFile();
    ASSERT_TRUE(eventually([&] { return fs::exists(build / "grandchild"); }, 2));
    const int32_t grandchild = std::stoi(text(build / "grandchild"));
    // The number is the one the create handler gave the window. The process still runs at this
    // point, so the monitor has to conclude from the missing window that the browser should end.
    desktop.remove(7000 + pid);
    EXPECT_TRUE(eventually([&] { return !alive(pid); }, 4));
    // What the browser left in its process group goes with it.
    EXPECT_TRUE(eventually([&] { return !alive(grandchild); }, 2));
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
    EXPECT_FALSE(staged->active(owner));
    // The owner may start again.
    fs::remove(build / "pid");
    // The behaviour is written anew without the grandchild line, so the second browser starts no
    // child.
    behave({portLine()});
    EXPECT_TRUE(std::holds_alternative<std::string>(start(owner)));
}

// The state a leased browser is in when the application quits. All three must be dealt with inside
// the same time limit.
struct ShutdownCase {
    const char* name;
    std::vector<std::string> extra;
    /// Sent to the leased browser before the quit.
    int signal;
};

TEST_F(StagedBrowserTest, QuittingEndsLeasedBrowsersAndRemovesTheirFoldersAndLeavesUnownedOnesRunning) {
    const std::vector<ShutdownCase> cases = {
        {"honours SIGTERM", {}, 0},
        {"ignores SIGTERM", {"ignore-term"}, 0},
        {"stopped", {}, SIGSTOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        behave({portLine(), "singleton org.chromium.Chromium.Free01"});
        ASSERT_TRUE(std::holds_alternative<std::string>(start(std::nullopt)));
        // The id is kept before the file is removed, because the second browser writes its own to
        // the same path. The profile is likewise taken while it is the only one, so front is
        // certain to be the unowned browser's.
        const auto unowned = *pidOnFile();
        const auto unownedProfile = profiles().front();
        fs::remove(build / "pid");
        std::vector<std::string> lines{portLine(), "singleton org.chromium.Chromium.Leas01"};
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        behave(lines);
        ASSERT_TRUE(std::holds_alternative<std::string>(start(owner)));
        const auto leased = *pidOnFile();
        if (c.signal != 0)
            ::kill(leased, c.signal);
        const auto begin = std::chrono::steady_clock::now();
        staged->shutdown();
        // Shutdown may not take as long as stop does, which waits more than 3 seconds for a
        // stubborn browser.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
        // Done when it returns: the app's event loop does not turn again.
        EXPECT_FALSE(alive(leased));
        // These checks do not poll, on purpose. Work left to a later turn of the event loop would
        // not be done when the application quits.
        EXPECT_EQ(profiles(), std::vector<fs::path>{unownedProfile});
        EXPECT_FALSE(fs::exists(dir / "tmp/org.chromium.Chromium.Leas01"));
        EXPECT_TRUE(alive(unowned));
        EXPECT_TRUE(fs::exists(dir / "tmp/org.chromium.Chromium.Free01/SingletonSocket"));
        EXPECT_FALSE(staged->active(owner));
        ::kill(unowned, SIGKILL);
        // The unowned browser is ended by hand and its folder waited for, so the next case again
        // begins with an empty list of profiles.
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
        fs::remove(build / "pid");
    }
}

// A folder the browser names as its singleton folder, what lies at that path beforehand, and
// whether it should be gone once the browser has ended.
struct SingletonCase {
    const char* name;
    /// Prepares the folder `name` in the temporary folder before the browser starts.
    std::function<void(StagedBrowserTest&, const fs::path& folder)> arrange;
    const char* folder;
    bool removed;
};

TEST_F(StagedBrowserTest, OnlyTheSingletonFolderOfAnEndedBrowserThatIsOursAloneIsRemoved) {
    const std::vector<SingletonCase> cases = {
        {"the browser's own", [](StagedBrowserTest&, const fs::path&) {}, "org.chromium.Chromium.Own001",
         true},
        {"a link to a folder elsewhere",
         [](StagedBrowserTest& t, const fs::path& folder) {
             // The folder behind the link holds a file. Following the link while removing would
             // delete it, so its content is checked at the end.
             fs::create_directories(t.dir / "elsewhere");
             std::ofstream(t.dir / "elsewhere/SingletonSocket") << "kept";
             fs::create_directory_symlink(t.dir / "elsewhere", folder);
         },
         "org.chromium.Chromium.Link01", false},
        {"a folder others may enter",
         [](StagedBrowserTest&, const fs::path& folder) {
             // The mode 0755 lets other accounts in, unlike the 0700 used in the root case below.
             // The name fits, so the mode is what has to save the folder from removal.
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0755);
         },
         "org.chromium.Chromium.Open01", false},
        {"a folder of another name", [](StagedBrowserTest&, const fs::path&) {}, "other.Singleton01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / "tmp" / c.folder;
        c.arrange(*this, folder);
        behave({portLine(), std::string("singleton ") + c.folder});
        ASSERT_TRUE(std::holds_alternative<std::string>(start(std::nullopt)));
        const auto pid = *pidOnFile();
        ::kill(pid, SIGKILL);
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
        // symlink_status looks at the path itself. A plain exists would follow the link and report
        // on its target, so a removed target would look like a removed link.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder)), !c.removed);
        // One side is made a std::string so that the texts are compared. Two plain character
        // pointers would compare addresses.
        if (c.name == std::string("a link to a folder elsewhere")) {
            EXPECT_EQ(text(dir / "elsewhere/SingletonSocket"), "kept");
        }
        fs::remove(build / "pid");
    }
    // Changing the owner needs root. The name and the mode are right in this case, so the foreign
    // owner is the sole reason for keeping the folder.
    if (::geteuid() == 0) {
        // Another user's folder of that name, as root can see one.
        const fs::path folder = dir / "tmp/org.chromium.Chromium.User01";
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        behave({portLine(), "singleton org.chromium.Chromium.User01"});
        ASSERT_TRUE(std::holds_alternative<std::string>(start(std::nullopt)));
        ::kill(*pidOnFile(), SIGKILL);
        EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
        EXPECT_TRUE(fs::exists(folder));
    }
}

TEST_F(StagedBrowserTest, ABrowserForASessionEndsWithTheAppAndAChromeBrowserDoesNot) {
    // The kernel's parent-death signal, as the browser sees it; the app's death itself is in
    // ChildProcessTests and the end-to-end run.
    ASSERT_TRUE(std::holds_alternative<std::string>(start(owner)));
    // The program writes down the signal it would get when its parent dies. An owned browser has
    // SIGKILL there, which it cannot ignore, and one without an owner has 0, meaning none.
    EXPECT_EQ(text(build / "deathsignal"), std::to_string(SIGKILL));
    ::kill(*pidOnFile(), SIGKILL);
    EXPECT_TRUE(eventually([&] { return profiles().empty(); }, 3));
    fs::remove(build / "pid");
    ASSERT_TRUE(std::holds_alternative<std::string>(start(std::nullopt)));
    EXPECT_EQ(text(build / "deathsignal"), "0");
}

/// Where the window server's list takes a while; counts the lists being read at this moment.
class SlowWindows : public WindowServer {
public:
    // Keeps just a reference, so the wrapped window server must outlive this object.
    explicit SlowWindows(const WindowServer& inner) : inner_(inner) {}
    std::optional<std::vector<WindowInfo>> windows() const override {
        ++reading;
        // The pause holds the count up long enough for a test to act in the middle of a read. The
        // count goes up before the pause and down after the list is made, so it covers the whole
        // read.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto list = inner_.windows();
        --reading;
        return list;
    }
    std::optional<WindowInfo> window(int64_t number) const override { return inner_.window(number); }
    // Mutable because windows is a const method, atomic because the reader and the test may be on
    // different threads.
    mutable std::atomic<int> reading{0};

private:
    const WindowServer& inner_;
};

TEST_F(StagedBrowserTest, NoWindowListIsStillBeingReadOnceTheStagedBrowserIsGone) {
    SlowWindows slow(desktop);
    // Replaces the fixture's staged browser before anything was started with it. The test destroys
    // the new one itself, while the local window server is still there.
    staged = std::make_unique<StagedBrowser>(desktop, slow);
    ASSERT_TRUE(std::holds_alternative<std::string>(start(std::nullopt)));
    // The monitor of the placed browser lists the windows once a second.
    ASSERT_TRUE(eventually([&] { return slow.reading > 0; }, 3));
    staged.reset();
    // The reset happens within a read of at least 300 ms. If the destructor did not wait for it,
    // the count would still be above 0 here.
    EXPECT_EQ(slow.reading, 0) << "a list read on after its reader was destroyed";
    // The condition cannot hold, so this simply turns the event loop for 0.2 seconds and lets late
    // deliveries meet the destroyed object, if there are any.
    eventually([] { return false; }, 0.2);
    ::kill(*pidOnFile(), SIGKILL);
}

TEST_F(StagedBrowserTest, APortFileThatIsNotARegularFileNeverStopsTheMainThread) {
    // Opening a named pipe for reading blocks until someone opens it for writing. A plain read of
    // the port file on the main thread would therefore stop the event loop.
    behave({"fifo"});
    // The main thread beats; a watchdog that misses the beat releases the reader stuck on the pipe and takes
    // the pipe away, so a blocking read fails this test instead of hanging it.
    std::atomic<std::chrono::steady_clock::rep> beat =
        std::chrono::steady_clock::now().time_since_epoch().count();
    std::atomic<bool> done = false;
    std::atomic<bool> stuck = false;
    QTimer heart;
    heart.setInterval(10ms);
    QObject::connect(&heart, &QTimer::timeout,
                     [&] { beat = std::chrono::steady_clock::now().time_since_epoch().count(); });
    // The timer fires when the event loop turns, so the beat goes stale as soon as the main thread
    // is blocked.
    heart.start();
    const fs::path tmp = dir / "tmp";
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(50ms);
            const auto since = std::chrono::steady_clock::now().time_since_epoch().count() - beat.load();
            // A gap under 1500 ms is accepted, which is 150 missed beats of 10 ms. That leaves
            // room for a busy machine without hiding a blocked thread.
            if (std::chrono::steady_clock::duration(since) < 1500ms)
                continue;
            stuck = true;
            std::error_code error;
            // Profile folders can vanish during the walk. The error code variants end the loop in
            // that case, where an exception leaving this thread would end the whole test program.
            for (fs::directory_iterator it(tmp, error), end; !error && it != end; it.increment(error)) {
                const fs::path port = it->path() / "DevToolsActivePort";
                // Opening for writing without blocking succeeds when a reader waits on the pipe,
                // and that open releases the reader. With no reader it fails at once, so the
                // watchdog itself cannot hang.
                const int fd = ::open(port.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                ::unlink(port.c_str());
            }
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    const auto outcome = start(owner);
    const auto took = std::chrono::steady_clock::now() - begin;
    const auto pid = pidOnFile();
    // Its end: the port file is tried again while the browser runs, then SIGTERM.
    const bool ended = pid && eventually([&] { return !alive(*pid); }, 6);
    const bool removed = eventually([&] { return profiles().empty(); }, 3);
    // The thread is stopped and joined before the checks. It refers to locals of this test, and
    // destroying a std::thread that was not joined would terminate the program.
    done = true;
    watchdog.join();
    EXPECT_EQ(failure(outcome), "No private browser connection.");
    // 100 attempts 80 ms apart.
    EXPECT_LT(took, 11s);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(stuck) << "the main thread waited on the named pipe";
}

TEST(StagedBrowserBundle, TheNewestPlainChromeBuildOfTheCacheIsChosen) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    // The cache variable points beside HOME/.cache, so this test also shows that it decides where
    // the cache is looked for.
    ScopedEnv xdg("XDG_CACHE_HOME", (dir / "cache").string());
    const fs::path cache = dir / "cache/ms-playwright";
    const auto install = [&](const std::string& entry) {
        fs::create_directories(cache / entry / "chrome-linux64");
        std::ofstream(cache / entry / "chrome-linux64/chrome") << "#!/bin/sh\n";
        fs::permissions(cache / entry / "chrome-linux64/chrome", fs::perms::owner_all);
        return cache / entry / "chrome-linux64";
    };
    // The status reads it through a watch, which must see every one of these changes. Only the places from
    // the temporary folder down: /tmp above changes whenever other programs work, which would hide a gap.
    const auto files = std::make_shared<FactWatch>();
    // The fact pairs a value with the places whose change should renew it. The interval of 24
    // hours is far longer than the test, so an answer that follows a change has to come from the
    // watched places and not from age.
    WatchedFact fact(
        files, [] { return StagedBrowser::bundle().has_value(); },
        [&] {
            auto places = StagedBrowser::bundlePlaces();
            const std::string top = dir.path().string();
            std::erase_if(places, [&](const std::string& place) {
                // The slash matters: with a top of /tmp/a, the place /tmp/a/cache stays, while
                // /tmp/ab is dropped even though it begins with the same letters.
                return place != top && !place.starts_with(top + "/");
            });
            return places;
        },
        std::chrono::hours(24));
    // The refresh comes first so that the changes made since the last step are looked at before
    // the value is asked for.
    const auto watched = [&] {
        files->refresh();
        return fact.value();
    };
    EXPECT_FALSE(StagedBrowser::bundle());
    EXPECT_FALSE(watched());

    const auto old = install("chromium-999");
    // Both decoys have higher numbers than the real build, but one holds a build for another
    // platform and the other is another browser. Neither may win.
    fs::create_directories(cache / "chromium-2000/chrome-mac-arm64");
    fs::create_directories(cache / "firefox-3000/chrome-linux64");
    EXPECT_EQ(StagedBrowser::bundle(), old);
    EXPECT_TRUE(watched());

    // The numbers are compared as numbers. As text, 999 would come after 1200 and the older build
    // would be chosen.
    const auto newest = install("chromium-1200");
    EXPECT_EQ(StagedBrowser::bundle(), newest);
    EXPECT_TRUE(watched());
    auto places = PathWatch::along(cache.string());
    // The entries are in text order, 1200 before 2000 before 999, to match the sort below. The
    // 2000 entry has no usable build yet but is watched, since one could appear in it.
    for (const char* entry : {"chromium-1200", "chromium-2000", "chromium-999"})
        for (const std::string inner : {"", "/chrome-linux64"})
            places.push_back((cache / entry).string() + inner);
    auto listed = StagedBrowser::bundlePlaces();
    // The order in which a directory lists its entries is not fixed, so the tail is sorted. The
    // leading folders keep their order, which is part of what is compared.
    std::sort(listed.begin() + static_cast<std::ptrdiff_t>(PathWatch::along(cache.string()).size()),
              listed.end());
    EXPECT_EQ(listed, places) << "the cache, the folders above it and each browser's two folders";

    // A link anywhere on the way is skipped.
    fs::create_directory_symlink(newest.parent_path(), cache / "chromium-5000");
    // Together with the entry above, these put a link at each level: the entry, the build folder
    // and the executable. All lead to a valid build and have higher numbers, so following any of
    // them would change the result.
    fs::create_directories(cache / "chromium-4000");
    fs::create_directory_symlink(newest, cache / "chromium-4000/chrome-linux64");
    fs::create_directories(cache / "chromium-3000/chrome-linux64");
    fs::create_symlink(newest / "chrome", cache / "chromium-3000/chrome-linux64/chrome");
    EXPECT_EQ(StagedBrowser::bundle(), newest);
    EXPECT_TRUE(watched());

    // Not executable, or not a file.
    fs::permissions(newest / "chrome", fs::perms::owner_read);
    // The newest build has lost its execute permission, so the choice falls back to the next lower
    // one instead of giving up.
    EXPECT_EQ(StagedBrowser::bundle(), old);
    EXPECT_TRUE(watched());
    fs::remove(old / "chrome");
    // A folder also has execute bits, so checking the mode alone would accept it. The newest build
    // is still not executable, which leaves none.
    fs::create_directory(old / "chrome");
    EXPECT_FALSE(StagedBrowser::bundle());
    EXPECT_FALSE(watched());

    // Executable again; then the cache folder moved away and back.
    fs::permissions(newest / "chrome", fs::perms::owner_all);
    EXPECT_TRUE(watched());
    // The builds stay intact under another name, so the watch has to notice the move of the cache
    // folder itself.
    fs::rename(cache, dir / "cache/elsewhere");
    EXPECT_FALSE(StagedBrowser::bundle());
    EXPECT_FALSE(watched());
    fs::rename(dir / "cache/elsewhere", cache);
    EXPECT_EQ(StagedBrowser::bundle(), newest);
    EXPECT_TRUE(watched());

    // The cache reached through a link is refused, like any link on the way; put back in place it counts.
    fs::create_directories(dir / "mnt/volume");
    fs::rename(cache, dir / "mnt/volume/ms-playwright");
    // The build is reachable under its usual path again, but through a link, so the result must be
    // none until the real folder is back.
    fs::create_directory_symlink(dir / "mnt/volume/ms-playwright", cache);
    EXPECT_FALSE(StagedBrowser::bundle());
    EXPECT_FALSE(watched());
    fs::remove(cache);
    fs::rename(dir / "mnt/volume/ms-playwright", cache);
    EXPECT_EQ(StagedBrowser::bundle(), newest);
    EXPECT_TRUE(watched());
}

// One change to an otherwise valid cache and the build that should be chosen after it. The root
// and missing fields let a case be skipped where the machine cannot set it up.
struct GuardCase {
    const char* name;
    /// Changes the cache made with chromium-999 and chromium-1200, the cache folder given.
    std::function<void(const fs::path& cache)> change;
    /// The entry chosen afterwards; empty: none.
    const char* chosen;
    /// Hands something to another user or group, which only root can do.
    bool needsRoot = false;
    /// Why this machine lacks what the case needs; empty when it has it.
    std::function<std::string()> missing = [] { return std::string(); };
};

// Hands over the item itself, not what a link points to. A failed assertion leaves this function
// but not the calling test, which goes on with the failure recorded.
void handOver(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
}

void setMode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

/// Mode 0775 with `group`, which only root may give when it is not one of ours.
void groupWritable(const fs::path& path, gid_t group) {
    // An owner of -1 leaves the owner as it is, so the group and the mode are the only things that
    // can make the path unfit.
    ASSERT_EQ(::lchown(path.c_str(), static_cast<uid_t>(-1), group), 0) << path;
    setMode(path, 0775);
}

/// The primary group of our account, private on systems whose login umask is 002.
gid_t ourGroup() {
    // The group comes from the account's entry, not from the process, which may run under a
    // different one. The process's group is the fallback for an account without an entry.
    const passwd* account = ::getpwuid(::geteuid());
    return account ? account->pw_gid : ::getegid();
}

/// A group that is not our primary one.
constexpr gid_t users = 100;

// Whatever another user can change is never run, and the status's watched fact agrees at every step.
TEST(StagedBrowserBundle, OnlyABuildNoOneElseCanChangeIsChosen) {
    const auto newest = [](const fs::path& cache) { return cache / "chromium-1200"; };
    // The expected values follow one pattern. A fault inside the newest entry moves the choice to
    // chromium-999, while a fault in the cache folder or above it rules out all builds and gives
    // an empty name.
    const std::vector<GuardCase> cases = {
        {"as installed", [](const fs::path&) {}, "chromium-1200"},
        {"a newer entry of another user",
         [](const fs::path& cache) {
             test::writeScript(cache / "chromium-9999/chrome-linux64/chrome", "exit 0\n");
             for (const char* step :
                  {"chromium-9999", "chromium-9999/chrome-linux64", "chromium-9999/chrome-linux64/chrome"})
                 handOver(cache / step);
         },
         "chromium-1200", true},
        {"entry of another user", [&](const fs::path& c) { handOver(newest(c)); }, "chromium-999", true},
        {"build folder of another user", [&](const fs::path& c) { handOver(newest(c) / "chrome-linux64"); },
         "chromium-999", true},
        {"executable of another user",
         [&](const fs::path& c) { handOver(newest(c) / "chrome-linux64/chrome"); }, "chromium-999", true},
        {"entry writable by a group not ours", [&](const fs::path& c) { groupWritable(newest(c), users); },
         "chromium-999", true},
        {"build folder writable by all",
         [&](const fs::path& c) { setMode(newest(c) / "chrome-linux64", 0757); }, "chromium-999"},
        {"executable writable by a group not ours",
         [&](const fs::path& c) { groupWritable(newest(c) / "chrome-linux64/chrome", users); },
         "chromium-999", true},
        {"all of it writable by our private group, as a umask of 002 makes it",
         [&](const fs::path& c) {
             // The cache folder is included, so each level is group writable. The build is still
             // chosen because no other account belongs to that group, and missing skips the case
             // where that does not hold.
             for (const auto& step :
                  {c, newest(c), newest(c) / "chrome-linux64", newest(c) / "chrome-linux64/chrome"})
                 groupWritable(step, ourGroup());
         },
         "chromium-1200", false, [] { return test::PrivateGroup::missing(::geteuid()); }},
        {"executable a named pipe",
         [&](const fs::path& c) {
             fs::remove(newest(c) / "chrome-linux64/chrome");
             // The pipe has mode 0700 and is ours, so owner and permissions are in order. Its file
             // type is what must rule it out.
             ASSERT_EQ(::mkfifo((newest(c) / "chrome-linux64/chrome").c_str(), 0700), 0);
         },
         "chromium-999"},
        {"cache folder of another user", [](const fs::path& c) { handOver(c); }, "", true},
        {"cache folder writable by all", [](const fs::path& c) { setMode(c, 0777); }, ""},
        {"cache folder writable by all, sticky", [](const fs::path& c) { setMode(c, 01777); }, ""},
        {"cache folder a link",
         [](const fs::path& c) {
             // The same folder returns under its old path as a link. The content is unchanged, so
             // the refusal can come from the link alone.
             fs::rename(c, c.parent_path() / "real");
             fs::create_directory_symlink(c.parent_path() / "real", c);
         },
         ""},
        {"a folder above the cache a link",
         [](const fs::path& c) {
             const auto above = c.parent_path();
             fs::rename(above, above.parent_path() / "real-cache");
             fs::create_directory_symlink(above.parent_path() / "real-cache", above);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        // The reason is asked for before anything is created, and it is printed so that a skipped
        // case shows in the output.
        if (const auto missing = c.missing(); !missing.empty()) {
            std::cout << "skipped, " << missing << ": " << c.name << "\n";
            continue;
        }
        // Each case gets a folder and environment of its own, so a changed owner or mode cannot
        // reach the next one.
        TempDir dir;
        ScopedEnv home("HOME", dir.path().string());
        ScopedEnv xdg("XDG_CACHE_HOME", (dir / "cache").string());
        const fs::path cache = dir / "cache/ms-playwright";
        for (const char* entry : {"chromium-999", "chromium-1200"}) {
            test::writeScript(cache / entry / "chrome-linux64/chrome", "exit 0\n");
            // The mode is set explicitly so that the umask of the account running the tests has no
            // influence on the starting state.
            setMode(cache / entry / "chrome-linux64/chrome", 0755);
        }
        // Only the places from the test's folder down, as above.
        const auto files = std::make_shared<FactWatch>();
        WatchedFact fact(
            files, [] { return StagedBrowser::bundle().has_value(); },
            [&] {
                auto places = StagedBrowser::bundlePlaces();
                const std::string top = dir.path().string();
                std::erase_if(places, [&](const std::string& place) {
                    return place != top && !place.starts_with(top + "/");
                });
                return places;
            },
            std::chrono::hours(24));
        // Reading the value before the change makes the fact hold true from an intact cache.
        // Afterwards, a change the watch misses would leave that old value standing and fail the
        // last check.
        EXPECT_TRUE(fact.value());
        c.change(cache);
        const auto chosen = StagedBrowser::bundle();
        // The first character tells an empty name, meaning that no build may be chosen, from a
        // real entry.
        if (*c.chosen)
            EXPECT_EQ(chosen, (cache / c.chosen / "chrome-linux64").lexically_normal());
        else
            EXPECT_EQ(chosen, std::nullopt);
        files->refresh();
        EXPECT_EQ(fact.value(), chosen.has_value()) << "the status agrees with the start";
    }
}

} // namespace
} // namespace lumaro
