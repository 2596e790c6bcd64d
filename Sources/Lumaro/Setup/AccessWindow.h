// The app-access window: discovery, the access request and its poll, and the app-file actions.
#pragma once

#include "AccessSnapshot.h"
#include "MainLoop.h"
#include "Setup/AccessServices.h"
#include "Setup/SetupModel.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

/// Main thread only. The window and its model exist together: built by `show`, dropped when the window
/// closes, so the next `show` starts from a fresh scan.
class AccessWindow : public QObject {
    Q_OBJECT
public:
    using Scan = std::function<AccessSnapshot()>;
    using Send = std::function<void(const std::vector<std::string>&)>;

    /// `scan` gives a fresh discovery, `send` takes a submitted request. `services` (the shell, the app
    /// register, the system version) and `loop` (the poll's and the copy reset's timers) outlive us.
    AccessWindow(bool german, Scan scan, Send send, const AccessServices& services, MainLoop& loop,
                 QObject* parent = nullptr);
    ~AccessWindow() override;

    /// Opens the window, or rescans and raises the one that exists. With `verify` the window is built (or
    /// rescanned) but never shown.
    void show(bool verify);
    /// The window became active again: rescan.
    void windowDidBecomeKey();
    /// The window is closing: ends the poll and the copy reset, drops the window and the model.
    void windowWillClose();

    /// The application's discovery.
    static AccessSnapshot discover(const AccessServices& services) { return services.discover(); }

    SetupModel* model() const { return model_; }
    QWidget* window() const { return window_; }

    /// Seconds between two rescans after a request, and how many at most.
    static constexpr double pollInterval = 1;
    static constexpr int pollPasses = 30;
    /// How long a copied path shows as copied.
    static constexpr double copiedFor = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void submit();
    void locate(SetupApp app, bool copy);
    void pollPass(std::shared_ptr<bool> cancelled, int pass);

    const bool german;
    const Scan scan;
    const Send send;
    const AccessServices& services;
    MainLoop& loop;
    /// Set to true to cancel; the reference stays until the next one replaces it.
    std::shared_ptr<bool> copyReset;
    std::shared_ptr<bool> poll;
    QPointer<QWidget> window_;
    QPointer<SetupModel> model_;
};

} // namespace lumaro
