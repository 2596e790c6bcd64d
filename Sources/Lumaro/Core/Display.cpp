// The connected displays as placement monitors and menu rows.
#include "Core/Display.h"

#include <cmath>

namespace lumaro {

namespace {

std::string sizeText(const Rect& frame) {
    return std::to_string(static_cast<long long>(std::trunc(frame.width))) + " \u00d7 " +
           std::to_string(static_cast<long long>(std::trunc(frame.height)));
}

} // namespace

std::vector<Display> Display::connected(const DisplaySource& source) {
    std::vector<Display> displays;
    for (const ScreenInfo& screen : source.screens()) {
        Monitor model{screen.uuid.value_or(""), screen.visible, screen.mirrored};
        TargetChoice choice;
        choice.id = model.id;
        choice.label =
            screen.builtin && screen.name.find("Retina") != std::string::npos ? "MacBook" : screen.name;
        choice.detail = sizeText(screen.frame);
        choice.builtin = screen.builtin;
        choice.available = model.canHoldPanel();
        displays.push_back({std::move(model), screen.frame, std::move(choice)});
    }
    return displays;
}

std::optional<Display> Display::resolve(const std::optional<std::string>& id,
                                        const std::vector<Display>& displays) {
    const auto index = Monitor::find(id, models(displays));
    return index ? std::optional<Display>(displays[*index]) : std::nullopt;
}

std::vector<Monitor> Display::models(const std::vector<Display>& displays) {
    std::vector<Monitor> monitors;
    monitors.reserve(displays.size());
    for (const Display& display : displays)
        monitors.push_back(display.model);
    return monitors;
}

} // namespace lumaro
