// One launch of a staged browser: its command line, the DevTools window it opens, and its endpoint file.
#pragma once

#include "NativeFrame.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct BrowserStart {
    /// The rectangle the browser window must fill, top-left-origin global points.
    NativeFrame frame;
    /// The private profile folder of this launch.
    std::filesystem::path profile;
    /// The page to open ("about:blank" when the request names none).
    std::string site;

    /// The browser's 13 command-line arguments: window position and size first, "--enable-automation" last.
    std::vector<std::string> arguments() const;

    /// The params object of "Target.createTarget": a new background window without focus on `frame`.
    nlohmann::json window() const;

    /// The WebSocket URL of the browser's DevTools endpoint from the whole text of its DevToolsActivePort
    /// file: a port of at least 1024 and "/devtools/browser/<uuid>" on two lines. Nothing for any other text.
    static std::optional<std::string> endpoint(std::string_view text);
};

} // namespace lumaro
