// The state of the access window as a plain value: latest scan, ticked and requested apps, the page on show.
#include "SetupSelection.h"

namespace lumaro {

namespace {

std::set<SetupApp> stillMissing(const std::set<SetupApp>& apps, const AccessSnapshot& snapshot) {
    std::set<SetupApp> result;
    for (SetupApp app : apps)
        if (snapshot.missing(app))
            result.insert(app);
    return result;
}

} // namespace

// The snapshot decides the order, and a requested app it does not list is left out.
std::vector<SetupApp> SetupSelection::pending() const {
    std::vector<SetupApp> result;
    for (SetupApp app : snapshot.apps())
        if (requested.contains(app))
            result.push_back(app);
    return result;
}

std::vector<SetupApp> SetupSelection::files() const {
    if (page != Page::files)
        return pending();
    std::vector<SetupApp> result;
    for (SetupApp app : snapshot.apps())
        if (snapshot.missing(app))
            result.push_back(app);
    return result;
}

void SetupSelection::choose(SetupApp app, bool enabled) {
    if (!snapshot.targeted || !snapshot.missing(app))
        return;
    if (enabled)
        selected.insert(app);
    else
        selected.erase(app);
}

void SetupSelection::refresh(const AccessSnapshot& next) {
    snapshot = next;
    // Ticks do not survive an untargeted scan, even for apps that still lack access; requests do.
    selected = snapshot.targeted ? stillMissing(selected, snapshot) : std::set<SetupApp>{};
    requested = stillMissing(requested, snapshot);
}

void SetupSelection::submit(const AccessSnapshot& current,
                            const std::function<void(const std::vector<std::string>&)>& send) {
    // The ticked apps may have gained access since the last scan. If that empties the set, the
    // page stays and send is not called.
    refresh(current);
    if (selected.empty())
        return;
    std::vector<std::string> ids;
    for (SetupApp app : current.apps())
        if (selected.contains(app))
            ids.emplace_back(app.rawValue());
    // Adds to earlier requests that are still open. The identifiers have to be collected before
    // selected is cleared below.
    requested.insert(selected.begin(), selected.end());
    page = Page::result;
    selected.clear();
    // Comes last, so a callback that reads this selection already finds the result page and the
    // new requests.
    send(ids);
}

} // namespace lumaro
