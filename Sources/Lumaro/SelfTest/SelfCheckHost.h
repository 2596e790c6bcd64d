// What the self-checks need of the application: its menu, popover, overview, window test and modes.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "DisplaySource.h"
#include "MainLoop.h"
#include "Qt/StatusItem.h"
#include "Size.h"
#include "WindowAccess.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class PlacementTest;

/// The application as the self-checks drive it, through the same actions its controls call. Main thread
/// only.
class SelfCheckHost {
public:
    /// What a menu shows: its choice and its status lines.
    struct MenuState {
        std::optional<std::string> selected;
        std::string headline;
        std::string detail;
    };
    /// The menu view a popover hosts, and the size the popover gives it (its fitting size).
    struct HostedMenu {
        MenuState menu;
        Size size;
    };
    /// What the overview's model holds.
    struct OverviewState {
        std::vector<DeskScreen> screens;
        std::vector<DeskWindow> windows;
        std::optional<std::string> selected;
        WindowAccess scope;
        /// Empty unless the last scan was partial.
        std::string message;
    };
    /// The switches of the command line the checks read.
    struct Modes {
        bool checking = false;
        bool menuCheck = false;
        bool withoutAccess = false;
    };

    virtual ~SelfCheckHost() = default;

    virtual const DisplaySource& displaySource() const = 0;
    virtual StatusItem* statusItem() const = 0;
    /// The window test; nothing without a window server.
    virtual PlacementTest* placement() const = 0;
    /// A window test holds the route.
    virtual bool busy() const = 0;
    virtual Modes modes() const = 0;
    virtual MainLoop& eventLoop() = 0;
    /// The AI-display choice the defaults hold.
    virtual std::optional<std::string> storedChoice() const = 0;

    /// The menu as it would be built now, and the actions of its controls.
    virtual MenuState menu() = 0;
    virtual void choose(const std::string& id) = 0;
    virtual void toggle() = 0;
    virtual void openOverview() = 0;

    virtual bool popoverShown() const = 0;
    /// The menu the popover hosts; nothing when it hosts none.
    virtual std::optional<HostedMenu> hostedMenu() const = 0;
    /// The hosted menu's row action and its window-test button; each does nothing without a hosted menu.
    virtual void chooseInHostedMenu(const std::string& id) = 0;
    virtual void toggleInHostedMenu() = 0;

    /// One scan of the overview's windows into its model.
    virtual QCoro::Task<> scanOverview() = 0;
    virtual OverviewState overview() const = 0;
    /// The AI-display choice as the overview's display map makes it.
    virtual void chooseInOverview(const std::string& id) = 0;
};

} // namespace lumaro
