// The folders searched for the agent CLIs: fixed places, our own PATH and where Linux node managers put them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumaro {

/// Looks at the home folder afresh on every call; any thread.
struct AgentCliFolders {
    /// In search order, each folder once: the twelve fixed folders, then, of those that are folders, the
    /// absolute folders of the PATH in `environment`, nvm's versions (its default alias's first, then the
    /// newest), pnpm's and fnm's folders and the bin folder of the prefix that ~/.npmrc names.
    static std::vector<std::string> list(const std::filesystem::path& home,
                                         const std::map<std::string, std::string>& environment);
};

} // namespace lumaro
