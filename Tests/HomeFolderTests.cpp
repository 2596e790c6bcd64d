// The home folder rule: HOME when set and absolute, otherwise the password entry.
#include "HomeFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using lumaro::HomeFolder;
using lumaro::test::ScopedEnv;

TEST(HomeFolder, EnvironmentFirstThenPasswordEntry) {
    // A user without a password entry has no fallback at all.
    const passwd* entry = ::getpwuid(::getuid());
    const std::optional<std::filesystem::path> fallback =
        entry && entry->pw_dir && entry->pw_dir[0] == '/'
            ? std::optional<std::filesystem::path>(entry->pw_dir)
            : std::nullopt;
    struct Row {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::filesystem::path> expected;
    };
    const Row rows[] = {
        {"absolute", "/tmp/some home", std::filesystem::path("/tmp/some home")},
        {"relative", "relative/home", fallback},
        {"empty", "", fallback},
        {"unset", std::nullopt, fallback},
    };
    for (const auto& row : rows) {
        ScopedEnv home("HOME", row.home);
        EXPECT_EQ(HomeFolder::current(), row.expected) << row.name;
    }
}
