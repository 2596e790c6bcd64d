// The connector's bound on waiting for a reply from an application that accepted the connection but stays
// silent.
#include "Fakes/FakeAppServer.h"
#include "Support/ConnectorHome.h"

#include <gtest/gtest.h>

using lumaro::test::ConnectorHome;
using lumaro::test::FakeAppServer;
using nlohmann::json;
using namespace std::chrono_literals;

// Runs the connector against a fake app that takes the request but sends no reply, and measures
// how long the call lasts. The 55 s floor is the limit itself, the 60 s ceiling leaves room for
// starting and ending the process, and the 90 s given to run lies beyond both.
TEST(ConnectorTimeout, FailsASilentExchangeAfter55Seconds) {
    ConnectorHome home;
    FakeAppServer app(home.socket(), FakeAppServer::replies({{"", true}}));
    const auto begin = std::chrono::steady_clock::now();
    const auto run = home.run(home.looseConnector(), {"--agent", "codex"},
                              lumaro::test::initialize() + lumaro::test::toolCall(1, "status"), 90s);
    const auto waited = std::chrono::steady_clock::now() - begin;
    // One line answers initialize, the other is the call that timed out.
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(
        json::parse(run.lines[1])["result"],
        (json{{"content", {{{"type", "text"}, {"text", "Lumaro unavailable. Keep visible work paused."}}}},
              {"isError", true}}));
    EXPECT_GE(waited, 55s);
    EXPECT_LT(waited, 60s);
    EXPECT_EQ(app.operations(), std::vector<std::string>{"status"}) << "nothing is retried once connected";
}
