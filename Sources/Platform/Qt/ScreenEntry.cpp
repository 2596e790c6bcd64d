// The display rules: y-up frames against the primary screen, identifiers, built-in and mirrored screens.
#include "Qt/ScreenEntry.h"

#include "Qt/DisplayUuid.h"

namespace lumaro {

namespace {

// Top-left coordinates to y-up global ones, the primary screen's bottom-left being the origin.
Rect yUp(const Rect& r, const Rect& primary) {
    return {r.x - primary.x, primary.maxY() - r.maxY(), r.width, r.height};
}

} // namespace

bool ScreenEntry::builtinName(const std::string& name) {
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

std::vector<ScreenInfo> ScreenEntry::infos(const std::vector<ScreenEntry>& entries) {
    std::vector<ScreenInfo> result;
    if (entries.empty())
        return result;
    const Rect primary = entries.front().geometry;
    for (const ScreenEntry& entry : entries) {
        ScreenInfo info;
        info.name = entry.name;
        info.frame = yUp(entry.geometry, primary);
        info.visible = yUp(entry.available.value_or(entry.geometry), primary);
        if (!entry.uuid)
            info.uuid = displayUuid(entry.manufacturer, entry.model, entry.serial, entry.name);
        else if (!entry.uuid->empty())
            info.uuid = *entry.uuid;
        info.builtin = entry.builtin.value_or(builtinName(entry.name));
        if (entry.mirrored) {
            info.mirrored = *entry.mirrored;
        } else {
            // Mirrored outputs show the same picture, so the window system gives them the same frame.
            for (const ScreenEntry& other : entries)
                if (&other != &entry && other.geometry == entry.geometry)
                    info.mirrored = true;
        }
        result.push_back(std::move(info));
    }
    return result;
}

} // namespace lumaro
