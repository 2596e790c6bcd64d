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
        choice.available = model.panel().has_value();
        displays.push_back({std::move(model), screen.frame, std::move(choice)});
    }
    return displays;
}

} // namespace lumaro
