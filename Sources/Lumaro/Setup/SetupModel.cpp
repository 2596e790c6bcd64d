// The app-access window's model: the selection on show, the window's actions and the flags of its last
// actions.
#include "Setup/SetupModel.h"

namespace lumaro {

SetupModel::SetupModel(AccessSnapshot snapshot, QObject* parent) : QObject(parent) {
    selection.snapshot = std::move(snapshot);
}

void SetupModel::edit(const std::function<void(SetupSelection&)>& change) {
    change(selection);
    publish();
}

void SetupModel::setCopied(std::optional<SetupApp> app) {
    copied = app;
    publish();
}

void SetupModel::setIssue(bool value) {
    issue = value;
    publish();
}

} // namespace lumaro
