// Staged-browser launch arguments, the DevTools window parameters and the port-file parse.
#include "BrowserStart.h"

#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace lumaro {

namespace {

// Truncation toward zero, as the window arguments use, so both name the same rectangle. A NativeFrame only
// holds areas whose edges and sizes fit int.
int integer(double value) {
    return static_cast<int>(std::trunc(value));
}

std::string plainPath(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::optional<unsigned> port(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<std::string> BrowserStart::arguments() const {
    std::vector<std::string> out;
    out.reserve(13);
    for (const auto& argument : frame.chromium())
        out.emplace_back(argument);
    out.insert(out.end(), {
                              "--no-first-run",
                              "--no-default-browser-check",
                              "--disable-background-networking",
                              "--disable-sync",
                              "--disable-extensions",
                              "--disable-component-update",
                              "--user-data-dir=" + plainPath(profile),
                              "--remote-debugging-address=127.0.0.1",
                              // The browser picks a free port and writes it to DevToolsActivePort.
                              "--remote-debugging-port=0",
                              // The only window is the one Target.createTarget opens on the frame.
                              "--no-startup-window",
                              "--enable-automation",
                          });
    return out;
}

nlohmann::json BrowserStart::window() const {
    const Rect& area = frame.area();
    return {
        {"url", site},
        {"newWindow", true},
        {"background", true},
        {"focus", false},
        {"left", integer(area.minX())},
        {"top", integer(area.minY())},
        {"width", integer(area.width)},
        {"height", integer(area.height)},
    };
}

std::optional<std::string> BrowserStart::endpoint(std::string_view text) {
    // Only line feeds separate; a carriage return stays part of its line and spoils it.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto feed = text.find('\n');
        const std::string_view line = text.substr(0, feed);
        if (!line.empty()) {
            if (lines.size() == 2)
                return std::nullopt;
            lines.push_back(line);
        }
        if (feed == std::string_view::npos)
            break;
        text.remove_prefix(feed + 1);
    }
    if (lines.size() != 2)
        return std::nullopt;

    const auto number = port(lines[0]);
    if (!number || *number < 1024)
        return std::nullopt;

    constexpr std::string_view prefix = "/devtools/browser/";
    const std::string_view path = lines[1];
    if (!path.starts_with(prefix))
        return std::nullopt;
    // The canonical UUID and nothing after it; its letter case is kept in the URL.
    if (!Uuid::parse(path.substr(prefix.size())))
        return std::nullopt;

    return "ws://127.0.0.1:" + std::to_string(*number) + std::string(path);
}

} // namespace lumaro
