// The application as the self-checks drive it: the controller's menu, popover, overview and window test.
#include "Core/ControllerCheckHost.h"

#include "Core/Controller.h"
#include "Menu/MenuView.h"

namespace lumaro {

namespace {

SelfCheckHost::MenuState stateOf(const MenuContent& content) {
    return {content.selected, content.headline, content.detail};
}

const MenuView* hostedView(Popover& pop) {
    return qobject_cast<const MenuView*>(pop.content());
}

} // namespace

const DisplaySource& ControllerCheckHost::displaySource() const {
    return controller_.displaySource();
}

StatusItem* ControllerCheckHost::statusItem() const {
    return controller_.statusItem();
}

PlacementTest* ControllerCheckHost::placement() const {
    return controller_.placement();
}

bool ControllerCheckHost::busy() const {
    return controller_.busy();
}

SelfCheckHost::Modes ControllerCheckHost::modes() const {
    const Switches& switches = controller_.modes();
    return {switches.checking, switches.menuCheck, switches.withoutAccess};
}

MainLoop& ControllerCheckHost::eventLoop() {
    return controller_.eventLoop();
}

std::optional<std::string> ControllerCheckHost::storedChoice() const {
    return controller_.preferences()->string("selectedDisplayUUID");
}

SelfCheckHost::MenuState ControllerCheckHost::menu() {
    return stateOf(controller_.menu());
}

void ControllerCheckHost::choose(const std::string& id) {
    controller_.menu().choose(id);
}

void ControllerCheckHost::toggle() {
    controller_.menu().toggle();
}

void ControllerCheckHost::openOverview() {
    controller_.menu().overview();
}

bool ControllerCheckHost::popoverShown() const {
    return controller_.popover().shown();
}

std::optional<SelfCheckHost::HostedMenu> ControllerCheckHost::hostedMenu() const {
    const MenuView* view = hostedView(controller_.popover());
    if (!view)
        return std::nullopt;
    const QSize size = view->sizeHint().expandedTo(view->minimumSize()).boundedTo(view->maximumSize());
    return HostedMenu{stateOf(view->content()), {double(size.width()), double(size.height())}};
}

void ControllerCheckHost::chooseInHostedMenu(const std::string& id) {
    const MenuView* view = hostedView(controller_.popover());
    if (!view)
        return;
    // Copied first: choosing rebuilds the hosted view, and with it the closure being called.
    const auto choose = view->content().choose;
    choose(id);
}

void ControllerCheckHost::toggleInHostedMenu() {
    const MenuView* view = hostedView(controller_.popover());
    if (!view)
        return;
    const auto toggle = view->content().toggle;
    toggle();
}

QCoro::Task<> ControllerCheckHost::scanOverview() {
    return controller_.workspace().scan();
}

SelfCheckHost::OverviewState ControllerCheckHost::overview() const {
    const DesktopModel& model = controller_.workspace().model;
    return {model.screens(), model.windows(), model.selected(), model.scope(), model.message()};
}

void ControllerCheckHost::chooseInOverview(const std::string& id) {
    controller_.workspace().model.choose(id);
}

} // namespace lumaro
