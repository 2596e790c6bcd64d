// The window overview's controller: its model, its own window inventory, the window and the scan loop.
#pragma once

#include "DeskWindow.h"
#include "DisplaySource.h"
#include "Inventory/Cancellation.h"
#include "Inventory/DesktopServices.h"
#include "Inventory/Inventory.h"
#include "Lifetime.h"
#include "MainLoop.h"
#include "Overview/DesktopModel.h"
#include "Overview/Overview.h"
#include "Overview/OverviewWindow.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

/// Main thread only. The inventory's answers come back on the main loop; everything started while the
/// window was open is dropped when it closes.
class Workspace : public QObject {
    Q_OBJECT
public:
    /// `displays`, `desktop` (nothing without a desktop to read) and `loop` outlive the workspace.
    Workspace(bool german, DisplaySource& displays, DesktopServices* desktop, MainLoop& loop,
              QObject* parent = nullptr);
    ~Workspace() override;

    DesktopModel model;

    /// Copies the AI-display choice and the busy flag into the model and rebuilds its displays.
    void sync(const std::optional<std::string>& selected, bool busy);
    /// Builds the window once; unless `verify`, brings it to the front and (re)starts the scan loop.
    void show(bool verify);
    /// One scan of the running applications' windows into the model; returns at once while one runs.
    QCoro::Task<> scan();

    /// Opens the app-access setup; the model's permission action calls it.
    std::function<void()> showAccess = [] {};

    /// The overview window; nothing until shown and again after it closed.
    OverviewWindow* window() const { return window_; }
    /// The root view in the window.
    Overview* view() const { return view_; }

    static constexpr double interval = 2.0;
    static constexpr const char* frameKey = "Overview";

Q_SIGNALS:
    /// A scan started by `scan()` has ended.
    void scanned();

private:
    void watch();
    void tick(Cancellation poll);
    /// One scan for a task; `done` runs on the main thread when it ends, also when it was skipped.
    void scanFor(Cancellation task, std::function<void()> done);
    /// The processes of the snapshot's windows whose icon the model does not hold.
    std::vector<std::int32_t> missingIcons(const Snapshot& snapshot) const;
    void apply(const Snapshot& snapshot, const std::map<std::int32_t, IconImage>& fetched);
    void refresh();
    void move(const DeskWindow& window, const std::string& display);
    void windowWillClose();
    void saveFrame();
    void restoreFrame();

    DisplaySource& displays_;
    DesktopServices* desktop_;
    MainLoop& loop_;
    std::unique_ptr<Inventory> inventory_;
    std::optional<Cancellation> poll_;
    std::optional<Cancellation> oneShot_;
    /// Cancelled when the window closes: every task of the open window holds it.
    Cancellation open_;
    QPointer<OverviewWindow> window_;
    QPointer<Overview> view_;
    const bool german_;
    bool verifyBuilt_ = false;
    Lifetime alive_;
};

} // namespace lumaro
