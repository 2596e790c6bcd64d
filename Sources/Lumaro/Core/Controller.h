// The application's delegate: its state, start-up, the AI-display choice, the status item and dispatch.
#pragma once

#include "AccessTrust.h"
#include "AgentRequest.h"
#include "Bridge/AgentBridge.h"
#include "Bundles/BundleRegistry.h"
#include "Bundles/PlistBundleReader.h"
#include "Core/Display.h"
#include "Core/Switches.h"
#include "DisplaySource.h"
#include "HomeFolder.h"
#include "Inventory/DesktopServices.h"
#include "Menu/MenuContent.h"
#include "Menu/StatusLine.h"
#include "Monitor.h"
#include "Native/NativeWindows.h"
#include "Overview/Workspace.h"
#include "Posix/InstanceLock.h"
#include "Posix/PosixAppLauncher.h"
#include "Posix/PosixProcessRunner.h"
#include "Posix/ProcRunningExecutables.h"
#include "Preview/AgentWindows.h"
#include "Qt/Defaults.h"
#include "Qt/Popover.h"
#include "Qt/QtDesktopShell.h"
#include "Qt/QtMainLoop.h"
#include "Qt/StatusItem.h"
#include "Route.h"
#include "SelfTest/PlacementTest.h"
#include "SelfTest/QtKeyWindows.h"
#include "SelfTest/SelfCheck.h"
#include "Setup/AccessServices.h"
#include "Setup/AccessWindow.h"
#include "Setup/SetupModelBeta.h"
#include "SystemVersionSource.h"
#include "Uuid.h"
#include "WatchDestination.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

class Controller : public QObject {
    Q_OBJECT
public:
    /// `arguments` are the process's command line. `lock` is the instance lock of this mode (app.lock or
    /// check.lock); the socket server starts only while it is held. `trust` and `system` decide the
    /// accessibility scope; with the windows of other applications, `desktop` lets the new-window watcher
    /// route them. Every service outlives us.
    Controller(std::vector<std::string> arguments, DisplaySource& displays, std::optional<InstanceLock> lock,
               const AccessTrust& trust, const SystemVersionSource& system,
               std::optional<DesktopServices> desktop = std::nullopt, QObject* parent = nullptr);
    ~Controller() override;

    /// The start-up sequence.
    void applicationDidFinishLaunching();
    /// Runs once when the application ends (menu, signal, end of a check): shuts down what must not
    /// outlive us and removes our socket file.
    void applicationWillTerminate();
    /// A second start of the application; always true.
    bool applicationShouldHandleReopen();

    /// The defaults store of this mode, one for the life of the controller.
    Defaults* preferences() const { return defaults.get(); }

    /// The request handler of the socket server: the reply value.
    QCoro::Task<nlohmann::json> dispatch(AgentRequest request, std::int32_t peer);
    /// The reply to a status request, made at once from the state as it is.
    nlohmann::json status(const AgentRequest& request, std::int32_t peer);

    /// The monitor of every connected display, in the screen list's order.
    std::vector<Monitor> screens() const;
    /// A placement self-test holds the route.
    bool busy() const { return route.current.has_value(); }
    /// Where routed windows and native operations go: the AI display in desktop coordinates.
    std::optional<WatchDestination> watchDestination() const;
    std::optional<WatchDestination> watchDestination(const std::optional<Display>& display) const;

    void select(const std::string& id);
    MenuContent menu();
    void showMenu();
    void update();
    void showSetup();
    /// Opens the app-access window, or rescans and raises the open one; for the menu, the setup window and
    /// the overview.
    void showAccess();
    void changed();
    /// Starts the window test, or cancels the running one.
    void toggle();

    // Read access for the views and tests.
    const std::optional<std::string>& selectedDisplay() const { return selected; }
    bool hasBridge() const { return bridge != nullptr; }
    bool interfaceGerman() const { return german; }
    StatusItem* statusItem() const { return item.get(); }
    Popover& popover() { return pop; }
    AgentWindows& previews() { return agentWindows; }
    NativeWindows& nativeWindows() const { return *native; }
    /// The window test; nothing without desktop services (no window server to watch the probe with).
    PlacementTest* placement() const { return placementTest.get(); }
    const DisplaySource& displaySource() const { return displays; }
    MainLoop& eventLoop() { return mainLoop; }
    const Switches& modes() const { return switches; }
    SetupModelBeta& setupModel() { return *beta; }
    /// Nothing until the setup window was first shown.
    QWidget* setupWindowWidget() const { return setupWindow; }
    /// Nothing until app access was first asked for.
    AccessWindow* accessWindowController() const { return accessWindow.get(); }
    /// The overview's controller, made on first use.
    Workspace& workspace();

    static constexpr const char* unavailableLog = "Lumaro MCP unavailable";

private:
    const std::vector<std::string> arguments;
    const Switches switches;
    const std::unique_ptr<Defaults> defaults;
    DisplaySource& displays;
    std::optional<InstanceLock> lock;
    const AccessTrust& trust;
    const SystemVersionSource& system;

    // The fields in their order; the window test keeps its task, probe panel, observation and timers in its
    // own object.
    QtMainLoop mainLoop;
    std::unique_ptr<SetupModelBeta> beta;
    QPointer<QWidget> setupWindow;
    std::optional<DesktopServices> desktop;
    // What native operations use to open apps and run their adapters.
    std::shared_ptr<const PlistBundleReader> bundleReader = std::make_shared<PlistBundleReader>();
    BundleRegistry applications{bundleReader};
    PosixAppLauncher launcher{*bundleReader};
    PosixProcessRunner runner;
    // What the app-access window reads and uses; the app register is the one native operations use.
    ProcRunningExecutables executables;
    QtDesktopShell shell;
    AccessServices access{applications, bundleReader, executables, trust,
                          system,       shell,        arguments,   HomeFolder::path()};
    std::unique_ptr<AccessWindow> accessWindow;
    std::unique_ptr<NativeWindows> native;
    AgentWindows agentWindows;
    std::unique_ptr<AgentBridge> bridge;
    const bool bridgeCheck;
    const Uuid owner;
    Popover pop;
    const std::string key = "selectedDisplayUUID";
    std::unique_ptr<StatusItem> item;
    const bool german;
    Route route;
    std::optional<std::string> selected;
    /// The menu's routing switch as stored; kept here because every status request reads it.
    bool routingPaused = false;
    const bool overviewCheck;
    const bool checking;
    const bool menuCheck;
    QtKeyWindows keys;
    std::unique_ptr<PlacementTest> placementTest;
    std::unique_ptr<SelfCheck> selfCheck;

    bool terminated = false;

    /// The setup model's display rows and choice from the menu's rows.
    void fillSetup();
    // The steps of the start-up.
    void routeNative();
    /// The bridge check routes to the built-in display, whatever the defaults hold.
    void chooseBuiltIn();
    void startBridge();
    /// The first start of the app opens the setup window where the mode allows it.
    void markFirstLaunch();
    void startSelfCheck(const std::optional<std::string>& restored);
    // The parts of the menu.
    /// One row a connected display; a display whose model is not the one found by its id is unavailable.
    std::vector<TargetChoice> menuRows(const std::vector<Display>& connected,
                                       const std::vector<Monitor>& models) const;
    StatusLine statusLine(const std::vector<Monitor>& models) const;
    /// The menu's actions, each doing nothing once we are gone.
    void connectMenu(MenuContent& content);
    std::unique_ptr<Workspace> workspace_;
};

} // namespace lumaro
