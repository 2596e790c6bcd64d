// The staged test browsers: the start on the AI display, the leases of agent sessions, the monitors and the
// termination of every browser it launched.
#include "Browser/StagedBrowser.h"

#include "Browser/BrowserChannel.h"
#include "BrowserStart.h"
#include "Inventory/SerialQueue.h"
#include "Posix/ChildProcess.h"
#include "Posix/OwnedDescriptor.h"
#include "Posix/PathWatch.h"
#include "Posix/PlaywrightCache.h"
#include "Posix/ProcessInfo.h"
#include "Posix/TemporaryFolder.h"
#include "RunningApps.h"
#include "ServerWindow.h"
#include "Uuid.h"
#include "WindowServer.h"

#include "PlainFile.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace lumaro {

using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

/// One browser this object launched, from its acceptance until its monitor has seen it end.
struct Launched {
    std::unique_ptr<ChildProcess> process;
    std::filesystem::path profile;
    std::optional<BrowserOwner> owner;
    /// The owner's connector start time, so a reused process id counts as the session's end.
    std::optional<double> peerStarted;
    /// Its start succeeded; from then on a browser without any window is ended.
    bool placed = false;
    int windowless = 0;
};
using Browser = std::shared_ptr<Launched>;

constexpr std::string_view portFileName = "DevToolsActivePort";

std::optional<std::string> endpointOf(const std::filesystem::path& profile) {
    // The browser's folder: what is there may be anything, and a pipe must not stop the main thread.
    const auto text = PlainFile::read(profile / portFileName, 4096);
    return text ? BrowserStart::endpoint(*text) : std::nullopt;
}

/// Removes the folder and everything in it; links inside are removed, never followed.
void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

/// Chromium's folder for its singleton socket, which it removes itself unless it was killed. Only the one
/// that the ended browser's profile names, a real folder of ours that no one else may enter, and only the
/// two entries Chromium puts there.
void removeSingletonFolder(const std::filesystem::path& profile) {
    std::error_code error;
    const auto socket = std::filesystem::read_symlink(profile / "SingletonSocket", error);
    if (error || !socket.is_absolute() || socket.filename() != "SingletonSocket")
        return;
    const auto folder = socket.parent_path();
    const std::string name = folder.filename().string();
    if (!name.starts_with("org.chromium.Chromium.") && !name.starts_with("com.google.Chrome."))
        return;
    const OwnedDescriptor parent{::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const OwnedDescriptor inside{
        parent ? ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1};
    const auto st = inside.status();
    if (!st || st->st_uid != ::geteuid() || (st->st_mode & 077) != 0)
        return;
    for (const char* entry : {"SingletonSocket", "SingletonCookie"})
        ::unlinkat(inside.get(), entry, 0);
    // Refused unless it is empty now.
    ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
}

/// What a browser that has ended leaves: its profile folder and Chromium's singleton folder.
void removeProfile(const std::filesystem::path& profile) {
    removeSingletonFolder(profile);
    removeFolder(profile);
}

/// A new "Lumaro-<UUID>" folder with mode 0700 in the temporary folder; errno on failure.
std::variant<std::filesystem::path, int> makeProfile() {
    const auto folder = TemporaryFolder::current() / ("Lumaro-" + Uuid::random().text());
    if (::mkdir(folder.c_str(), 0700) != 0)
        return errno;
    // The umask may have taken bits away; it cannot have added any.
    ::chmod(folder.c_str(), 0700);
    return folder;
}

/// Writes `bytes` to a new file with mode 0600; an existing file or a link there is refused.
bool writeExclusive(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

/// The owner's connector has gone: no such process, or another process that got its id.
bool peerGone(const BrowserOwner& owner, const std::optional<double>& started) {
    if (::kill(owner.peer, 0) != 0 && errno == ESRCH)
        return true;
    if (!started)
        return false;
    const auto now = ProcessInfo::read(owner.peer);
    return now && now->started != *started;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

struct StagedBrowser::State {
    State(RunningApps& apps, const WindowServer& windows) : apps(apps), windows(windows) {}

    RunningApps& apps;
    const WindowServer& windows;
    std::unordered_map<BrowserOwner, Browser> leases;
    std::map<int32_t, std::filesystem::path> profiles;
    Browser starting;
    std::optional<BrowserOwner> startingOwner;
    bool switched = false;
    /// The owner of the start in progress asked to stop it.
    bool stopStarting = false;
    /// The activation subscription of the start in progress; 0 when there is none.
    int subscription = 0;
    /// The StagedBrowser is gone: tasks still suspended end at their next step without touching services.
    bool closed = false;
    /// Every browser launched and not yet seen ended by its monitor.
    std::vector<std::weak_ptr<Launched>> launched;
    /// Reads the window server's list off the main thread; joined when the StagedBrowser goes, so no read
    /// outlives `windows`.
    std::unique_ptr<SerialQueue> lists = std::make_unique<SerialQueue>("lumaro-browsers");
};

namespace {

using State = StagedBrowser::State;

QCoro::Task<> pause(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

using ServerList = std::optional<std::vector<ServerWindow>>;

/// Resumes the awaiting coroutine on the main loop when the job holding it is destroyed: after the list
/// was read, or unread when the worker stopped first (the coroutine then finds the object closed).
struct Resumption {
    std::coroutine_handle<> handle;
    std::shared_ptr<ServerList> result;
    ~Resumption() {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [handle = handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

/// Reads the window-server list on the StagedBrowser's worker. The server's reads are bounded by their own
/// deadlines, so the worker always comes free.
class ListOffMain {
public:
    explicit ListOffMain(const std::shared_ptr<State>& state)
        : state_(state), result_(std::make_shared<ServerList>()) {}

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resumption = std::make_shared<Resumption>(handle, result_);
        if (!state_->lists)
            return;
        const WindowServer* windows = &state_->windows;
        state_->lists->async([windows, resumption = std::move(resumption)] {
            *resumption->result = ServerWindow::list(*windows);
        });
    }
    ServerList await_resume() const { return std::move(*result_); }

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<ServerList> result_;
};

QCoro::Task<std::optional<std::vector<ServerWindow>>> listWindows(std::shared_ptr<State> state) {
    auto list = co_await ListOffMain(state);
    co_return list;
}

bool running(const Browser& browser) {
    return !browser->process->terminated();
}

/// Ends one browser: "Browser.close" over DevTools when its endpoint is found, then SIGTERM, each with
/// bounded waits. True when it has ended.
QCoro::Task<bool> terminate(std::shared_ptr<State> state, Browser browser) {
    const int32_t pid = browser->process->pid();
    if (const auto profile = state->profiles.find(pid); profile != state->profiles.end()) {
        const std::filesystem::path folder = profile->second;
        for (int attempt = 0; attempt < 40 && running(browser); ++attempt) {
            if (const auto endpoint = endpointOf(folder)) {
                BrowserChannel channel(*endpoint);
                co_await channel.closeBrowser(pid);
                channel.close();
                break;
            }
            co_await pause(50ms);
        }
    }
    for (int wait = 0; wait < 15 && running(browser); ++wait)
        co_await pause(50ms);
    if (running(browser))
        browser->process->terminate();
    for (int wait = 0; wait < 50 && running(browser); ++wait)
        co_await pause(50ms);
    // Our own child that ignores both requests, or is stopped: it and its helpers are killed, so its lease
    // and folder do not stay for good.
    if (running(browser))
        browser->process->kill();
    for (int wait = 0; wait < 20 && running(browser); ++wait)
        co_await pause(50ms);
    co_return !running(browser);
}

/// Forgets a browser that has ended: its lease and profiles entry while they still name it, and its folder.
void release(State& state, const Browser& browser) {
    if (browser->owner) {
        const auto lease = state.leases.find(*browser->owner);
        if (lease != state.leases.end() && lease->second == browser)
            state.leases.erase(lease);
    }
    if (const auto entry = state.profiles.find(browser->process->pid());
        entry != state.profiles.end() && entry->second == browser->profile)
        state.profiles.erase(entry);
    std::erase_if(state.launched, [&](const std::weak_ptr<Launched>& weak) {
        const auto held = weak.lock();
        return !held || held == browser;
    });
    removeProfile(browser->profile);
}

/// Watches one browser once a second until it has ended, then releases its lease, its profiles entry and
/// its folder; ends it when its session is gone or its last window has been closed.
QCoro::Task<> monitor(std::shared_ptr<State> state, Browser browser) {
    const int32_t pid = browser->process->pid();
    for (;;) {
        if (state->closed)
            co_return;
        if (!running(browser)) {
            release(*state, browser);
            co_return;
        }
        bool leased = false;
        if (browser->owner) {
            const auto lease = state->leases.find(*browser->owner);
            leased = lease != state->leases.end() && lease->second == browser;
        }
        if (leased && peerGone(*browser->owner, browser->peerStarted)) {
            co_await terminate(state, browser);
        } else if (browser->placed) {
            // With --no-startup-window the browser stays running after its last window was closed.
            const auto list = co_await listWindows(state);
            if (state->closed)
                co_return;
            if (list) {
                const bool any =
                    std::ranges::any_of(*list, [pid](const ServerWindow& w) { return w.key.pid == pid; });
                browser->windowless = any ? 0 : browser->windowless + 1;
            }
            if (browser->windowless >= 2)
                co_await terminate(state, browser);
        }
        co_await pause(1000ms);
    }
}

/// Records the profile and starts the monitor of a launched browser.
void cleanup(const std::shared_ptr<State>& state, const Browser& browser) {
    state->profiles[browser->process->pid()] = browser->profile;
    state->launched.push_back(browser);
    monitor(state, browser);
}

/// Clears what a start holds however it ends.
struct StartScope {
    std::shared_ptr<State> state;
    ~StartScope() {
        if (state->subscription != 0 && !state->closed)
            state->apps.unsubscribe(state->subscription);
        state->subscription = 0;
        state->starting.reset();
        state->startingOwner.reset();
        state->stopStarting = false;
    }
};

struct ChannelScope {
    BrowserChannel* channel;
    ~ChannelScope() { channel->close(); }
};

using Outcome = StagedBrowser::Outcome;
using Failure = StagedBrowser::Failure;
using Error = StagedBrowser::Error;

Error cancelled() {
    return {"The staged browser was shut down."};
}

/// Everything of one start after its browser was accepted; the caller ends the browser on a failure.
struct Start {
    std::shared_ptr<State> state;
    Browser browser;
    BrowserStart launch;
    std::optional<BrowserOwner> owner;
    std::function<std::optional<Rect>()> current;
    std::function<std::optional<std::string>()> displayID;
    std::string expected;
    int32_t frontmost;

    std::optional<Failure> checks() const {
        if (!running(browser) || state->stopStarting)
            return Failure{"Browser exited early."};
        const auto id = displayID();
        const auto target = current();
        if (expected.empty() || !id || *id != expected || !target ||
            !target->inset(-12).contains(launch.frame.area()))
            return Failure{"Display changed or browser no longer fits."};
        const auto active = state->apps.frontmost();
        if (state->switched || active != frontmost || active == browser->process->pid())
            return Failure{"Focus changed. Stopping test browser."};
        if (owner && ::kill(owner->peer, 0) != 0 && errno == ESRCH)
            return Failure{"Session ended."};
        return std::nullopt;
    }

    QCoro::Task<Outcome> run() {
        const int32_t pid = browser->process->pid();
        std::optional<std::string> endpoint;
        for (int attempt = 0; attempt < 100 && !endpoint; ++attempt) {
            if (auto failure = checks())
                co_return *failure;
            endpoint = endpointOf(launch.profile);
            if (!endpoint) {
                co_await pause(80ms);
                if (state->closed)
                    co_return cancelled();
            }
        }
        if (!endpoint)
            co_return Failure{"No private browser connection."};

        BrowserChannel channel(*endpoint);
        ChannelScope closing{&channel};
        const auto refused = co_await channel.verify(pid);
        if (refused)
            co_return Error{refused->detail};
        if (state->closed)
            co_return cancelled();

        co_await pause(800ms);
        if (state->closed)
            co_return cancelled();
        if (auto failure = checks())
            co_return *failure;
        auto created = co_await channel.create(launch);
        if (state->closed)
            co_return cancelled();
        if (auto* error = std::get_if<BrowserChannel::Error>(&created))
            co_return Error{error->detail};
        const std::string target = std::get<std::string>(created);

        int stable = 0;
        for (int poll = 0; poll < 60 && stable < 5; ++poll) {
            co_await pause(80ms);
            if (state->closed)
                co_return cancelled();
            const auto list = co_await listWindows(state);
            if (state->closed)
                co_return cancelled();
            if (auto failure = checks())
                co_return *failure;
            std::vector<Rect> frames;
            for (const ServerWindow& w : list.value_or(std::vector<ServerWindow>{}))
                if (w.visible && w.key.pid == pid)
                    frames.push_back(w.frame);
            const bool inPlace = frames.size() == 1 && launch.frame.area().inset(-1).contains(frames.front());
            stable = inPlace ? stable + 1 : 0;
        }
        if (stable < 5)
            co_return Failure{"Browser position could not be verified. No fallback."};

        json result = {{"ok", true},
                       {"mode", "live"},
                       {"browserMode", "staged"},
                       {"result", "bounds-verified"},
                       {"focusChangedAtStart", false},
                       {"native", owner ? "playwright" : "chrome"}};
        if (owner) {
            const json connection = {{"endpointURL", *endpoint}, {"targetId", target}, {"pid", pid}};
            std::string bytes;
            try {
                bytes = connection.dump();
            } catch (const json::exception& e) {
                co_return Error{e.what()};
            }
            const auto file = launch.profile / "connection.json";
            if (!writeExclusive(file, bytes))
                co_return Failure{"Could not create session file."};
            result["connectionFile"] = file.string();
            state->leases[*owner] = browser;
        }
        browser->placed = true;
        co_return result.dump();
    }
};

/// Launches the browser in `folder` for `launch`; nothing when it could not be started.
Browser launchBrowser(const std::filesystem::path& folder, const BrowserStart& launch,
                      const std::optional<BrowserOwner>& owner) {
    auto arguments = launch.arguments();
    // Chromium's sandbox refuses to run as root.
    if (::geteuid() == 0)
        arguments.emplace_back("--no-sandbox");
    std::optional<double> peerStarted;
    if (owner)
        if (const auto peer = ProcessInfo::read(owner->peer))
            peerStarted = peer->started;
    int launchError = 0;
    // A browser for a session ends with the app however the app ends; open_chrome's outlives it. Started
    // here, on the main thread, which lives as long as the app.
    auto process =
        ChildProcess::launch(folder / "chrome", arguments, launchError,
                             owner ? ChildProcess::Lifetime::endsWithUs : ChildProcess::Lifetime::outlivesUs);
    if (!process)
        return nullptr;

    auto browser = std::make_shared<Launched>();
    browser->process = std::move(process);
    browser->profile = launch.profile;
    browser->owner = owner;
    browser->peerStarted = peerStarted;
    return browser;
}

} // namespace

StagedBrowser::StagedBrowser(RunningApps& apps, const WindowServer& windows)
    : state_(std::make_shared<State>(apps, windows)) {}

StagedBrowser::~StagedBrowser() {
    state_->lists.reset();
    if (state_->subscription != 0)
        state_->apps.unsubscribe(state_->subscription);
    state_->subscription = 0;
    state_->closed = true;
}

std::optional<std::filesystem::path> StagedBrowser::bundle() {
    return PlaywrightCache::newestChrome();
}

std::vector<std::string> StagedBrowser::bundlePlaces() {
    const auto cache = PlaywrightCache::folder();
    auto places = PathWatch::along(cache.string());
    if (places.empty())
        return places;
    // Each browser's own two folders; its executable is an entry of the inner one.
    std::error_code error;
    for (std::filesystem::directory_iterator listing(cache, error), end; !error && listing != end;
         listing.increment(error))
        if (PlaywrightCache::chromiumEntry(listing->path().filename().string())) {
            places.push_back(listing->path().string());
            places.push_back((listing->path() / "chrome-linux64").string());
        }
    return places;
}

bool StagedBrowser::active(const BrowserOwner& owner) const {
    const auto lease = state_->leases.find(owner);
    return lease != state_->leases.end() && running(lease->second);
}

std::vector<BrowserOwner> StagedBrowser::leased() const {
    std::vector<BrowserOwner> owners;
    owners.reserve(state_->leases.size());
    for (const auto& [owner, browser] : state_->leases)
        owners.push_back(owner);
    return owners;
}

QCoro::Task<StagedBrowser::Outcome>
StagedBrowser::start(NativeFrame frame, std::string site, std::optional<BrowserOwner> owner,
                     std::function<std::optional<Rect>()> current,
                     std::function<std::optional<std::string>()> displayID) {
    const std::shared_ptr<State> state = state_;
    if (owner && active(*owner))
        co_return Failure{"Use your existing Playwright window or stop it first."};
    const auto expected = displayID();
    if (!expected)
        co_return Failure{"No display selected."};
    // An empty identifier can never match a display: refused before anything is launched.
    if (expected->empty())
        co_return Failure{"Display changed or browser no longer fits."};
    const auto folder = bundle();
    if (!folder)
        co_return Failure{"Chrome for Testing missing from the Playwright cache."};
    const auto frontmost = state->apps.frontmost();
    if (!frontmost)
        co_return Failure{"No foreground application."};

    StartScope scope{state};
    state->switched = false;
    const int32_t user = *frontmost;
    const std::weak_ptr<State> weak = state;
    state->subscription = state->apps.subscribe([weak, user](std::optional<int32_t> pid) {
        if (const auto s = weak.lock(); s && pid != user)
            s->switched = true;
    });

    const auto made = makeProfile();
    if (const int* error = std::get_if<int>(&made))
        co_return Error{std::strerror(*error)};
    const auto profile = std::get<std::filesystem::path>(made);

    BrowserStart launch{frame, profile, site};
    auto browser = launchBrowser(*folder, launch, owner);
    if (!browser) {
        removeFolder(profile);
        co_return Failure{"Could not launch Chrome for Testing."};
    }
    // Our own child, so it is ours to end: one that is not the expected build is ended and its folder
    // removed by its monitor, not left running.
    const auto executable = ProcessInfo::read(browser->process->pid());
    const bool expectedBuild = executable && !executable->executable.empty() &&
                               sameFile(executable->executable, *folder / "chrome") &&
                               PlaywrightCache::chromeHolding(executable->executable);
    state->starting = browser;
    state->startingOwner = owner;
    cleanup(state, browser);

    Start steps{state, browser, launch, owner, std::move(current), std::move(displayID), *expected, user};
    // Our own child's executable is unreadable only while it is ending (its memory is already gone,
    // its end not yet reported): wait a little for that end instead of calling it a foreign build.
    if (!executable || executable->executable.empty())
        for (int wait = 0; wait < 10 && running(browser); ++wait)
            co_await pause(20ms);
    Outcome outcome = Failure{"Unexpected browser instance. No window requested."};
    // A browser that has already ended cannot show what it ran; the first check reports its end.
    if (expectedBuild || !running(browser))
        outcome = co_await steps.run();
    if (!std::holds_alternative<std::string>(outcome) && !state->closed && running(browser))
        terminate(state, browser);
    co_return outcome;
}

QCoro::Task<bool> StagedBrowser::stop(BrowserOwner owner) {
    const std::shared_ptr<State> state = state_;
    // A start still running for this owner is ended too, so "stopped" never meets a browser coming up.
    if (state->starting && state->startingOwner == owner) {
        state->stopStarting = true;
        const Browser browser = state->starting;
        const bool ended = co_await terminate(state, browser);
        co_return ended;
    }
    const auto lease = state->leases.find(owner);
    if (lease == state->leases.end() || !running(lease->second))
        co_return true;
    const Browser browser = lease->second;
    const bool ended = co_await terminate(state, browser);
    co_return ended;
}

void StagedBrowser::shutdown() {
    std::vector<Browser> ending;
    if (state_->starting && running(state_->starting))
        ending.push_back(state_->starting);
    for (const auto& [owner, browser] : state_->leases)
        if (running(browser) && std::ranges::find(ending, browser) == ending.end())
            ending.push_back(browser);
    for (const Browser& browser : ending)
        browser->process->terminate();
    // The app is quitting, so the waits block and are short; what ignores SIGTERM or is stopped is killed.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    for (const Browser& browser : ending)
        browser->process->waitFor(std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    deadline - std::chrono::steady_clock::now())));
    for (const Browser& browser : ending)
        if (running(browser))
            browser->process->kill();
    for (const Browser& browser : ending)
        browser->process->waitFor(500ms);
    // The monitors end with the app: every browser that has ended leaves nothing behind now.
    std::vector<Browser> ended;
    for (const auto& weak : state_->launched)
        if (const Browser browser = weak.lock(); browser && !running(browser))
            ended.push_back(browser);
    for (const Browser& browser : ended)
        release(*state_, browser);
}

} // namespace lumaro
