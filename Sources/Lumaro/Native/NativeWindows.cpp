// The native operations: the gate, check mode, the adapters, the device-hub start and the native status.
#include "Native/NativeWindows.h"

#include "Native/CallbackAwaiter.h"
#include "Native/ScriptAdapter.h"
#include "Uuid.h"

#include <algorithm>
#include <utility>

namespace lumaro {

namespace {

// Turns agent requests into native window operations and answers each with JSON. open() serves
// stop requests first, then applies the gate, and perform() hands the rest to the staged browser,
// a script adapter or a device-hub start. The busy flag lets one live operation run at a time and
// is held across its waits. Adapters run on their own threads and post their answer back to the
// main loop, where a lifetime token drops it if the owner is gone.
constexpr const char* safariBundle = "com.apple.Safari";
constexpr const char* numbersBundle = "com.apple.iWork.Numbers";

/// Clears the busy flag however the operation ends, also when its frame goes with the owner gone.
class BusyGuard {
public:
    BusyGuard(bool& busy, Lifetime::Token alive) : busy_(busy), alive_(std::move(alive)) { busy_ = true; }
    ~BusyGuard() {
        // The flag is a member of the owner, so it may be written only while the owner exists.
        if (!alive_.ended())
            busy_ = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
    Lifetime::Token alive_;
};

std::vector<std::string> boundsText(const NativeFrame& frame) {
    std::vector<std::string> text;
    for (const int edge : frame.bounds())
        text.push_back(std::to_string(edge));
    return text;
}

} // namespace

// Without a desktop the watcher and the browser stay null, which the methods below test before
// use. Each bundle fact pairs a way to compute it with the places it depends on, so that status()
// can use a kept value.
NativeWindows::NativeWindows(DesktopServices* desktop, MainLoop& loop, NativeServices services)
    : watch(desktop ? std::make_unique<WindowWatch>(*desktop, loop) : nullptr),
      browser(desktop ? std::make_unique<StagedBrowser>(desktop->apps, desktop->windows) : nullptr),
      desktop_(desktop), loop_(loop), services_(std::move(services)),
      hubBundle_(std::make_unique<WatchedFact>(
          files_, [this] { return DeviceHubStart::bundleAt(services_.bundles, services_.deviceHub); },
          [this] { return services_.bundles.places(services_.deviceHub); })),
      browserBundle_(std::make_unique<WatchedFact>(
          files_, [] { return StagedBrowser::bundle().has_value(); },
          [] { return StagedBrowser::bundlePlaces(); })) {}

void NativeWindows::shutdown() {
    if (browser)
        browser->shutdown();
}

// The order matters. Ending the lifetime first drops answers still queued on the loop, and the
// stop request comes before the joins so that they need not wait for an adapter's full run. The
// threads use this object's members, so all must be joined before those go.
NativeWindows::~NativeWindows() {
    alive_.end();
    cancel_.cancel();
    stop_.request_stop();
    for (auto& [id, thread] : adapters_)
        thread.join();
}

// Check mode reports no access without asking the desktop.
WindowAccess NativeWindows::scope(bool check) const {
    if (check || !desktop_)
        return WindowAccess::none;
    return desktop_->scope();
}

std::optional<NativeFrame> NativeWindows::frame() const {
    const auto area = target();
    return area ? NativeFrame::make(*area) : std::nullopt;
}

// Builds a start that is only queried and never run. DeviceHubStart cannot be copied, so it is
// returned as a temporary constructed in place.
DeviceHubStart NativeWindows::hubProbe() const {
    return DeviceHubStart(*desktop_, loop_, services_.launcher, services_.bundles, services_.deviceHub);
}

bool NativeWindows::hubAvailable() const {
    // The desktop is tested first because hubProbe() dereferences it.
    return desktop_ && hubProbe().available();
}

// A reason makes the reply a failure: ok is false, result is emptied and the reason is added.
// Without one, as for "stopped", ok is true and there is no reason key.
nlohmann::json NativeWindows::reply(const AgentRequest& request, bool check, const char* reason,
                                    const char* result) const {
    nlohmann::json value = {{"ok", reason == nullptr},
                            {"native", AgentRequest::rawValue(request.operation)},
                            {"mode", check ? "offscreen" : "live"},
                            {"result", reason ? "" : result}};
    if (reason)
        value["reason"] = reason;
    return value;
}

// The request is taken by value because the coroutine outlives the call. The helpers take
// references into this frame, which stays alive while it awaits them.
QCoro::Task<nlohmann::json> NativeWindows::open(AgentRequest request, std::int32_t peer, bool check) {
    const BrowserOwner owner{request.agent, request.session, peer};
    // Handled ahead of the gate, so an owner can stop its browser while another operation is busy
    // or no target frame exists.
    if (request.operation == AgentRequest::Operation::stopPlaywright) {
        if (check)
            co_return reply(request, check, nullptr, "validated-only");
        // Without a desktop no browser was ever started, so none of this owner is left running.
        const bool stopped = !browser || co_await browser->stop(owner);
        co_return stopped ? reply(request, check, nullptr, "stopped") : reply(request, check, stopFailed, "");
    }
    const auto t = frame();
    if (!t || busy_ || !request.valid())
        co_return reply(request, check, gateReason, "");
    // Check mode passes the same gate as a live request but returns before the busy flag is set.
    if (check)
        co_return reply(request, check, nullptr, "validated-only");
    // Nothing suspends between the busy test and this line, so two requests on the main thread
    // cannot both get through.
    const BusyGuard guard(busy_, alive_.token());
    co_return co_await perform(request, owner, *t);
}

QCoro::Task<nlohmann::json> NativeWindows::perform(const AgentRequest& request, const BrowserOwner& owner,
                                                   const NativeFrame& frame) {
    switch (request.operation) {
    case AgentRequest::Operation::chrome:
    case AgentRequest::Operation::playwright:
        co_return co_await staged(request, owner, frame);
    case AgentRequest::Operation::deviceHub: {
        const auto [result, reason] = co_await openDeviceHub();
        // openDeviceHub() leaves the reason empty on success, which becomes the null that reply()
        // reads as ok.
        co_return reply(request, false, reason.empty() ? nullptr : reason.c_str(), result.c_str());
    }
    case AgentRequest::Operation::safari:
    case AgentRequest::Operation::numbers:
        co_return co_await window(request, frame);
    default:
        co_return reply(request, false, gateReason, "");
    }
}

QCoro::Task<nlohmann::json> NativeWindows::staged(const AgentRequest& request, const BrowserOwner& owner,
                                                  const NativeFrame& frame) {
    if (!browser)
        co_return reply(request, false, browserFailed, "");
    // Only a playwright request ties the browser to its owner; chrome starts without a lease.
    std::optional<BrowserOwner> lease;
    if (request.operation == AgentRequest::Operation::playwright)
        lease = owner;
    const auto outcome =
        co_await browser->start(frame, request.content.value_or("about:blank"), lease, target, displayID);
    if (const auto* failure = std::get_if<StagedBrowser::Failure>(&outcome))
        co_return reply(request, false, failure->message.c_str(), "");
    if (const auto* success = std::get_if<std::string>(&outcome)) {
        // With exceptions turned off, malformed text yields a discarded value, which fails the
        // object test and ends as browserFailed. A valid object is the whole reply and does not go
        // through reply().
        auto value = nlohmann::json::parse(*success, nullptr, false);
        if (value.is_object())
            co_return value;
    }
    co_return reply(request, false, browserFailed, "");
}

QCoro::Task<nlohmann::json> NativeWindows::window(const AgentRequest& request, const NativeFrame& frame) {
    const bool safari = request.operation == AgentRequest::Operation::safari;
    if (!request.content)
        co_return reply(request, false, missingInput, "");
    const bool ready = co_await prepare(safari ? safariBundle : numbersBundle);
    // Preparing may have waited for a launch, so the frame is computed again; a moved or vanished
    // target must not be used for placement.
    if (!ready || this->frame() != frame)
        co_return reply(request, false, appUnavailable, "");
    auto adapter = ScriptAdapter::find(services_.resources, safari ? "Safari" : "Numbers");
    if (!adapter)
        co_return reply(request, false, missingAdapter, "");
    std::vector<std::string> arguments;
    std::string input;
    // Safari gets a random id and the content as its leading arguments, whereas Numbers gets the
    // content on its input. The frame's edges close the argument list in both cases.
    if (safari) {
        arguments = {Uuid::random().text(), *request.content};
    } else {
        input = *request.content;
    }
    for (std::string& edge : boundsText(frame))
        arguments.push_back(std::move(edge));
    const auto landed = co_await runAdapter(std::move(*adapter), std::move(arguments), std::move(input));
    // Success needs an unchanged target and a reported rectangle inside it. The negative inset
    // grows the area slightly, so a small deviation at the edges is still accepted.
    if (this->frame() == frame && landed && frame.area().inset(-1).contains(*landed))
        co_return reply(request, false, nullptr, "bounds-verified");
    co_return reply(request, false, unconfirmed, "");
}

// Runs the blocking adapter on a thread of its own and suspends until the loop delivers its
// bounds. No bounds means that no landing was reported.
QCoro::Task<std::optional<Rect>>
NativeWindows::runAdapter(CheckedProgram adapter, std::vector<std::string> arguments, std::string input) {
    // The id finds this thread again after the wait and keeps it apart from others in the map.
    const int id = nextAdapter_++;
    auto result =
        co_await CallbackAwaiter<std::optional<Rect>>([&](std::function<void(std::optional<Rect>)> done) {
            // Kept in the map rather than detached, so that the destructor can join a thread whose
            // coroutine never resumes.
            adapters_.emplace(id,
                              std::thread([this, alive = alive_.token(), done = std::move(done),
                                           adapter = std::move(adapter), arguments = std::move(arguments),
                                           input = std::move(input), limit = services_.adapterLimit,
                                           stop = stop_.get_token(), &runner = services_.runner]() mutable {
                                  auto bounds = ScriptAdapter::run(runner, adapter, std::move(arguments),
                                                                   std::move(input), limit, stop);
                                  // The loop outlives us; the answer is dropped once we are gone, and the
                                  // destructor joins.
                                  loop_.post([alive, done = std::move(done), bounds] {
                                      if (!alive.ended())
                                          done(bounds);
                                  });
                              }));
        });
    // The thread has already posted its answer, so this join is brief. Extracting the entry also
    // keeps the destructor from joining it a second time.
    if (auto thread = adapters_.extract(id))
        thread.mapped().join();
    co_return result;
}

// True only if exactly one instance runs, shows an on-screen window and is not the active app.
QCoro::Task<bool> NativeWindows::prepare(std::string bundle) {
    if (!desktop_)
        co_return false;
    const auto instances = [&] {
        std::vector<RunningApp> found;
        for (RunningApp& app : desktop_->apps.apps())
            if (app.bundle == bundle && !app.terminated)
                found.push_back(std::move(app));
        return found;
    };
    // Finished launching on X11: it shows a window of its own.
    const auto launched = [&](std::int32_t pid) {
        // An unreadable window list counts as not launched, so the wait below goes on until its
        // limit.
        const auto windows = desktop_->windows.windows();
        return windows && std::ranges::any_of(*windows, [&](const WindowInfo& w) {
                   return w.pid == pid && w.onScreen.value_or(false);
               });
    };
    const auto usable = [&] {
        const auto found = instances();
        return found.size() == 1 && launched(found.front().pid) && !found.front().active;
    };
    // A running app is tested once, neither launched again nor waited for. One that is still
    // without a window therefore answers false.
    if (!instances().empty())
        co_return usable();

    const auto locations = services_.applications.applications(bundle);
    if (locations.empty())
        co_return false;
    const auto pid = services_.launcher.open(locations.front());
    if (!pid)
        co_return false;
    // The open completes once the app shows its first window, within a bound; an app that never gets
    // there is ended again, since nothing will use it.
    const double until = loop_.now() + services_.launchLimit;
    // With a limit of 10 and a pause of 0.1 this polls roughly a hundred times at most.
    // Cancellation or the disappearance of the process ends the wait early.
    while (!launched(*pid)) {
        if (loop_.now() >= until || cancel_.cancelled() || !desktop_->apps.app(*pid)) {
            services_.launcher.terminate(*pid);
            co_return false;
        }
        // Once we are gone the wait never ends: resuming would run on a destroyed object.
        co_await CallbackAwaiter<bool>([this](std::function<void(bool)> done) {
            loop_.after(0.1, [alive = alive_.token(), done = std::move(done)] {
                if (!alive.ended())
                    done(true);
            });
        });
    }
    // Checked afresh, since the app may have become active or gained a second instance during the
    // wait.
    co_return usable();
}

// Answers a pair of result and reason, of which exactly one is non-empty.
QCoro::Task<std::pair<std::string, std::string>> NativeWindows::openDeviceHub() {
    const auto destination = watch ? watch->destination() : std::nullopt;
    if (!watch || !watch->deviceHubReady(hubAvailable()) || !destination)
        co_return std::pair(std::string(), std::string(hubNotReady));
    // Held as a member so that the run is dropped with this object if it goes away during the
    // wait.
    hub_ = std::make_unique<DeviceHubStart>(*desktop_, loop_, services_.launcher, services_.bundles,
                                            services_.deviceHub);
    DeviceHubStart* start = hub_.get();
    // The watcher's hook keeps a raw pointer to the start, so the start must live until endHub()
    // has been called with this token.
    const int token = watch->beginHub([start] { start->interrupted = true; });
    const auto result = co_await CallbackAwaiter<DeviceHubStart::Result>(
        [&](std::function<void(DeviceHubStart::Result)> done) {
            start->run(*destination, watch->inventory(), watch->hubDestination(token), cancel_,
                       std::move(done));
        });
    // A failure or a refused launch counts as not moved.
    const bool moved = std::holds_alternative<bool>(result) && std::get<bool>(result);
    watch->endHub(token, start->first, moved);
    // This can run inside the start's own finish(), which touches no member after giving its
    // answer.
    hub_.reset();
    if (const auto* failure = std::get_if<DeviceHubStart::Failure>(&result))
        co_return std::pair(std::string(), failure->message);
    if (std::holds_alternative<DeviceHubStart::LaunchRefused>(result))
        co_return std::pair(std::string(), std::string(hubFailed));
    co_return std::pair(std::string(moved ? "positioned-and-visible" : "already-on-target"), std::string());
}

StatusReply::Native NativeWindows::status(const AgentRequest& request, std::int32_t peer, bool check,
                                          const std::optional<Rect>& area) const {
    // The file-system facts answer for the changes made so far without looking at the disk again.
    files_->refresh();
    StatusReply::Native facts;
    // Read once, so that the access facts in one reply rest on the same scope.
    facts.access = scope(check);
    const auto allows = [&](const char* bundle) {
        if (facts.access == WindowAccess::all)
            return true;
        // The desktop exists whenever the scope is not none, so the dereference needs no test of
        // its own.
        return facts.access == WindowAccess::selected && desktop_->allows(facts.access, std::string(bundle));
    };
    facts.deviceHubAccess = allows(DeviceHubStart::bundleIdentifier);
    facts.simulatorAccess = allows("com.apple.iphonesimulator");
    facts.chromeForTestingAccess = allows("com.google.chrome.for.testing");
    facts.watchActive = facts.access != WindowAccess::none && watch && watch->active();
    facts.routed = watch ? watch->placed() : 0;
    facts.busy = busy_;
    // Uses the area given by the caller instead of asking for the target again.
    facts.frame = area ? NativeFrame::make(*area) : std::nullopt;
    // The access just read and the kept bundle fact first, then the watcher's own conditions, and only then
    // the running apps.
    facts.hubReady = !check && !busy_ && facts.deviceHubAccess && hubBundle_->value() && watch &&
                     watch->deviceHubReady(true) && hubAvailable();
    // Check mode reports the browser as usable without consulting its bundle. While busy, or
    // without a frame, the field keeps its default.
    if (facts.frame && !busy_)
        facts.browserUsable = check || (browser && browserBundle_->value());
    // Asked for this agent, session and peer together, so another owner's browser does not count.
    facts.ownPlaywright = browser && browser->active(BrowserOwner{request.agent, request.session, peer});
    return facts;
}

} // namespace lumaro
