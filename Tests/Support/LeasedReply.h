// The reply of a staged browser leased to a Playwright session, as both of its suites expect it.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace lumaro::test {

/// The permission bits of `path` itself, not of what a link points to.
inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

/// A verified start leased to its session: the reply names the connection file in `profile`, the profile
/// is private to the user and the file readable by the user alone.
inline testing::AssertionResult leasedReply(const nlohmann::json& reply,
                                            const std::filesystem::path& profile) {
    const std::filesystem::path file = profile / "connection.json";
    const nlohmann::json expected = {{"ok", true},
                                     {"mode", "live"},
                                     {"browserMode", "staged"},
                                     {"result", "bounds-verified"},
                                     {"focusChangedAtStart", false},
                                     {"native", "playwright"},
                                     {"connectionFile", file.string()}};
    if (reply != expected)
        return testing::AssertionFailure() << "reply " << reply.dump() << ", expected " << expected.dump();
    if (modeOf(profile) != 0700u)
        return testing::AssertionFailure() << "profile mode " << std::oct << modeOf(profile);
    if (modeOf(file) != 0600u)
        return testing::AssertionFailure() << "connection file mode " << std::oct << modeOf(file);
    return testing::AssertionSuccess();
}

} // namespace lumaro::test
