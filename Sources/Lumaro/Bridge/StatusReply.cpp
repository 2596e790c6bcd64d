// The status reply: the native half's keys added to the preview registry's reply.
#include "Bridge/StatusReply.h"

namespace lumaro {

// Turns the facts into reply keys, deriving two of them: nativeReady from the frame and the busy
// flag, and browserReady from that result and a usable browser.
void StatusReply::add(nlohmann::json& reply, const Native& facts, bool watchEnabled) {
    if (!reply.is_object())
        return;
    // With a frame but busy true this is false, so browserReady is false too, even when a browser
    // is usable.
    const bool ready = facts.frame.has_value() && !facts.busy;
    // get_ref throws on a value of another type, so the object check must come first.
    auto& keys = reply.get_ref<nlohmann::json::object_t&>();
    const auto set = [&keys](const char* key, nlohmann::json value) {
        // Unlike emplace, this overwrites a key that is already there.
        keys.insert_or_assign(key, std::move(value));
    };
    set("accessibility", facts.access != WindowAccess::none);
    set("watchActive", facts.watchActive);
    set("windowAccess", facts.access.rawValue());
    nlohmann::json apps(nlohmann::json::value_t::object);
    apps.emplace("deviceHub", facts.deviceHubAccess);
    apps.emplace("simulator", facts.simulatorAccess);
    apps.emplace("chromeForTesting", facts.chromeForTestingAccess);
    set("appAccess", std::move(apps));
    set("routed", facts.routed);
    set("nativeBusy", facts.busy);
    set("nativeReady", ready);
    // Four plain strings make a JSON array, built on the first call and copied into each reply.
    static const nlohmann::json kinds = {"testBrowser", "deviceHub", "simulator", "android"};
    set("watchKinds", kinds);
    // ready implies that the frame holds a value, which the dereference needs; otherwise the key
    // is not set at all.
    if (ready)
        set("chromiumArgs", facts.frame->chromium());
    set("deviceHubReady", facts.hubReady);
    set("browserMode", "staged");
    set("browserReady", ready && facts.browserUsable);
    set("ownPlaywright", facts.ownPlaywright);
    set("watchEnabled", watchEnabled);
}

} // namespace lumaro
