// The state of the access window as a plain value: latest scan, ticked and requested apps, the page on show.
#pragma once

#include "AccessSnapshot.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lumaro {

struct SetupSelection {
    enum class Page { chooser, result, files };

    AccessSnapshot snapshot;
    /// Ticked for the next request: only apps still lacking access, and only on a targeted snapshot.
    std::set<SetupApp> selected;
    /// Requested and still lacking access.
    std::set<SetupApp> requested;
    Page page = Page::chooser;

    /// The requested apps in catalogue order.
    std::vector<SetupApp> pending() const;
    /// On page files every app lacking access, elsewhere the pending ones; the apps whose files are shown.
    std::vector<SetupApp> files() const;

    /// Ticks or unticks an app; ignored unless the snapshot is targeted and the app lacks access.
    void choose(SetupApp app, bool enabled);
    /// Takes a new scan and trims both sets to the apps that still lack access; the page stays.
    void refresh(const AccessSnapshot& next);
    /// Refreshes with `current`, then, when something is still ticked, moves the ticked apps to requested,
    /// shows the result page and finally hands `send` their bundle identifiers in catalogue order.
    void submit(const AccessSnapshot& current,
                const std::function<void(const std::vector<std::string>&)>& send);
};

} // namespace lumaro
