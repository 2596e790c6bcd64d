// The application as the self-checks drive it: the controller's menu, popover, overview and window test.
#pragma once

#include "SelfTest/SelfCheckHost.h"

namespace lumaro {

class Controller;

/// Main thread only; the controller outlives it.
class ControllerCheckHost final : public SelfCheckHost {
public:
    explicit ControllerCheckHost(Controller& controller) : controller_(controller) {}

    const DisplaySource& displaySource() const override;
    StatusItem* statusItem() const override;
    PlacementTest* placement() const override;
    bool busy() const override;
    Modes modes() const override;
    MainLoop& eventLoop() override;
    std::optional<std::string> storedChoice() const override;

    MenuState menu() override;
    void choose(const std::string& id) override;
    void toggle() override;
    void openOverview() override;

    bool popoverShown() const override;
    std::optional<HostedMenu> hostedMenu() const override;
    void chooseInHostedMenu(const std::string& id) override;
    void toggleInHostedMenu() override;

    QCoro::Task<> scanOverview() override;
    OverviewState overview() const override;
    void chooseInOverview(const std::string& id) override;

private:
    Controller& controller_;
};

} // namespace lumaro
