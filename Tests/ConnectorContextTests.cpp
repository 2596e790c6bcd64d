// The connector's process-wide values: mode, socket and lock paths, the bundle, and the home folder rule.
#include "ConnectorContext.h"
#include "HomeFolder.h"
#include "SessionId.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

using lumaro::mcp::ConnectorContext;
using lumaro::test::ScopedEnv;

// Feeds fixed arguments, home folders and executable paths to ConnectorContext::make and compares
// every value derived from them, so no connector has to run for these cases. The remaining tests
// look at the real process: its resolved executable path, the home folder chosen from HOME or the
// password entry, and the session ids it creates. Row names are printed with each failure, since
// many rows share one loop.
TEST(ConnectorContext, DerivesPathsFromHomeModeAndExecutable) {
    const std::string support = "/home/ada/Library/Application Support/Lumaro";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool check;
        std::string socket;
        std::string lock;
    };
    // The check flag counts wherever it stands after the agent, but only as a whole argument:
    // --checks leaves the normal socket and lock in use.
    const std::vector<Row> rows = {
        {"normal", {"LumaroMCP", "--agent", "codex"}, false, support + "/app.sock", support + "/app.lock"},
        {"check last",
         {"LumaroMCP", "--agent", "claude-code", "x", "--check"},
         true,
         support + "/check.sock",
         support + "/check.lock"},
        {"check as the agent's neighbour",
         {"LumaroMCP", "--agent", "codex", "--check", "y"},
         true,
         support + "/check.sock",
         support + "/check.lock"},
        {"similar flag",
         {"LumaroMCP", "--agent", "codex", "--checks"},
         false,
         support + "/app.sock",
         support + "/app.lock"},
    };
    for (const auto& row : rows) {
        // The bundle is found from the executable alone: from LumaroMCP up to Helpers, then
        // Contents, then /opt/Lumaro.app.
        const auto c =
            ConnectorContext::make(row.args, "/home/ada", "/opt/Lumaro.app/Contents/Helpers/LumaroMCP", "S");
        EXPECT_EQ(c.agent, row.args[2]) << row.name;
        EXPECT_EQ(c.check, row.check) << row.name;
        EXPECT_EQ(c.base, support) << row.name;
        EXPECT_EQ(c.socketPath, row.socket) << row.name;
        EXPECT_EQ(c.lockPath, row.lock) << row.name;
        EXPECT_EQ(c.app, "/opt/Lumaro.app") << row.name;
        EXPECT_EQ(c.session, "S") << row.name;
        EXPECT_EQ(c.args, row.args) << row.name;
    }
}

// Without a home both paths stay empty instead of becoming paths relative to the working folder.
TEST(ConnectorContext, HasNoSocketWithoutAHome) {
    const auto c = ConnectorContext::make({"LumaroMCP", "--agent", "codex"}, "", "/x/a/b/LumaroMCP", "S");
    EXPECT_EQ(c.socketPath, "");
    EXPECT_EQ(c.lockPath, "");
}

TEST(ConnectorContext, StartsOnlyABundleThreeLevelsUp) {
    const std::vector<std::tuple<const char*, const char*, const char*, bool>> rows = {
        {"bundle", "/opt/Lumaro.app/Contents/Helpers/LumaroMCP", "/opt/Lumaro.app", true},
        {"dotted name", "/opt/Lumaro.1.app/Contents/Helpers/LumaroMCP", "/opt/Lumaro.1.app", true},
        {"other extension", "/opt/Lumaro.apps/Contents/Helpers/LumaroMCP", "/opt/Lumaro.apps", false},
        {"hidden folder", "/opt/.app/Contents/Helpers/LumaroMCP", "/opt/.app", false},
        {"loose", "/home/ada/bin/LumaroMCP", "/home", false},
        {"near the root", "/bin/LumaroMCP", "/", false},
        {"unresolved", "", "", false},
    };
    for (const auto& [name, executable, app, inBundle] : rows) {
        const auto c =
            ConnectorContext::make({"LumaroMCP", "--agent", "codex"}, "/home/ada", executable, "S");
        EXPECT_EQ(c.app, app) << name;
        EXPECT_EQ(c.inBundle(), inBundle) << name;
    }
}

TEST(ConnectorContext, ResolvesTheRunningExecutable) {
    // The argument names no real file, so the right answer can only come from the running process
    // itself.
    const std::filesystem::path self = ConnectorContext::executable({"whatever"});
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "ConnectorContextTests");
    EXPECT_EQ(std::filesystem::canonical(self), self) << "symbolic links are resolved";
}

TEST(HomeFolder, PrefersAnAbsoluteHomeAndElseThePasswordEntry) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because getpwuid may reuse its storage on a later call.
    const std::filesystem::path account = entry->pw_dir;
    const std::vector<std::tuple<const char*, std::optional<std::string>, std::filesystem::path>> rows = {
        {"absolute", "/tmp/elsewhere", "/tmp/elsewhere"},
        {"relative", "tmp/elsewhere", account},
        {"empty", "", account},
        {"unset", std::nullopt, account},
    };
    for (const auto& [name, value, expected] : rows) {
        ScopedEnv home("HOME", value);
        EXPECT_EQ(lumaro::HomeFolder::current(), expected) << name;
    }
}

// An id has 36 characters, 32 hex digits and 4 hyphens. The third group must start with 4, the
// version, and the fourth with 8, 9, A or B, the variant. So 469F-A165 and 469F-B165 pass, while
// 169F, C165, lower case, missing hyphens and the empty text fail.
TEST(SessionId, IsAFreshUpperCaseVersion4Uuid) {
    const auto a = lumaro::mcp::newSessionId();
    const auto b = lumaro::mcp::newSessionId();
    EXPECT_NE(a, b);
    for (const auto& id : {a, b}) {
        ASSERT_EQ(id.size(), 36u);
        EXPECT_TRUE(lumaro::mcp::isSessionId(id)) << id;
        EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;
    }
    for (const char* text : {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-B165-70867728950E"})
        EXPECT_TRUE(lumaro::mcp::isSessionId(text)) << text;
    for (const char* text : {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-169F-A165-70867728950E",
                             "0F8FAD5B-D9CB-469F-C165-70867728950E", "0F8FAD5BD9CB469FA16570867728950E", ""})
        EXPECT_FALSE(lumaro::mcp::isSessionId(text)) << text;
}
