// The order of versioned cache folders: last path components compared numerically aware, greatest first.
#pragma once

#include <filesystem>

namespace lumaro {

/// Strict weak order for std::stable_sort: a before b when a's last component is the greater, comparing
/// runs of digits by value and everything else character by character ("chromium-1200" before
/// "chromium-999", "webkit-2100" before "chromium-1200").
bool newestVersionFirst(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace lumaro
