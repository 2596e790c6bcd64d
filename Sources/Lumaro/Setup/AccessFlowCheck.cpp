// The offscreen check of the app-access flow: a real access window on a made-up discovery and a recorder.
#include "Setup/AccessFlowCheck.h"

#include <memory>

namespace lumaro {

bool AccessFlowCheck::verifyAccessFlow(std::FILE* out) const {
    auto fake = std::make_shared<AccessSnapshot>();
    fake->installed = {SetupApp::deviceHub, SetupApp::chrome, SetupApp::webkit};
    fake->allowed = {SetupApp::deviceHub};
    fake->targeted = true;
    // The snapshot knows no locations; installed stays the set of the apps the check works with.
    auto batches = std::make_shared<std::vector<std::vector<std::string>>>();
    AccessWindow window(
        true, scanThrough([fake] { return *fake; }),
        sendThrough([batches](const std::vector<std::string>& ids) { batches->push_back(ids); }), services,
        loop);

    window.show(true);
    SetupModel* model = window.model();
    if (!model)
        return false;
    if (!model->selection.selected.empty() || !batches->empty())
        return false;
    model->edit([](SetupSelection& s) {
        s.choose(SetupApp::chrome, true);
        s.choose(SetupApp::webkit, true);
    });
    model->request();
    // A second request with nothing new chosen must send nothing: one batch with both ids is
    // expected below, not two.
    model->request();
    const std::vector<std::vector<std::string>> expected{
        {"com.google.chrome.for.testing", "org.webkit.Playwright"}};
    if (*batches != expected || model->selection.page != SetupSelection::Page::result ||
        model->selection.pending() != std::vector<SetupApp>{SetupApp::chrome, SetupApp::webkit})
        return false;

    fake->allowed.insert(SetupApp::chrome);
    // Plays the user's return to the window, which has to rescan by itself; Chrome, now allowed,
    // must then leave `requested`.
    window.windowDidBecomeKey();
    if (model->selection.requested != std::set<SetupApp>{SetupApp::webkit})
        return false;

    fake->allowed.insert(SetupApp::webkit);
    model->refresh();
    // Also passes when the refresh has emptied `requested`.
    for (SetupApp app : model->selection.requested)
        if (!model->selection.snapshot.allowed.contains(app))
            return false;

    model->close();
    if (window.model())
        return false;

    window.show(true);
    // Closing dropped the model, so the old pointer is dead and has to be fetched again.
    model = window.model();
    if (!model || !model->selection.selected.empty() || batches->size() != 1)
        return false;
    model->close();
    std::fprintf(out, "%s\n", successLine);
    return true;
}

} // namespace lumaro
