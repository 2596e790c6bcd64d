// The preview registry: placing, renewing, expiring and closing agent previews, and the reply to each
// request.
#include "Preview/AgentWindows.h"

#include "Posix/SystemUptime.h"
#include "Preview/AgentPanel.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace lumaro {

namespace {

// Keeps one entry per session and builds the reply to every request, refused ones included, from
// the entries as they stand after it. A request's display is first compared with the one the
// previews were laid out on, then its ownership is checked; only text and web go on to add or
// renew an entry, fill its panel and lay out all panels. Closed panels return to the factory,
// while a panel that cannot show the next request is swapped and lingers briefly. One timer,
// present only while there are entries, removes the expired ones.
constexpr auto sweepInterval = std::chrono::seconds(2);
/// Long enough for a new panel's first drawing to reach the screen.
constexpr auto leaveDelay = std::chrono::milliseconds(250);
/// How many delays an old panel waits at most for the new one to show (longer than a page's first drawing).
constexpr int leaveWaits = 8;

const std::string wrongOwner = PreviewReply::wrongOwner;
const std::string nativeHandler = "Use the native window handler.";
const std::string noDisplay = "No unambiguous AI display or test running. Wait.";
const std::string full = "AI display is full. Wait.";
const std::string geometryChanged = "Display geometry changed. Wait.";

} // namespace

AgentWindows::AgentWindows(const DisplaySource& displays)
    : AgentWindows(displays, std::make_unique<AgentPanel::Factory>(displays), systemUptime) {}

AgentWindows::AgentWindows(const DisplaySource& displays, std::unique_ptr<PanelFactory> panels,
                           std::function<double()> uptime)
    : displays_(displays), panels_(std::move(panels)), uptime_(std::move(uptime)) {}

// Members go in reverse order of declaration, so both timers stop before the panels go, and the
// panels go before their factory.
AgentWindows::~AgentWindows() = default;

// The timer object lives on until the event loop deletes it; stopping and disconnecting it first
// keeps a late timeout from reaching a lambda that holds `this`.
void AgentWindows::LaterDelete::operator()(QTimer* timer) const {
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    timer->deleteLater();
}

std::size_t AgentWindows::count() const {
    return entries_.size();
}

AgentWindows::Entry* AgentWindows::entry(const Uuid& session) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.session == session; });
    return it == entries_.end() ? nullptr : &*it;
}

nlohmann::json AgentWindows::handle(const AgentRequest& request, const std::optional<std::string>& selected,
                                    bool busy, bool german, bool check) {
    return handle(request, Display::resolve(selected, Display::connected(displays_)), busy, german, check);
}

nlohmann::json AgentWindows::handle(const AgentRequest& request, const std::optional<Display>& display,
                                    bool busy, bool german, bool check) {
    const std::optional<Monitor> monitor = display ? std::optional<Monitor>(display->model) : std::nullopt;
    // Runs before any entry is looked up, because it may close them all. A missing display counts
    // as a change too, so even a status request then closes the previews.
    validate(monitor);
    const std::optional<std::string> label =
        display ? std::optional<std::string>(display->choice.label) : std::nullopt;

    const Entry* own = entry(request.session);
    if (own && own->agent != request.agent)
        return answer(wrongOwner, request, label, monitor, busy, check);

    switch (request.operation) {
    case AgentRequest::Operation::status:
        return answer(std::nullopt, request, label, monitor, busy, check);
    case AgentRequest::Operation::close:
        remove(request.session);
        return answer(std::nullopt, request, label, monitor, busy, check);
    case AgentRequest::Operation::text:
    case AgentRequest::Operation::web:
        break;
    default:
        return answer(nativeHandler, request, label, monitor, busy, check);
    }

    // Refusing leaves existing previews open but does not renew them.
    if (!monitor || busy)
        return answer(noDisplay, request, label, monitor, busy, check);

    const double now = uptime_();
    Entry* target = entry(request.session);
    if (!target) {
        // Asks for the slots of one preview more than there are; the last slot is the newcomer's,
        // and no slots at all means there is no room.
        const std::vector<Rect> frames = AgentRequest::slots(*monitor, static_cast<int>(entries_.size()) + 1);
        if (frames.empty())
            return answer(full, request, label, monitor, false, check);
        entries_.push_back(
            {request.session, request.agent, panels_->make(frames.back()), now + PreviewReply::lifetime});
        current_ = monitor;
        // Taken only after push_back, which may move the entries to new storage. The callback
        // below must not add or remove previews, since `target` is used after it.
        target = &entries_.back();
        onCountChange();
    } else {
        target->until = now + PreviewReply::lifetime;
        if (!target->panel->canShow(request))
            replacePanel(*target);
    }
    target->panel->setContent(request, german);
    // The slots depend on the number of entries, so a second preview can move the first one as
    // well.
    layout(*monitor);

    // Checks the frames the panels really have, not those asked for. One panel outside the visible
    // area closes every preview, those of other sessions included.
    for (const Entry& e : entries_)
        if (!monitor->visible.contains(e.panel->frame())) {
            reset();
            return answer(geometryChanged, request, label, monitor, false, check);
        }

    // In check mode the request is answered as if shown, but nothing appears on screen.
    if (!check)
        target->panel->orderFront();

    if (!expiry_) {
        expiry_.reset(new QTimer);
        expiry_->setInterval(sweepInterval);
        QObject::connect(expiry_.get(), &QTimer::timeout, expiry_.get(), [this] { sweep(); });
        expiry_->start();
    }
    return answer(std::nullopt, request, label, monitor, false, check);
}

nlohmann::json AgentWindows::answer(const std::optional<std::string>& reason, const AgentRequest& request,
                                    const std::optional<std::string>& label,
                                    const std::optional<Monitor>& monitor, bool busy, bool check) const {
    return PreviewReply::make(reason, request, label, monitor, busy, check, shown());
}

std::vector<PreviewReply::Shown> AgentWindows::shown() const {
    std::vector<PreviewReply::Shown> values;
    values.reserve(entries_.size());
    for (const Entry& e : entries_) {
        const PreviewPanel& panel = *e.panel;
        // While a new panel waits for its page, the old one still shows the preview.
        const bool old = leaving_ && leavingFor_ == e.session && leaving_->visible();
        values.push_back({e.session, e.agent, panel.frame(), panel.ignoresMouse(), panel.visible() || old});
    }
    return values;
}

void AgentWindows::layout(const Monitor& monitor) {
    const std::vector<Rect> frames = AgentRequest::slots(monitor, static_cast<int>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size() && i < frames.size(); ++i)
        entries_[i].panel->setFrame(frames[i]);
}

// The new panel is made at the old one's frame before the exchange takes place. An older panel
// still leaving is dropped at once.
void AgentWindows::replacePanel(Entry& target) {
    // The old panel stays above the desktop until the new one, shown in its place, has drawn itself; a new
    // panel may wait a while for its page before it shows.
    leaving_ = std::exchange(target.panel, panels_->make(target.panel->frame()));
    leavingFor_ = target.session;
    leave_.reset(new QTimer);
    leave_->setSingleShot(true);
    leave_->setInterval(leaveDelay);
    // The first tick drops the old panel if the new one is visible or the session is gone.
    // Otherwise ticks 1 to 7 restart the timer and tick 8 gives up, so the old panel stays 8 × 250
    // ms = 2 s at most.
    QObject::connect(leave_.get(), &QTimer::timeout, leave_.get(), [this, waits = 0]() mutable {
        const Entry* e = entry(leavingFor_);
        if (e && !e->panel->visible() && ++waits < leaveWaits) {
            leave_->start();
            return;
        }
        leaving_.reset();
        leave_.reset();
    });
    leave_->start();
}

void AgentWindows::remove(const Uuid& session) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.session == session; });
    if (it == entries_.end())
        return;
    panels_->park(std::move(it->panel));
    entries_.erase(it);
    // Goes whichever session it belonged to; a `leave_` timer still running later resets an empty
    // pointer.
    leaving_.reset();
    if (entries_.empty()) {
        current_.reset();
        expiry_.reset();
    } else if (current_) {
        layout(*current_);
    }
    onCountChange();
}

void AgentWindows::reset() {
    if (entries_.empty())
        return;
    for (Entry& e : entries_)
        panels_->park(std::move(e.panel));
    entries_.clear();
    leaving_.reset();
    current_.reset();
    expiry_.reset();
    onCountChange();
}

void AgentWindows::validate(const std::optional<Monitor>& monitor) {
    if (monitor != current_)
        reset();
}

void AgentWindows::sweep() {
    const double now = uptime_();
    // Sessions are copied out first, because removing erases from the vector being walked.
    std::vector<Uuid> due;
    // A preview can outlast its time by up to one interval: with an expiry at 100.0 and sweeps at
    // 99.5 and 101.5, it closes at 101.5.
    for (const Entry& e : entries_)
        if (now >= e.until)
            due.push_back(e.session);
    for (const Uuid& session : due)
        remove(session);
}

} // namespace lumaro
