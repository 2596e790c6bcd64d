// Registration of the connector with the codex and claude CLIs, against fake CLIs in a temporary folder.
#include "Fakes/FakeAgentCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace lumaro;
using lumaro::test::FakeAgentCli;
using lumaro::test::readText;
using lumaro::test::writeScript;
using lumaro::test::writeText;
using State = Registration::State;
using Agent = Registration::Agent;

namespace {

/// The JSON text of an entry that starts `command` with `args`.
std::string entry(const std::string& command, const std::string& args) {
    // Both parts are pasted in without escaping: `args` must already be the text of a JSON array,
    // and `command` must hold no quote or backslash. For example, /opt/other with ["x"] gives
    // {"type":"stdio","command":"/opt/other","args":["x"]}.
    return R"({"type":"stdio","command":")" + command + R"(","args":)" + args + "}";
}

} // namespace

// Claude has three different spellings. The raw value also names the call log in these tests,
// while the agent argument is what follows --agent in a stored entry, so exchanging them would
// turn existing entries into conflicts.
TEST(Registration, NamesOfTheAgents) {
    EXPECT_EQ(Registration::rawValue(Agent::codex), "codex");
    EXPECT_EQ(Registration::rawValue(Agent::claude), "claude");
    EXPECT_EQ(Registration::agentArgument(Agent::codex), "codex");
    EXPECT_EQ(Registration::agentArgument(Agent::claude), "claude-code");
    EXPECT_EQ(Registration::label(Agent::codex), "Codex");
    EXPECT_EQ(Registration::label(Agent::claude), "Claude Code");
    EXPECT_EQ(Registration::allAgents, (std::array{Agent::codex, Agent::claude}));
}

// The state follows from the file alone. Text that is no JSON object fails, an object without a
// lumaro entry is ready, and a lumaro entry in any form but the exact command and arguments is a
// conflict, so that it is not taken for the connector's own.
TEST(Registration, ClaudeStateFromItsConfigurationFile) {
    FakeAgentCli fake;
    const std::string helper = fake.helper().string();
    struct Row {
        const char* name;
        // An absent file and an empty one differ: nullopt leads to ready, while "" is a file that
        // does not parse and leads to failed.
        std::optional<std::string> file; // nullopt: no file at all
        State expected;
    };
    const Row rows[] = {
        {"no file", std::nullopt, State::ready},
        {"not JSON", "{\"mcpServers\":", State::failed},
        {"top level not an object", "[1,2]", State::failed},
        {"empty file", "", State::failed},
        {"no mcpServers", R"({"projects":{}})", State::ready},
        {"mcpServers not an object", R"({"mcpServers":[]})", State::ready},
        {"no lumaro entry",
         R"({"mcpServers":{"other":)" + entry(helper, R"(["--agent","claude-code"])") + "}}", State::ready},
        {"lumaro not an object", R"({"mcpServers":{"lumaro":"on"}})", State::conflict},
        {"connected", R"({"mcpServers":{"lumaro":)" + entry(helper, R"(["--agent","claude-code"])") + "}}",
         State::connected},
        {"other command",
         R"({"mcpServers":{"lumaro":)" + entry("/usr/bin/other", R"(["--agent","claude-code"])") + "}}",
         State::conflict},
        {"command differs in case",
         R"({"mcpServers":{"lumaro":)" +
             entry(fake.root().string() + "/lumaro.app/Contents/Helpers/LumaroMCP",
                   R"(["--agent","claude-code"])") +
             "}}",
         State::conflict},
        {"codex's argument", R"({"mcpServers":{"lumaro":)" + entry(helper, R"(["--agent","codex"])") + "}}",
         State::conflict},
        {"extra argument",
         R"({"mcpServers":{"lumaro":)" + entry(helper, R"(["--agent","claude-code","-v"])") + "}}",
         State::conflict},
        {"arguments swapped",
         R"({"mcpServers":{"lumaro":)" + entry(helper, R"(["claude-code","--agent"])") + "}}",
         State::conflict},
        {"arguments not strings", R"({"mcpServers":{"lumaro":)" + entry(helper, R"(["--agent",1])") + "}}",
         State::conflict},
        {"no arguments", R"({"mcpServers":{"lumaro":{"command":")" + helper + R"("}}})", State::conflict},
        {"command not a string",
         R"({"mcpServers":{"lumaro":{"command":1,"args":["--agent","claude-code"]}}})", State::conflict},
    };
    for (const auto& row : rows) {
        // Clears the previous row's file, without which the nullopt row could not be moved down
        // the table. Removing a file that does not exist is no error, so the first row passes here
        // too.
        std::filesystem::remove(fake.home() / ".claude.json");
        if (row.file)
            writeText(fake.home() / ".claude.json", *row.file);
        EXPECT_EQ(fake.registration().state(Agent::claude), row.expected) << row.name;
    }
    // Reading the configuration runs no process.
    EXPECT_TRUE(fake.calls("claude").empty());
}

// Shows which of several candidate files decides the state. A non-empty CLAUDE_CONFIG_DIR replaces
// home as the place to look, and in either place a non-empty regular .config.json goes before
// .claude.json.
TEST(Registration, ClaudeReadsTheFileTheCliItselfUses) {
    FakeAgentCli fake;
    // The three texts lead to three different states, connected, ready and conflict, so the result
    // of a row tells which file was read.
    const std::string connected =
        R"({"mcpServers":{"lumaro":)" + entry(fake.helper().string(), R"(["--agent","claude-code"])") + "}}";
    const std::string empty = R"({"mcpServers":{}})";
    const std::string foreign = R"({"mcpServers":{"lumaro":)" + entry("/opt/other", R"(["x"])") + "}}";
    const auto config = fake.root() / "config";
    struct Row {
        const char* name;
        std::map<std::string, std::string> files; // relative to the fake's root; "/" ends a folder
        // With nullopt the row leaves the variable alone, whereas "" sets it to an empty value.
        // Both must lead to home.
        std::optional<std::string> configDir;
        State expected;
    };
    // Without CLAUDE_CONFIG_DIR the older file lies in home/.claude, with it directly in the given
    // folder. In the row where only home/.claude/.config.json says connected and the variable
    // names config, neither candidate exists there, so the state is ready. A folder in the place
    // of .claude.json is not the same as no file and fails.
    const Row rows[] = {
        {"home's .claude.json", {{"home/.claude.json", connected}}, std::nullopt, State::connected},
        {"an older ~/.claude/.config.json is the CLI's file",
         {{"home/.claude.json", empty}, {"home/.claude/.config.json", connected}},
         std::nullopt,
         State::connected},
        {"the older file alone", {{"home/.claude/.config.json", foreign}}, std::nullopt, State::conflict},
        {"an empty .config.json is not",
         {{"home/.claude.json", connected}, {"home/.claude/.config.json", ""}},
         std::nullopt,
         State::connected},
        {"a folder named .config.json is not",
         {{"home/.claude.json", connected}, {"home/.claude/.config.json/", ""}},
         std::nullopt,
         State::connected},
        {"CLAUDE_CONFIG_DIR's .claude.json, not home's",
         {{"home/.claude.json", connected}, {"config/.claude.json", empty}},
         config.string(),
         State::ready},
        {"CLAUDE_CONFIG_DIR's .config.json wins there",
         {{"config/.claude.json", empty}, {"config/.config.json", connected}},
         config.string(),
         State::connected},
        {"~/.claude is not looked at under CLAUDE_CONFIG_DIR",
         {{"home/.claude/.config.json", connected}},
         config.string(),
         State::ready},
        {"an empty CLAUDE_CONFIG_DIR counts as unset",
         {{"home/.claude.json", connected}},
         "",
         State::connected},
        {"a relative CLAUDE_CONFIG_DIR is taken from home",
         {{"home/relative/.claude.json", "not json"}},
         "relative",
         State::failed},
        {"a folder named .claude.json", {{"config/.claude.json/", ""}}, config.string(), State::failed},
    };
    for (const auto& row : rows) {
        // A leftover .config.json would win over the .claude.json of a later row. Only home is
        // created again, so config exists just in the rows that put something into it.
        for (const char* folder : {"home", "config"})
            std::filesystem::remove_all(fake.root() / folder);
        std::filesystem::create_directories(fake.home());
        for (const auto& [file, text] : row.files) {
            // The trailing slash is the table's sign for a folder, whose text is then unused.
            if (file.ends_with('/'))
                std::filesystem::create_directories(fake.root() / file);
            else
                writeText(fake.root() / file, text);
        }
        auto registration = fake.registration();
        // The registration is made anew for each row, so a variable set here does not reach the
        // next one.
        if (row.configDir)
            registration.environment["CLAUDE_CONFIG_DIR"] = *row.configDir;
        EXPECT_EQ(registration.state(Agent::claude), row.expected) << row.name;
    }
}

// After connecting, the state must come from the same file that the CLI changed. If the two
// disagreed, the change would not be seen and could not end as connected.
TEST(Registration, ClaudeChangesTheOlderFileWhereTheCliUsesIt) {
    FakeAgentCli fake;
    // The braces matter: an empty .config.json would be passed over, while {} counts as the CLI's
    // file and holds no entry yet, hence ready.
    writeText(fake.home() / ".claude/.config.json", "{}");
    const auto registration = fake.registration();
    ASSERT_EQ(registration.state(Agent::claude), State::ready);
    EXPECT_EQ(registration.change(Agent::claude, true), State::connected);
    EXPECT_FALSE(std::filesystem::exists(fake.home() / ".claude.json"));
    EXPECT_EQ(registration.state(Agent::claude), State::connected);
    EXPECT_EQ(registration.change(Agent::claude, false), State::ready);
}

// Codex is asked through its CLI, and the exit status and the text are judged together. The
// not-found message means ready only with a non-zero status. With status 0 a JSON object is
// needed, and its transport is compared with the connector's command and arguments.
TEST(Registration, CodexStateFromMcpGet) {
    FakeAgentCli fake;
    const std::string helper = fake.helper().string();
    const std::string right = entry(helper, R"(["--agent","codex"])");
    const std::string compact = R"({"name":"lumaro","enabled":true,"transport":)" + right + "}\n";
    // The same object spread over several lines, so that reading only the last line, or one line
    // at a time, would not find it.
    const std::string pretty = nlohmann::json::parse(compact).dump(2) + "\n";
    // What codex writes to standard error when it cannot make its PATH aliases (a read-only ~/.codex).
    const std::string aliases = "WARNING: proceeding, even though we could not create PATH aliases: "
                                "Permission denied (os error 13)\n";
    struct Row {
        const char* name;
        std::string output;
        int status;
        State expected;
    };
    // The JSON must start at the beginning of a line and run to the end of the output. Warning
    // lines before it are skipped, even one like {not json} that starts with a brace, but text
    // after it or a prefix on its own line fails. Only a Boolean false in `enabled` makes a
    // matching entry a conflict; a missing value or the string "false" still gives connected.
    const Row rows[] = {
        {"not found", "Error: No MCP server named 'lumaro' found.\n", 1, State::ready},
        {"not found among invalid bytes", "\xff\xfe warning\nNo MCP server named 'lumaro' found\xc3", 2,
         State::ready},
        {"other failure", "Error: config.toml: parse error\n", 1, State::failed},
        {"not found text but exit 0", "No MCP server named 'lumaro' found", 0, State::failed},
        {"not JSON", "lumaro: enabled", 0, State::failed},
        {"top level an array", "[" + right + "]", 0, State::failed},
        {"no transport", R"({"name":"lumaro","enabled":true})", 0, State::failed},
        {"transport not an object", R"({"name":"lumaro","transport":"stdio"})", 0, State::failed},
        {"connected", R"({"name":"lumaro","enabled":true,"transport":)" + right + "}", 0, State::connected},
        {"connected without enabled", R"({"name":"lumaro","transport":)" + right + "}", 0, State::connected},
        {"enabled not a Boolean", R"({"enabled":"false","transport":)" + right + "}", 0, State::connected},
        {"switched off", R"({"name":"lumaro","enabled":false,"transport":)" + right + "}", 0,
         State::conflict},
        {"other command",
         R"({"enabled":true,"transport":)" + entry("/opt/other", R"(["--agent","codex"])") + "}", 0,
         State::conflict},
        {"claude's argument",
         R"({"enabled":true,"transport":)" + entry(helper, R"(["--agent","claude-code"])") + "}", 0,
         State::conflict},
        {"a warning before the JSON", aliases + pretty, 0, State::connected},
        {"warnings before compact JSON", aliases + "WARNING: second\n" + compact, 0, State::connected},
        {"a warning line that starts with a brace", "{not json}\n" + pretty, 0, State::connected},
        {"a warning before a switched-off entry", aliases + R"({"enabled":false,"transport":)" + right + "}",
         0, State::conflict},
        {"a warning before the not-found text", aliases + "Error: No MCP server named 'lumaro' found.\n", 1,
         State::ready},
        {"only a warning", aliases, 0, State::failed},
        {"text after the JSON", pretty + "WARNING: late\n", 0, State::failed},
        {"JSON inside a warning line", "WARNING: " + compact, 0, State::failed},
    };
    for (const auto& row : rows) {
        // Both files are written for every row, so neither the text nor the status of the row
        // before carries over.
        writeText(fake.bin() / "get.out", row.output);
        writeText(fake.bin() / "get.status", std::to_string(row.status));
        EXPECT_EQ(fake.registration().state(Agent::codex), row.expected) << row.name;
    }
    const auto calls = fake.calls("codex");
    // One call per row shows that reading the state starts the CLI exactly once and does not retry
    // after a failure.
    EXPECT_EQ(calls.size(), std::size(rows));
    for (const auto& call : calls)
        EXPECT_EQ(call, FakeAgentCli::codexGet());
}

// The process gets its home, working folder and search path from the registration's own fields.
// The values put into `environment` below differ from those on purpose, so that any of them
// reaching the CLI would show in the recorded context.
TEST(Registration, CliRunsInHomeWithOnlyTheGivenSearchPath) {
    FakeAgentCli fake;
    auto registration = fake.registration();
    // The CLI is found in the second folder, and the first does not exist. The path it receives
    // therefore has to be reordered, from nothing, bin to bin, nothing, with the missing folder
    // kept.
    registration.paths = {(fake.root() / "nothing").string(), fake.bin().string()};
    registration.environment["PATH"] = "/usr/bin:/bin";
    registration.environment["HOME"] = "/elsewhere";
    // This call is what runs the CLI and so writes the context read below.
    EXPECT_EQ(registration.state(Agent::codex), State::ready);
    // The CLI's own folder first, so a node script finds the node it was installed beside.
    EXPECT_EQ(readText(fake.bin() / "codex.context"),
              "cwd=" + fake.home().string() + " home=" + fake.home().string() +
                  " path=" + fake.bin().string() + ":" + fake.root().string() + "/nothing\n");
}

// One registration serves all rows while the folders change under it, so the search has to happen
// anew on each call. A remembered location would miss the CLI that appears in the last row.
TEST(Registration, WhereTheCliIsLookedFor) {
    FakeAgentCli fake;
    const auto early = fake.root() / "early";
    struct Row {
        const char* name;
        // The steps build on each other: a row finds what the rows before it left, so their order
        // matters.
        std::function<void()> prepare;
        State codex;
        State claude;
    };
    const Row rows[] = {
        {"only the fakes", [] {}, State::ready, State::ready},
        {"a folder named like the CLI comes first",
         [&] {
             std::filesystem::create_directories(early / "codex");
             std::filesystem::create_directories(early / "claude");
         },
         State::ready, State::ready},
        {"an earlier CLI wins",
         [&] {
             // The folders of the previous row have the names that the scripts need, so they must
             // go first.
             std::filesystem::remove_all(early);
             // Status 3 without the not-found text reads as failed, whereas the fake in the later
             // folder would still answer ready. The result thus tells which one ran.
             writeScript(early / "codex", "echo broken; exit 3\n");
             writeScript(early / "claude", "exit 0\n");
             // Claude's state is read from this file and not from its CLI, so it is the cut-off
             // JSON that gives failed.
             writeText(fake.home() / ".claude.json", "{");
         },
         State::failed, State::failed},
    };
    auto registration = fake.registration();
    registration.paths = {early.string(), fake.bin().string()};
    for (const auto& row : rows) {
        row.prepare();
        EXPECT_EQ(registration.state(Agent::codex), row.codex) << row.name;
        EXPECT_EQ(registration.state(Agent::claude), row.claude) << row.name;
    }
}

// Two different refusals: missing when no usable CLI is found, and failed when the CLI is there
// but the connector cannot be run. Changing reports the same state as reading and starts nothing.
TEST(Registration, MissingAndUnusableConnector) {
    FakeAgentCli fake;
    const auto empty = fake.root() / "empty";
    // Neither candidate is a program, one being a folder and the other a plain file without the
    // execute permission, so both agents count as not installed.
    std::filesystem::create_directories(empty / "codex");
    writeText(empty / "claude", "#!/bin/sh\n"); // not executable
    auto registration = fake.registration();
    registration.paths = {empty.string()};
    for (auto agent : Registration::allAgents) {
        EXPECT_EQ(registration.state(agent), State::missing);
        EXPECT_EQ(registration.change(agent, true), State::missing);
    }
    // With no folders to search, the result is the same as with folders that hold nothing usable.
    registration.paths.clear();
    EXPECT_EQ(registration.state(Agent::codex), State::missing);

    // A connector that cannot be executed fails even where the entry is in place.
    writeText(fake.home() / ".claude.json",
              R"({"mcpServers":{"lumaro":)" + entry(fake.helper().string(), R"(["--agent","claude-code"])") +
                  "}}");
    // A new registration brings back the search path and the connector, so from here on only the
    // connector varies.
    registration = fake.registration();
    ASSERT_EQ(registration.state(Agent::claude), State::connected);
    // One path that does not exist and one that is a folder. Claude would otherwise be connected
    // and codex ready, so failed in both shows that the connector is checked before the entry
    // counts.
    for (const auto& unusable : {fake.root() / "no-such-helper", fake.root() / "empty"}) {
        registration.helper = unusable;
        EXPECT_EQ(registration.state(Agent::claude), State::failed) << unusable;
        EXPECT_EQ(registration.state(Agent::codex), State::failed) << unusable;
        EXPECT_EQ(registration.change(Agent::codex, true), State::failed) << unusable;
    }
    // This replaces all permissions, leaving the real connector readable but not executable. It
    // has to follow the check for connected above, which needs the connector intact.
    std::filesystem::permissions(fake.helper(), std::filesystem::perms::owner_read);
    registration.helper = fake.helper();
    EXPECT_EQ(registration.state(Agent::claude), State::failed);
    // No codex call in the whole test, although the fake could be found in the last part: the
    // connector is checked before any process starts.
    EXPECT_TRUE(fake.calls("codex").empty());
}

// Codex is read through its CLI, so a change makes three calls: read, change, read again. Claude
// is read from its file, so only the change itself appears. The double dash keeps the connector's
// own --agent from being taken as an option of the CLI.
TEST(Registration, ConnectAndDisconnectRunTheExactCommands) {
    FakeAgentCli fake;
    const auto registration = fake.registration();
    const std::string helper = fake.helper().string();
    struct Row {
        Agent agent;
        // The outer list holds the calls in order, each as its arguments without the program's
        // name.
        std::vector<std::vector<std::string>> connectCalls;
        std::vector<std::vector<std::string>> disconnectCalls;
    };
    const auto get = FakeAgentCli::codexGet();
    const Row rows[] = {
        {Agent::codex,
         {get, {"mcp", "add", "lumaro", "--", helper, "--agent", "codex"}, get},
         {get, {"mcp", "remove", "lumaro"}, get}},
        {Agent::claude,
         {{"mcp", "add", "--scope", "user", "lumaro", "--", helper, "--agent", "claude-code"}},
         {{"mcp", "remove", "--scope", "user", "lumaro"}}},
    };
    for (const auto& row : rows) {
        const std::string name(Registration::rawValue(row.agent));
        ASSERT_EQ(registration.state(row.agent), State::ready) << name;
        // The state check above has already logged a read for codex. Dropping the log leaves only
        // the calls of the change, and the same is done again before disconnecting.
        std::filesystem::remove(fake.bin() / (name + ".calls"));

        EXPECT_EQ(registration.change(row.agent, true), State::connected) << name;
        EXPECT_EQ(fake.calls(name), row.connectCalls) << name;
        EXPECT_EQ(registration.state(row.agent), State::connected) << name;

        std::filesystem::remove(fake.bin() / (name + ".calls"));
        EXPECT_EQ(registration.change(row.agent, false), State::ready) << name;
        EXPECT_EQ(fake.calls(name), row.disconnectCalls) << name;
        EXPECT_EQ(registration.state(row.agent), State::ready) << name;
    }
}

// Connecting acts only from ready and disconnecting only from connected. From other states the
// change returns what it read and runs no command that alters anything.
TEST(Registration, ChangeActsOnlyFromTheMatchingState) {
    FakeAgentCli fake;
    const auto registration = fake.registration();
    // ready: nothing to remove.
    EXPECT_EQ(registration.change(Agent::claude, false), State::ready);
    EXPECT_EQ(registration.change(Agent::codex, false), State::ready);
    // The single entry is the read that found nothing to remove.
    EXPECT_EQ(fake.calls("codex"), std::vector<std::vector<std::string>>{FakeAgentCli::codexGet()});

    // A foreign entry is neither overwritten nor removed.
    const std::string foreign = R"({"mcpServers":{"lumaro":)" + entry("/opt/other", R"(["x"])") + "}}";
    writeText(fake.home() / ".claude.json", foreign);
    // The entry has no `enabled`, which counts as switched on, so the conflict comes from the
    // foreign command alone.
    writeText(fake.bin() / "get.out", R"({"transport":)" + entry("/opt/other", R"(["x"])") + "}");
    for (bool connect : {true, false}) {
        EXPECT_EQ(registration.change(Agent::claude, connect), State::conflict);
        EXPECT_EQ(registration.change(Agent::codex, connect), State::conflict);
    }
    EXPECT_TRUE(fake.calls("claude").empty());
    // The read from the ready case above plus one for each of the two directions here makes three.
    // An add or remove would raise the number.
    EXPECT_EQ(fake.calls("codex").size(), 3u); // one read each, no change
    EXPECT_EQ(readText(fake.home() / ".claude.json"), foreign);
}

// A change succeeds only if the command exits with 0 and the state read afterwards is the wanted
// one. The first row breaks the second condition, since the state is still ready after an add with
// status 0; the other two break the first, although the entry has changed as asked.
TEST(Registration, ChangeThatDoesNotTakeEffectFails) {
    struct Row {
        const char* name;
        // A file in the fake's folder that steers how its next add or remove behaves.
        const char* file;
        const char* content;
        bool connect;
    };
    const Row rows[] = {
        {"add exits 0 but stores nothing", "add.ignore", "", true},
        {"add stores the entry but exits 1", "add.status", "1", true},
        {"remove removes but exits 1", "remove.status", "1", false},
    };
    for (const auto& row : rows) {
        for (auto agent : Registration::allAgents) {
            // Every combination gets its own fake, because the steering file and a stored entry
            // would otherwise affect the next one.
            FakeAgentCli fake;
            const auto registration = fake.registration();
            if (!row.connect) {
                // Removing needs a connected entry to start from. From ready the change would
                // return at once without running the command that is meant to fail.
                ASSERT_EQ(registration.change(agent, true), State::connected);
            }
            writeText(fake.bin() / row.file, row.content);
            EXPECT_EQ(registration.change(agent, row.connect), State::failed)
                << row.name << " " << Registration::rawValue(agent);
        }
    }
}
