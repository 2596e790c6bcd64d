// The user's home folder: HOME when it is set and absolute, otherwise the password entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

struct HomeFolder {
    /// Nothing when neither gives an absolute folder.
    static std::optional<std::filesystem::path> current();
    /// The current home folder as text; "" when there is none.
    static std::string path();
    /// `Library/Application Support/Lumaro` under the home folder; "" when there is no home folder.
    static std::string support();
    /// Creates `folder` and any missing parents with mode 0700; an existing folder is left as it is.
    /// Returns 0 or the errno of the failure.
    static int makeFolders(const std::string& folder);
};

} // namespace lumaro
