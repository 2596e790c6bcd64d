// The design samples: the main views rendered from fixed sample data into PNG files, never from the real
// desktop.
#pragma once

#include <optional>
#include <string>

namespace lumaro {

struct DesignSamples {
    DesignSamples() = delete;

    /// Every sample into `folder` (made with its parents), German unless SAMPLE_EN is set, dark where the
    /// samples allow it when SAMPLE_DARK is set; an empty `folder` is the working folder. The first failure
    /// ends the run; what was written stays.
    static std::optional<std::string> renderSamples(const std::string& folder);
    /// The five overview images.
    static std::optional<std::string> renderOverview(const std::string& folder, bool german);
    /// The seven app-access images; reads SAMPLE_DARK itself.
    static std::optional<std::string> renderAccess(const std::string& folder, bool german);
    /// The two images of the agents and display setup window.
    static std::optional<std::string> renderSetup(const std::string& folder, bool german, bool dark);
    /// The two agent previews.
    static std::optional<std::string> renderAgents(const std::string& folder, bool german);
    /// The six status menus.
    static std::optional<std::string> renderMenus(const std::string& folder, bool german, bool dark);
};

} // namespace lumaro
