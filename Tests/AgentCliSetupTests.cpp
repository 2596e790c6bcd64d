// The setup window with the real agent CLIs codex and claude from the tests' npm folder, in a throwaway home.
#include "Fakes/FakeMainLoop.h"
#include "Posix/PosixProcessRunner.h"
#include "Setup/BetaSetup.h"
#include "Setup/SetupModelBeta.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

using namespace lumaro;
using Agent = Registration::Agent;
using State = Registration::State;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Runs the setup model against the real codex and claude programs and checks the outcome from
// outside the model. Each test links both CLIs into a throwaway home, lets configure() start the
// work and turn the fake loop until it ends, then reads the model's states. What was really
// registered is read back by asking codex itself and by opening claude's configuration file.
const fs::path npmBin = fs::path(LUMARO_TESTS_DIR) / "mcp-client/node_modules/.bin";
const fs::path connector = fs::path(LUMARO_BUNDLE_DIR) / "Contents/Helpers/LumaroMCP";

/// A home outside the system's temporary folder: codex warns into its JSON output below it.
class VarTmpHome {
public:
    VarTmpHome() {
        // mkdtemp replaces the six X in place, so the string must be writable and is copied to
        // path_ only afterwards.
        std::string pattern = "/var/tmp/lumaro-agents-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~VarTmpHome() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class AgentCliSetupTest : public testing::Test {
protected:
    VarTmpHome home;
    test::ScopedEnv homeEnv{"HOME", home.path().string()};
    test::ScopedEnv codexHome{"CODEX_HOME", std::nullopt};
    test::ScopedEnv claudeConfig{"CLAUDE_CONFIG_DIR", std::nullopt};
    test::ScopedEnv noUpdates{"DISABLE_AUTOUPDATER", "1"};
    test::ScopedEnv noTraffic{"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"};
    // Node managers of the machine running the tests stay out of the search.
    test::ScopedEnv path{"PATH", "/usr/bin:/bin"};
    test::ScopedEnv nvmDir{"NVM_DIR", std::nullopt};
    test::ScopedEnv pnpmHome{"PNPM_HOME", std::nullopt};
    test::ScopedEnv fnmDir{"FNM_DIR", std::nullopt};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", std::nullopt};
    /// Where the CLIs are installed.
    fs::path bin = home.path() / ".local/bin";
    test::FakeMainLoop loop;
    SetupModelBeta model{loop, [] {
                             Registration r = SetupModelBeta::standard();
                             r.helper = connector;
                             return r;
                         }};

    // Where npm puts user-installed CLIs, one of the folders the setup searches.
    void SetUp() override { install(); }

    void install() {
        fs::create_directories(bin);
        for (const char* name : {"codex", "claude"}) {
            ASSERT_TRUE(fs::exists(npmBin / name)) << "run scripts/setup to install the agent CLIs";
            fs::create_symlink(fs::canonical(npmBin / name), bin / name);
        }
    }

    void configure(const std::vector<Agent>& agents, bool connect) {
        // With no agents named, the tests use this just to read the current states.
        model.configure(agents, connect);
        loop.quiet = [this] { return !model.working; };
        ASSERT_TRUE(loop.runUntil([this] { return !model.working; }, 120));
    }

    /// Runs one CLI directly, as a user would, and returns its status and output.
    std::pair<int, std::string> cli(const char* name, std::vector<std::string> arguments) const {
        Registration r = SetupModelBeta::standard();
        ProcessRequest request;
        request.executable = bin / name;
        request.arguments = std::move(arguments);
        request.workingDirectory = home.path();
        request.environment = r.environment;
        std::string path = bin.string();
        for (const auto& folder : r.paths)
            path += (path.empty() ? "" : ":") + folder;
        request.environment["PATH"] = path;
        ProcessResult result = PosixProcessRunner().run(request);
        return {result.status(), result.output};
    }

    /// The codex entry as codex itself reports it.
    json codexEntry() const {
        const auto [status, output] = cli("codex", {"mcp", "get", "lumaro", "--json"});
        EXPECT_EQ(status, 0) << output;
        // Unreadable output gives a discarded value instead of an exception, so the comparisons in
        // the test report the failure.
        return json::parse(output, nullptr, false);
    }

    /// The claude entry in one of claude's configuration files, by default the usual one.
    json claudeEntry(const fs::path& name = ".claude.json") const {
        std::ifstream file(home.path() / name);
        const json whole = json::parse(file, nullptr, false);
        if (!whole.is_object() || !whole.contains("mcpServers") || !whole["mcpServers"].contains("lumaro"))
            return nullptr;
        return whole["mcpServers"]["lumaro"];
    }

    std::map<Agent, State> both(State state) { return {{Agent::codex, state}, {Agent::claude, state}}; }

    /// Presses a button of the setup page (of one agent's row when `row` is given) and waits for its run.
    void press(BetaSetup& view, const char* button, const char* row = nullptr) {
        QWidget* scope = row ? view.page()->findChild<QWidget*>(QString("agent-") + row) : view.page();
        ASSERT_NE(scope, nullptr) << row;
        auto* found = scope->findChild<QPushButton*>(button);
        ASSERT_NE(found, nullptr) << button << " " << (row ? row : "");
        ASSERT_TRUE(found->isEnabled()) << button;
        found->click();
        loop.quiet = [this] { return !model.working; };
        ASSERT_TRUE(loop.runUntil([this] { return !model.working; }, 120));
    }

    /// "Set up both automatically", then "Check again", then each row's "Disconnect", as a user presses
    /// them in the window; `connected` looks at the CLIs' files in between.
    void connectCheckAndDisconnect(const std::function<void()>& connected = [] {}) {
        BetaSetup view(model, false);
        configure({}, true); // as the window's opening does
        ASSERT_EQ(model.states, both(State::ready));
        press(view, "both");
        EXPECT_EQ(model.states, both(State::connected));
        connected();
        press(view, "checkAgain");
        EXPECT_EQ(model.states, both(State::connected));
        for (const char* agent : {"codex", "claude"}) {
            QWidget* row = view.page()->findChild<QWidget*>(QString("agent-") + agent);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->findChild<QLabel*>("status")->text(), "Configured") << agent;
            press(view, "disconnect", agent);
        }
        EXPECT_EQ(model.states, both(State::ready));
    }
};

TEST_F(AgentCliSetupTest, ConnectRegistersOurConnectorWithBothClisAndDisconnectRemovesIt) {
    configure({}, true);
    ASSERT_EQ(model.states, both(State::ready));

    configure({Agent::codex, Agent::claude}, true);
    EXPECT_EQ(model.states, both(State::connected));
    const json codex = codexEntry();
    EXPECT_EQ(codex["transport"]["command"], connector.string()) << codex.dump();
    // The connector is told which agent starts it. The value for claude is "claude-code", not the
    // name of the program.
    EXPECT_EQ(codex["transport"]["args"], json::array({"--agent", "codex"})) << codex.dump();
    const json claude = claudeEntry();
    EXPECT_EQ(claude["command"], connector.string()) << claude.dump();
    EXPECT_EQ(claude["args"], json::array({"--agent", "claude-code"})) << claude.dump();

    BetaSetup view(model, false);
    for (const char* agent : {"codex", "claude"}) {
        QWidget* row = view.page()->findChild<QWidget*>(QString("agent-") + agent);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QLabel*>("status")->text(), "Configured") << agent;
    }

    configure({Agent::codex, Agent::claude}, false);
    EXPECT_EQ(model.states, both(State::ready));
    // codex fails when asked for an entry it does not have, so a non-zero status proves the
    // removal.
    EXPECT_NE(cli("codex", {"mcp", "get", "lumaro", "--json"}).first, 0);
    EXPECT_TRUE(claudeEntry().is_null());
}

TEST_F(AgentCliSetupTest, AForeignLumaroEntryIsAConflictAndStaysAsItWas) {
    // The arguments are the same as ours and only the command differs, which must be enough to
    // make the entry foreign.
    ASSERT_EQ(cli("codex", {"mcp", "add", "lumaro", "--", "/bin/true", "--agent", "codex"}).first, 0);
    ASSERT_EQ(cli("claude", {"mcp", "add", "--scope", "user", "lumaro", "--", "/bin/true"}).first, 0);
    configure({}, true);
    EXPECT_EQ(model.states, both(State::conflict));

    // Even an explicit request to connect must not overwrite the entries, so both are read back
    // with their old command.
    configure({Agent::codex, Agent::claude}, true);
    EXPECT_EQ(model.states, both(State::conflict));
    EXPECT_EQ(codexEntry()["transport"]["command"], "/bin/true");
    EXPECT_EQ(claudeEntry()["command"], "/bin/true");
}

TEST_F(AgentCliSetupTest, ClaudesOlderConfigFileIsTheOneReadAndWritten) {
    // Older installations keep ~/.claude/.config.json; claude then writes its servers there, not to
    // ~/.claude.json, even when both exist.
    std::filesystem::create_directories(home.path() / ".claude");
    std::ofstream(home.path() / ".claude/.config.json") << "{}";
    std::ofstream(home.path() / ".claude.json") << "{}";
    connectCheckAndDisconnect([this] {
        EXPECT_EQ(claudeEntry(".claude/.config.json")["command"], connector.string());
        EXPECT_TRUE(claudeEntry().is_null()) << "claude left ~/.claude.json alone";
    });
    EXPECT_TRUE(claudeEntry(".claude/.config.json").is_null());
}

TEST_F(AgentCliSetupTest, WarningsBeforeCodexsJsonLeaveTheEntryReadable) {
    // codex cannot make its PATH aliases when its folder for them is taken (or ~/.codex is read-only) and
    // then warns before every answer.
    std::filesystem::create_directories(home.path() / ".codex");
    std::ofstream(home.path() / ".codex/tmp") << "not a folder";
    ASSERT_EQ(cli("codex", {"mcp", "add", "probe", "--", "/bin/true"}).first, 0);
    const auto [status, output] = cli("codex", {"mcp", "get", "probe", "--json"});
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(output.starts_with("WARNING: proceeding, even though we could not create PATH aliases"))
        << output;
    connectCheckAndDisconnect();
}

class AgentCliNvmTest : public AgentCliSetupTest {
protected:
    const fs::path versions = home.path() / ".nvm/versions/node";

    void SetUp() override {
        // The nvm way: each node version with its own bin folder, the default alias naming a partial
        // version; a newer version holds broken CLIs that must not be taken first.
        bin = versions / "v20.11.1/bin";
        install();
        test::writeScript(bin / "node", "echo used > \"$HOME/nvm-node\"\nexec /usr/bin/node \"$@\"\n");
        for (const char* name : {"codex", "claude"})
            test::writeScript(versions / "v22.1.0/bin" / name, "exit 3\n");
        test::writeText(home.path() / ".nvm/alias/default", "20\n");
    }
};

TEST_F(AgentCliNvmTest, ClisInstalledTheNvmWayAreFoundAndRunWithTheirNode) {
    connectCheckAndDisconnect();
    EXPECT_TRUE(fs::exists(home.path() / "nvm-node")) << "codex ran with the node beside it";
}

} // namespace
