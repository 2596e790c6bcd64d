// The app-access window's model: the selection on show, the window's actions and the flags of its last
// actions.
#pragma once

#include "SetupApp.h"
#include "SetupSelection.h"

#include <QObject>

#include <functional>
#include <optional>

namespace lumaro {

/// Main thread only. One per open window; every change of a published field is announced by `changed`.
class SetupModel : public QObject {
    Q_OBJECT
public:
    /// The snapshot on the chooser page with nothing ticked or requested; every action does nothing.
    explicit SetupModel(AccessSnapshot snapshot, QObject* parent = nullptr);

    /// Published.
    SetupSelection selection;
    std::function<void()> refresh = [] {};
    std::function<void()> request = [] {};
    std::function<void()> settings = [] {};
    std::function<void()> close = [] {};
    std::function<void(SetupApp)> copyPath = [](SetupApp) {};
    std::function<void(SetupApp)> reveal = [](SetupApp) {};
    /// Published: the app whose path was copied last, until the reset.
    std::optional<SetupApp> copied;
    /// Published: the last file action or the opening of the settings failed.
    bool issue = false;
    /// Published: an app file could not be registered during the last request.
    bool registrationFailed = false;

    /// Announces a change of the published fields made from outside.
    void publish() { Q_EMIT changed(); }
    /// Changes the selection in one step and announces it.
    void edit(const std::function<void(SetupSelection&)>& change);
    void setCopied(std::optional<SetupApp> app);
    void setIssue(bool value);

Q_SIGNALS:
    void changed();
};

} // namespace lumaro
