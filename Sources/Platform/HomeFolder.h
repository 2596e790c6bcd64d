// The user's home folder: HOME when it is set and absolute, otherwise the password entry.
#pragma once

#include <filesystem>
#include <optional>

namespace lumaro {

struct HomeFolder {
    /// Nothing when neither gives an absolute folder.
    static std::optional<std::filesystem::path> current();
};

} // namespace lumaro
