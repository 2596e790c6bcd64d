// The status reply (the preview registry's part, the native part and the routing switch), written as text.
#include "Bridge/StatusReply.h"

#include "Preview/AgentWindows.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace lumaro {

// Native values are copied over the preview's key by key and "watchEnabled" is set last, so
// neither part can override the switch. text() gets the same precedence from the order in which it
// appends its fields.
nlohmann::json StatusReply::merge(nlohmann::json preview, const nlohmann::json& native, bool watchEnabled) {
    if (!preview.is_object())
        return preview;
    if (native.is_object())
        for (const auto& [key, value] : native.items())
            preview[key] = value;
    preview["watchEnabled"] = watchEnabled;
    return preview;
}

namespace {

/// A reply's members as key and JSON text, in any order.
using Fields = std::vector<std::pair<std::string_view, std::string>>;

void quote(std::string& out, std::string_view text) {
    // Only bytes from 0x20 to 0x7e other than the quote and the backslash can be copied as they
    // are. A UTF-8 byte such as 0xc3 fails the test whether char is signed (negative, so below
    // 0x20) or unsigned (above 0x7f).
    const bool plain =
        std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        // Qt gives display names as UTF-8; anything else would be written with replacement characters.
        out +=
            nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

std::string jsonText(std::string_view text) {
    std::string out;
    quote(out, text);
    return out;
}

std::string boolean(bool value) {
    return value ? "true" : "false";
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        // A length of 1 means only the bracket is there, so the first item gets no comma. Even an
        // empty item adds two quotes, so the test holds for later ones; no items give "[]".
        if (out.size() > 1)
            out += ',';
        quote(out, item);
    }
    return out + ']';
}

/// The object as the JSON library writes it: members sorted by key, no spaces; of two members with one
/// key the later wins.
std::string write(Fields fields) {
    // The sort has to be stable: members with equal keys keep the order they were appended in, so
    // the last of a run is the newest.
    std::ranges::stable_sort(fields, {}, &Fields::value_type::first);
    std::string out;
    out.reserve(1024);
    out += '{';
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Passes over a member whose successor has the same key. Fields b:1, a:2, b:3 sort to a:2,
        // b:1, b:3; b:1 is skipped and {"a":2,"b":3} is written.
        if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first)
            continue;
        if (out.size() > 1)
            out += ',';
        quote(out, fields[i].first);
        out += ':';
        // Values go in as they are, so whoever fills the fields must already have turned them into
        // JSON text, strings with their quotes.
        out += fields[i].second;
    }
    out += '}';
    return out;
}

void previewFields(Fields& fields, const std::optional<std::string>& reason, const AgentRequest& request,
                   const std::optional<std::string>& label, const std::optional<Monitor>& monitor, bool busy,
                   bool check, const std::vector<StatusSnapshot::Preview>& shown) {
    // Session and agent must both match. A session's panel that belongs to another agent is not
    // the requester's own, though it still counts among the shown ones.
    const auto own = std::ranges::find_if(shown, [&](const StatusSnapshot::Preview& p) {
        return p.session == request.session && p.agent == request.agent;
    });
    const bool ownWindow = own != shown.end();
    // A requester with a panel needs no further room; another needs slots for one panel more than
    // are shown, so with two open it asks for 3. The monitor is tested first because the slots
    // call dereferences it.
    const bool ready =
        monitor && !busy &&
        (ownWindow || !AgentRequest::slots(*monitor, static_cast<int>(shown.size()) + 1).empty());

    fields.emplace_back("ok", boolean(!reason));
    fields.emplace_back("agent", jsonText(AgentRequest::rawValue(request.agent)));
    fields.emplace_back("display", jsonText(label.value_or("")));
    fields.emplace_back("ready", boolean(ready));
    fields.emplace_back("ownWindow", boolean(ownWindow));
    fields.emplace_back("activePreviews", std::to_string(shown.size()));
    fields.emplace_back("mode", jsonText(check ? "offscreen" : "live"));
    fields.emplace_back("expiresAfterSeconds", std::to_string(static_cast<int>(AgentWindows::lifetime)));
    if (reason)
        fields.emplace_back("reason", jsonText(*reason));
    // Without a panel of its own, `own` is the end iterator and must not be dereferenced. These
    // four members are then left out of the reply, not written as false.
    if (ownWindow && monitor) {
        bool overlap = false;
        for (const StatusSnapshot::Preview& other : shown)
            if (other.session != request.session && other.frame.intersects(own->frame))
                overlap = true;
        fields.emplace_back("onTarget", boolean(monitor->visible.contains(own->frame)));
        fields.emplace_back("nonActivating", boolean(own->ignoresMouse));
        fields.emplace_back("visible", boolean(own->visible));
        fields.emplace_back("overlap", boolean(overlap));
    }
}

/// Whether the device hub could be started now; reads its bundle and the running apps only when the
/// watcher's own conditions hold.
bool hubReady(const StatusSnapshot::Native& facts) {
    return facts.hubGate && facts.hubAvailable();
}

/// Whether the Playwright cache holds a usable browser, read only when the reply depends on it.
std::optional<bool> browserInstalled(const StatusSnapshot::Native& facts, bool check) {
    // In each of these cases nativeFields settles "browserReady" without the cache: no frame or a
    // busy route makes it false, a check makes it true once those two pass, and without staged
    // browsers the empty answer counts as false.
    if (!facts.frame || facts.busy || check || !facts.browsers)
        return std::nullopt;
    return facts.browserInstalled();
}

void nativeFields(Fields& fields, const StatusSnapshot::Native& facts, bool check, bool ownPlaywright,
                  bool hubReady, std::optional<bool> browserInstalled) {
    fields.emplace_back("accessibility", boolean(facts.access != WindowAccess::none));
    fields.emplace_back("watchActive", boolean(facts.watchActive));
    fields.emplace_back("windowAccess", jsonText(facts.access.rawValue()));
    // The nested object is already JSON text, so it is added without jsonText, which would turn it
    // into a quoted string.
    fields.emplace_back("appAccess", write({{"deviceHub", boolean(facts.deviceHubAccess)},
                                            {"simulator", boolean(facts.simulatorAccess)},
                                            {"chromeForTesting", boolean(facts.chromeForTestingAccess)}}));
    fields.emplace_back("routed", std::to_string(facts.routed));
    fields.emplace_back("nativeBusy", boolean(facts.busy));
    // Also guards the frame's dereference for "chromiumArgs", a member that is present only while
    // this is true.
    const bool ready = facts.frame.has_value() && !facts.busy;
    fields.emplace_back("nativeReady", boolean(ready));
    fields.emplace_back("watchKinds", list({"testBrowser", "deviceHub", "simulator", "android"}));
    if (ready)
        fields.emplace_back("chromiumArgs", list(facts.frame->chromium()));
    fields.emplace_back("deviceHubReady", boolean(hubReady));
    fields.emplace_back("browserMode", jsonText("staged"));
    fields.emplace_back("browserReady", boolean(facts.frame.has_value() && !facts.busy &&
                                                (check || browserInstalled.value_or(false))));
    fields.emplace_back("ownPlaywright", boolean(ownPlaywright));
}

/// Whether the bridge's thread can answer `request` itself: a status request from a requester without a
/// staged browser's lease (whether the browser still runs only the main thread can tell), while no
/// installed device hub has its conditions hold (whether it runs takes the window server, likewise).
bool answerable(const StatusSnapshot& snapshot, const AgentRequest& request, std::int32_t peer) {
    if (request.operation != AgentRequest::Operation::status)
        return false;
    // A lease stands in the way only if agent, session and peer all match; leases of other
    // requesters do not.
    const BrowserOwner owner{request.agent, request.session, peer};
    if (std::ranges::find(snapshot.native.leases, owner) != snapshot.native.leases.end())
        return false;
    return !(snapshot.native.hubGate && snapshot.native.hubInstalled());
}

} // namespace

// Written as text and parsed back, so that the value and the text form come from the same field
// code.
nlohmann::json StatusReply::previews(const std::optional<std::string>& reason, const AgentRequest& request,
                                     const std::optional<std::string>& label,
                                     const std::optional<Monitor>& monitor, bool busy, bool check,
                                     const std::vector<StatusSnapshot::Preview>& shown) {
    Fields fields;
    previewFields(fields, reason, request, label, monitor, busy, check, shown);
    return nlohmann::json::parse(write(std::move(fields)));
}

nlohmann::json StatusReply::native(const StatusSnapshot::Native& facts, bool check, bool ownPlaywright) {
    facts.refresh();
    Fields fields;
    nativeFields(fields, facts, check, ownPlaywright, hubReady(facts), browserInstalled(facts, check));
    return nlohmann::json::parse(write(std::move(fields)));
}

std::string StatusReply::text(const StatusSnapshot& snapshot, const AgentRequest& request,
                              bool ownPlaywright) {
    // hubReady may ask the window server through hubAvailable, so the bridge's thread uses the
    // overload below with the answer given.
    return text(snapshot, request, ownPlaywright, hubReady(snapshot.native),
                browserInstalled(snapshot.native, snapshot.check));
}

std::string StatusReply::text(const StatusSnapshot& snapshot, const AgentRequest& request, bool ownPlaywright,
                              bool hubReady, std::optional<bool> browserInstalled) {
    static const std::vector<StatusSnapshot::Preview> none;
    // Both branches are const lvalues of one type, so the reference binds without copying the
    // previews.
    const auto& shown = snapshot.stale() ? none : snapshot.previews;
    // Looks by session alone, unlike previewFields. If agent A asks about a session whose panel
    // belongs to agent B, the reason is set, "ok" turns false and "ownWindow" stays false.
    const auto session = std::ranges::find_if(
        shown, [&](const StatusSnapshot::Preview& p) { return p.session == request.session; });
    std::optional<std::string> reason;
    if (session != shown.end() && session->agent != request.agent)
        reason = wrongOwner;
    Fields fields;
    // At most 13 preview fields, 13 native ones and "watchEnabled" are added, 27 in all, so the
    // vector does not grow.
    fields.reserve(32);
    previewFields(fields, reason, request, snapshot.label, snapshot.monitor, snapshot.busy, snapshot.check,
                  shown);
    nativeFields(fields, snapshot.native, snapshot.check, ownPlaywright, hubReady, browserInstalled);
    fields.emplace_back("watchEnabled", boolean(snapshot.watchEnabled));
    return write(std::move(fields));
}

nlohmann::json StatusReply::of(const StatusSnapshot& snapshot, const AgentRequest& request,
                               bool ownPlaywright) {
    snapshot.native.refresh();
    return nlohmann::json::parse(text(snapshot, request, ownPlaywright));
}

std::optional<std::string> StatusReply::direct(const StatusSnapshot& snapshot, const AgentRequest& request,
                                               std::int32_t peer) {
    // Must come before answerable, which reads hubInstalled, and before the browser check, or both
    // could answer from before the latest changes.
    snapshot.native.refresh();
    if (!answerable(snapshot, request, peer))
        return std::nullopt;
    // Both false values follow from answerable: the requester holds no lease, so no leased browser
    // of its own can run, and the hub's conditions fail or its bundle is absent.
    return text(snapshot, request, false, false, browserInstalled(snapshot.native, snapshot.check));
}

std::optional<std::string> StatusReply::direct(const std::shared_ptr<const StatusSnapshot>& snapshot,
                                               const AgentLine& line, std::int32_t peer, StatusMemo& memo) {
    // The snapshot must not be null; StatusBoard::latest() gives null until the first publish.
    const StatusSnapshot::Native& facts = snapshot->native;
    // Without a lease the reply does not depend on the peer, and the same bytes are the same request.
    const bool unleased = facts.leases.empty();
    const StatusMemo::Entry* kept = unleased ? memo.find(snapshot.get(), line.text()) : nullptr;
    // A kept line was a status request when it was stored, so it skips decoding here. Other lines
    // leave before the refresh.
    if (!kept && (!line.request() || line.request()->operation != AgentRequest::Operation::status))
        return std::nullopt;
    facts.refresh();
    if (kept) {
        // The live facts are read for a kept reply as for a new one.
        if (facts.hubGate && facts.hubInstalled())
            return std::nullopt;
        // Two empty answers compare equal, which covers replies that never read the cache. If the
        // answers differ, control falls through and a new reply replaces the kept one.
        if (kept->browserInstalled == browserInstalled(facts, snapshot->check))
            return kept->text;
    }
    // Arriving here from a kept entry, the line may not have been decoded yet; this call does it.
    const auto& request = line.request();
    if (!request || !answerable(*snapshot, *request, peer))
        return std::nullopt;
    // Read once and used for both the text and the memo, so the entry records the very answer its
    // text was made from.
    const auto installed = browserInstalled(facts, snapshot->check);
    auto reply = text(*snapshot, *request, false, false, installed);
    if (unleased)
        memo.keep({snapshot, std::string(line.text()), installed, reply});
    return reply;
}

} // namespace lumaro
