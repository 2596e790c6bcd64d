// The setup window with the real agent CLIs codex and claude from the tests' npm folder, in a throwaway home.
#include "Fakes/FakeMainLoop.h"
#include "Posix/PosixProcessRunner.h"
#include "Setup/BetaSetup.h"
#include "Setup/SetupModelBeta.h"
#include "Support/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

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
    // Comes first because HOME takes its path, and the environment is in place before the model is
    // built.
    VarTmpHome home;
    test::ScopedEnv homeEnv{"HOME", home.path().string()};
    // These two variables would send the CLIs to configuration outside the throwaway home.
    test::ScopedEnv codexHome{"CODEX_HOME", std::nullopt};
    test::ScopedEnv claudeConfig{"CLAUDE_CONFIG_DIR", std::nullopt};
    test::ScopedEnv noUpdates{"DISABLE_AUTOUPDATER", "1"};
    test::ScopedEnv noTraffic{"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"};
    test::FakeMainLoop loop;
    SetupModelBeta model{loop, [] {
                             Registration r = SetupModelBeta::standard();
                             // Only the connector is replaced by the built one. The search paths
                             // and the environment remain the standard ones.
                             r.helper = connector;
                             return r;
                         }};

    void SetUp() override {
        // Where npm puts user-installed CLIs, one of the folders the setup searches.
        const fs::path bin = home.path() / ".local/bin";
        fs::create_directories(bin);
        for (const char* name : {"codex", "claude"}) {
            ASSERT_TRUE(fs::exists(npmBin / name)) << "run scripts/setup to install the agent CLIs";
            // canonical gives an absolute path with all links resolved, so the new link works from
            // its own folder.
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
        // Takes paths and environment from the standard registration, so a direct call works under
        // the same conditions as the setup's own.
        Registration r = SetupModelBeta::standard();
        ProcessRequest request;
        request.executable = home.path() / ".local/bin" / name;
        request.arguments = std::move(arguments);
        request.workingDirectory = home.path();
        request.environment = r.environment;
        std::string path;
        // Joins the folders with colons and no leading one: "/a" and "/b" become "/a:/b".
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

    json claudeEntry() const {
        std::ifstream file(home.path() / ".claude.json");
        const json whole = json::parse(file, nullptr, false);
        // A missing or broken file is not an object after parsing, so it ends here too and yields
        // a JSON null, which the tests read as "no entry".
        if (!whole.is_object() || !whole.contains("mcpServers") || !whole["mcpServers"].contains("lumaro"))
            return nullptr;
        return whole["mcpServers"]["lumaro"];
    }

    std::map<Agent, State> both(State state) { return {{Agent::codex, state}, {Agent::claude, state}}; }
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

} // namespace
