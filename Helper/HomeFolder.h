// The current user's home folder, by the rule the application uses too.
#pragma once

#include <filesystem>
#include <optional>

namespace lumaro::mcp {

/// HOME when it is set and absolute, else the password entry's home; nothing when neither gives one.
std::optional<std::filesystem::path> homeFolder();

} // namespace lumaro::mcp
