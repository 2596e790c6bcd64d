// The connector's JSON-RPC loop, tool catalogue and tool calls, driven through the real program's stdin and
// stdout.
#include "Fakes/FakeAppServer.h"
#include "SessionId.h"
#include "Support/ConnectorHome.h"

#include <gtest/gtest.h>

using lumaro::mcp::isSessionId;
using lumaro::test::ConnectorHome;
using lumaro::test::ConnectorRun;
using lumaro::test::FakeAppServer;
using lumaro::test::initialize;
using lumaro::test::rpc;
using lumaro::test::toolCall;
using nlohmann::json;
using Answer = FakeAppServer::Answer;

namespace {

// With --check a fake application has to listen on home.socket(true), with normalArgs on
// home.socket(). A test that mixes them up leaves its fake unasked.
const std::vector<std::string> checkArgs = {"--agent", "codex", "--check"};
const std::vector<std::string> normalArgs = {"--agent", "codex"};
const std::string unavailable = "Lumaro unavailable. Keep visible work paused.";

// The last argument turns exceptions off. Bad text then comes back as a discarded value, and the
// failure message can show the line.
json parsed(const std::string& line) {
    auto value = json::parse(line, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << line;
    return value;
}

// The result of a tool call, with the text as the only content entry. A failed tool is a normal
// result with isError set; it is not a JSON-RPC error like the one below.
json toolText(const std::string& text, bool isError) {
    return {{"content", json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}};
}

// The answer for unknown methods, and also for tool methods that arrive before initialize.
json unsupported(const json& id) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "Unsupported method"}}}};
}

class McpServerTest : public ::testing::Test {
protected:
    // Starts a connector process for this one input and expects a normal exit with nothing on
    // standard error. Neither initialize nor the session carries over to the next call, so input
    // that uses tools has to begin with initialize.
    ConnectorRun run(const std::string& input, const std::vector<std::string>& args = checkArgs) {
        auto result = home.run(home.looseConnector(), args, input);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "");
        return result;
    }

    ConnectorHome home;
};

} // namespace

TEST_F(McpServerTest, RefusesABadCommandLineWithStatus64AndNoOutput) {
    // The flag and the agent must be the first two arguments, spelled exactly; --check is accepted
    // only after them.
    const std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
        {"no arguments", {}},
        {"agent flag alone", {"--agent"}},
        {"unknown agent", {"--agent", "claude"}},
        {"agent in the wrong case", {"--agent", "Codex"}},
        {"single dash", {"-agent", "codex"}},
        {"swapped", {"codex", "--agent"}},
        {"check first", {"--check", "--agent", "codex"}},
        {"agent=value", {"--agent=codex"}},
    };
    for (const auto& [name, args] : rows) {
        // Goes to home directly, because run() expects status 0. The ping would be answered if the
        // loop had started, so the missing output shows that the program stopped before it.
        const auto result = home.run(home.looseConnector(), args, rpc(1, "ping"));
        EXPECT_EQ(result.status, 64) << name;
        EXPECT_TRUE(result.lines.empty()) << name;
        EXPECT_EQ(result.error, "") << name;
    }
}

TEST_F(McpServerTest, AcceptsBothAgentsWithCheckAnywhereAfterAndExtraArguments) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--agent", "codex"},
                                               {"--agent", "claude-code"},
                                               {"--agent", "codex", "extra", "--check"},
                                               {"--agent", "claude-code", "--check", "more"}}) {
        // ping needs no initialize, so one request is enough to show that the command line was
        // accepted.
        const auto result = run(rpc(1, "ping"), args);
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_EQ(parsed(result.lines[0]), (json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::object()}}));
    }
}

TEST_F(McpServerTest, InitializeAnswersWithIdentityInstructionsAndCapabilities) {
    const auto result = run(rpc(5, "initialize", json{{"protocolVersion", "2025-11-25"}}));
    ASSERT_EQ(result.lines.size(), 1u);
    // The whole reply is compared, so a further member or a changed word in the instructions fails
    // as well.
    const json expected = {
        {"jsonrpc", "2.0"},
        {"id", 5},
        {"result",
         {{"protocolVersion", "2025-11-25"},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", "lumaro"}, {"version", "0.7.0"}}},
          {"instructions",
           "For visible work use Lumaro. Check status. If paused do not launch a fallback window. Reuse "
           "previews "
           "then close. For visible Playwright use start_playwright then connect to the existing tab and "
           "stop_playwright. No global input or personal profiles."}}},
    };
    EXPECT_EQ(parsed(result.lines[0]), expected);
    // Object keys are kept sorted by the JSON library, so equal values give equal text. Comparing
    // the raw line therefore catches added spaces, which the parsed comparison ignores.
    EXPECT_EQ(result.lines[0], expected.dump()) << "replies are compact JSON";
}

TEST_F(McpServerTest, InitializeNegotiatesTheProtocolVersion) {
    // The four known versions come back as asked; whatever else is sent gets the newest,
    // 2025-11-25. The value with a space at its end shows that the match is exact, and the rows
    // after it that a wrong type or missing params is no error.
    const std::vector<std::tuple<const char*, std::optional<json>, std::string>> rows = {
        {"2024-11-05", json{{"protocolVersion", "2024-11-05"}}, "2024-11-05"},
        {"2025-03-26", json{{"protocolVersion", "2025-03-26"}}, "2025-03-26"},
        {"2025-06-18", json{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
        {"2025-11-25", json{{"protocolVersion", "2025-11-25"}}, "2025-11-25"},
        {"unknown version", json{{"protocolVersion", "2026-01-01"}}, "2025-11-25"},
        {"version in other case", json{{"protocolVersion", "2025-03-26 "}}, "2025-11-25"},
        {"number", json{{"protocolVersion", 20250326}}, "2025-11-25"},
        {"no version", json::object(), "2025-11-25"},
        {"no params", std::nullopt, "2025-11-25"},
        {"params not an object", json::array({"2025-03-26"}), "2025-11-25"},
    };
    for (const auto& [name, params, version] : rows) {
        const auto result = run(rpc(1, "initialize", params));
        ASSERT_EQ(result.lines.size(), 1u) << name;
        EXPECT_EQ(parsed(result.lines[0])["result"]["protocolVersion"], version) << name;
    }
}

TEST_F(McpServerTest, AnswersToolMethodsOnlyAfterInitialize) {
    FakeAppServer app(home.socket(true));
    // The order matters: a list and a tool call come before initialize and are refused, while the
    // ping between them is answered. After initialize the same list works, but the method name
    // must match in case.
    const auto result = run(rpc(1, "tools/list") + toolCall(2, "status") + rpc(3, "ping") + initialize(4) +
                            rpc(5, "tools/list") + rpc(6, "Tools/list") + rpc(7, "resources/list") +
                            initialize(8) + rpc(9, "ping"));
    // Nine requests, nine answers in the same order, so the index below is the request id less
    // one.
    ASSERT_EQ(result.lines.size(), 9u);
    EXPECT_EQ(parsed(result.lines[0]), unsupported(1));
    EXPECT_EQ(parsed(result.lines[1]), unsupported(2));
    EXPECT_EQ(parsed(result.lines[2]), (json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", json::object()}}));
    EXPECT_EQ(parsed(result.lines[3])["result"]["serverInfo"]["name"], "lumaro");
    EXPECT_EQ(parsed(result.lines[4])["result"]["tools"].size(), 10u);
    EXPECT_EQ(parsed(result.lines[5]), unsupported(6));
    EXPECT_EQ(parsed(result.lines[6]), unsupported(7));
    // Initializing again is allowed and gives the same answer; it does not reset or end the
    // conversation.
    EXPECT_EQ(parsed(result.lines[7])["result"], parsed(result.lines[3])["result"])
        << "a repeated initialize";
    EXPECT_EQ(parsed(result.lines[8])["result"], json::object());
    EXPECT_TRUE(app.lines().empty()) << "a tools/call before initialize is never executed";
}

TEST_F(McpServerTest, EchoesTheIdAsGiven) {
    // The third row is 2^53 + 1. Kept as a double it would come back as 9007199254740992, so the
    // id must not pass through floating point.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"small integer", "7"},
        {"negative", "-3"},
        {"integer beyond double precision", "9007199254740993"},
        {"fraction", "1.5"},
        {"string", "\"req-\\u00e9\""},
        {"empty string", "\"\""},
        {"null", "null"},
    };
    for (const auto& [name, id] : rows) {
        // The message is put together as text so that the id reaches the connector exactly as
        // written in the row.
        const auto result = run(R"({"jsonrpc":"2.0","id":)" + id +
                                R"(,"method":"ping"})"
                                "\n");
        ASSERT_EQ(result.lines.size(), 1u) << name;
        EXPECT_EQ(parsed(result.lines[0])["id"], json::parse(id)) << name;
        // Numbers of different kinds can compare equal, 1 and 1.0 for instance, so the type is
        // checked separately.
        EXPECT_EQ(parsed(result.lines[0])["id"].type(), json::parse(id).type()) << name;
    }
}

TEST_F(McpServerTest, SkipsMalformedMessagesWithoutAReply) {
    FakeAppServer app(home.socket(true));
    // depth counts the two objects, message and params, and the arrays make up the rest:
    // nested(65) has 63 of them. It must be at least 2, since a negative length would turn into a
    // huge one.
    auto nested = [](int depth) {
        return R"({"jsonrpc":"2.0","id":"deep","method":"ping","params":{"x":)" +
               std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}}";
    };
    // The rows cover text that does not parse, values that are not a single object, and objects
    // without a proper version, id or method. The calls without an id are notifications, which get
    // no answer even when the method is known.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"not JSON", "hello"},
        {"truncated object", R"({"jsonrpc":"2.0","id":1,"method":"ping")"},
        {"trailing garbage", R"({"jsonrpc":"2.0","id":1,"method":"ping"} x)"},
        {"batch array", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"},
        {"scalar", "42"},
        {"string", R"("ping")"},
        {"empty object", "{}"},
        {"empty line", ""},
        {"no jsonrpc", R"({"id":1,"method":"ping"})"},
        {"jsonrpc 1.0", R"({"jsonrpc":"1.0","id":1,"method":"ping"})"},
        {"jsonrpc as number", R"({"jsonrpc":2.0,"id":1,"method":"ping"})"},
        {"notification ping", R"({"jsonrpc":"2.0","method":"ping"})"},
        {"notification tools/call", R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"status"}})"},
        {"no method", R"({"jsonrpc":"2.0","id":1})"},
        {"method not a string", R"({"jsonrpc":"2.0","id":1,"method":["ping"]})"},
        {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":\"\xff\",\"method\":\"ping\"}"},
        {"nested 65 deep", nested(65)},
    };
    for (const auto& [name, line] : rows) {
        // The bad line stands between initialize and a ping. Two answers, the second with the id
        // "after", show both that the line drew no reply and that the loop went on.
        const auto result = run(initialize(0) + line + "\n" + rpc("after", "ping"));
        ASSERT_EQ(result.lines.size(), 2u) << name;
        EXPECT_EQ(parsed(result.lines[1])["id"], "after") << name;
    }
    EXPECT_TRUE(app.lines().empty()) << "a notification is never executed";

    // One level less is accepted, which fixes the bound at exactly 64. No initialize is needed
    // because the method is ping.
    const auto deepest = run(nested(64) + "\n");
    ASSERT_EQ(deepest.lines.size(), 1u) << "64 levels are still read";
    EXPECT_EQ(parsed(deepest.lines[0])["id"], "deep");
}

TEST_F(McpServerTest, ReadsLinesUpTo131072BytesAndSkipsLongerOnes) {
    // Fills the pad member until the whole line has the wanted size. The size must not be smaller
    // than head and tail together, or the subtraction would wrap.
    auto padded = [](const std::string& id, std::size_t size) {
        const std::string head = R"({"jsonrpc":"2.0","id":")" + id + R"(","method":"ping","params":{"pad":")";
        const std::string tail = "\"}}";
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    };
    const auto exact = padded("exact", 131072);
    const auto over = padded("over", 131073);
    ASSERT_EQ(exact.size(), 131072u);
    // Five lines give three answers. The line feed does not count towards the limit, and a line
    // that is too long must be dropped up to its line feed, or its rest would be read as the start
    // of the next one. The second long line shows that skipping works more than once.
    const auto result = run(exact + "\n" + over + "\n" + rpc("next", "ping") + over + "\n" + exact + "\n");
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(parsed(result.lines[0])["id"], "exact");
    EXPECT_EQ(parsed(result.lines[1])["id"], "next");
    EXPECT_EQ(parsed(result.lines[2])["id"], "exact");
}

TEST_F(McpServerTest, AnswersALastLineWithoutLineFeedAndToleratesCarriageReturns) {
    // The carriage return stays at the end of the line but is whitespace to JSON, so the text
    // still parses. The second request has no line feed and is read when the input ends.
    const auto result = run(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                            "\r\n"
                            R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(parsed(result.lines[0])["id"], 1);
    EXPECT_EQ(parsed(result.lines[1])["id"], 2);
}

TEST_F(McpServerTest, ListsTheTenToolsInCatalogueOrder) {
    // The schema for tools that take nothing: additional properties are ruled out, so an argument
    // counts as unexpected input.
    const json noInput = {{"type", "object"},
                          {"properties", json::object()},
                          {"required", json::array()},
                          {"additionalProperties", false}};
    // Names and required names are separate lists because start_playwright offers a url without
    // demanding one.
    auto strings = [](std::vector<std::string> names, std::vector<std::string> required) {
        json properties = json::object();
        for (const auto& n : names)
            properties[n] = {{"type", "string"}};
        return json{{"type", "object"},
                    {"properties", properties},
                    {"required", required},
                    {"additionalProperties", false}};
    };
    // Between 1 and 30 rows of 1 to 8 cells, each cell a string or a number. These limits are only
    // announced here; the connector passes a table of 40 rows on.
    const json rows = {{"type", "array"},
                       {"minItems", 1},
                       {"maxItems", 30},
                       {"items",
                        {{"type", "array"},
                         {"minItems", 1},
                         {"maxItems", 8},
                         {"items", {{"type", json::array({"string", "number"})}}}}}};
    auto tool = [](const char* name, const char* description, json schema) {
        return json{{"name", name}, {"description", description}, {"inputSchema", schema}};
    };
    // An array, so the order of the tools is part of the expectation.
    const json expected = json::array({
        tool("status", "Check the selected AI display, readiness and this session\x27s window.", noInput),
        tool("show_text",
             "Reuse this session\x27s preview. Plain text, 12 lines, 900 characters, no secrets.",
             strings({"title", "text"}, {"title", "text"})),
        tool("preview_local",
             "Preview a trusted local page. HTTP 127.0.0.1 or localhost, port 1024\xE2\x80\x93"
             "65535. No query or fragments.",
             strings({"title", "url"}, {"title", "url"})),
        tool("close", "Close only this session\xE2\x80\x99s preview.", noInput),
        tool("open_safari",
             "Explicit request only. New Safari window for a trusted local page. May activate.",
             strings({"url"}, {"url"})),
        tool("open_chrome",
             "Open a staged Chrome for Testing window for a local page. Explicit request only.",
             strings({"url"}, {"url"})),
        tool("open_devicehub", "Start Xcode DeviceHub in background only on request when deviceHubReady.",
             noInput),
        tool("create_numbers", "Explicit request only. New unsaved table of plain values, no formulas.",
             json{{"type", "object"},
                  {"properties", {{"rows", rows}}},
                  {"required", {"rows"}},
                  {"additionalProperties", false}}),
        tool("start_playwright",
             "For visible Chromium checks. Read connectionFile locally without printing it. Connect over CDP "
             "and "
             "reuse contexts()[0].pages()[0]. No new tab or activation.",
             strings({"url"}, {})),
        tool("stop_playwright", "Stop this session\xE2\x80\x99s test browser.", noInput),
    });
    // The cursor asks for a later page, but the answer is still the full list.
    const auto result = run(initialize() + rpc("list", "tools/list", json{{"cursor", "abc"}}));
    ASSERT_EQ(result.lines.size(), 2u);
    const auto reply = parsed(result.lines[1]);
    EXPECT_EQ(reply["id"], "list");
    ASSERT_EQ(reply["result"].size(), 1u) << "no nextCursor: the list is never paginated";
    const auto& tools = reply["result"]["tools"];
    // A fatal check, because the loop below uses the same index for both arrays.
    ASSERT_EQ(tools.size(), expected.size());
    for (std::size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i], expected[i]) << expected[i]["name"];
}

namespace {

// One tool call that has to fail. An empty list of answers still means that an application is
// listening, so that the test can prove nothing was sent to it.
struct FailureRow {
    const char* name;
    std::string call;
    /// The application's answers; nothing when no application listens.
    std::optional<std::vector<Answer>> replies;
    // The exact text of the error result.
    std::string text;
    // The operations the application should have seen; empty when the connector has to refuse the
    // call by itself.
    std::vector<std::string> sent;
};

} // namespace

TEST_F(McpServerTest, ReportsToolFailuresAsErrorResults) {
    // The rows follow the order of the checks: tool name, unexpected arguments, argument values,
    // then size. The call with an extra argument and a numeric title reports "Unexpected input.",
    // so names are checked before values. The first thirteen rows must be refused before anything
    // is sent; the later ones cover what the application answers, where only the Boolean true in
    // ok counts as success.
    const std::vector<FailureRow> rows = {
        {"unknown tool",
         toolCall(1, "show_image", json::object()),
         std::vector<Answer>{},
         "Unknown tool.",
         {}},
        {"tool in other case", toolCall(1, "Status"), std::vector<Answer>{}, "Unknown tool.", {}},
        {"no name",
         rpc(1, "tools/call", json{{"arguments", json::object()}}),
         std::vector<Answer>{},
         "Unknown tool.",
         {}},
        {"name not a string",
         rpc(1, "tools/call", json{{"name", 1}}),
         std::vector<Answer>{},
         "Unknown tool.",
         {}},
        {"extra argument before a bad one",
         toolCall(1, "show_text", json{{"title", 5}, {"extra", "x"}}),
         std::vector<Answer>{},
         "Unexpected input.",
         {}},
        {"argument of a tool without fields",
         toolCall(1, "status", json{{"url", "http://localhost:3000"}}),
         std::vector<Answer>{},
         "Unexpected input.",
         {}},
        {"title a number",
         toolCall(1, "show_text", json{{"title", 5}, {"text", "x"}}),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"text missing",
         toolCall(1, "show_text", json{{"title", "T"}}),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"url null",
         toolCall(1, "open_safari", json{{"url", nullptr}}),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"chrome without url",
         toolCall(1, "open_chrome", json::object()),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"rows a string",
         toolCall(1, "create_numbers", json{{"rows", "[[1]]"}}),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"playwright url a number",
         toolCall(1, "start_playwright", json{{"url", 3000}}),
         std::vector<Answer>{},
         "Missing or invalid argument.",
         {}},
        {"request too large",
         toolCall(1, "show_text", json{{"title", "T"}, {"text", std::string(16000, 'x')}}),
         std::vector<Answer>{},
         "Request too large.",
         {}},
        {"declined",
         toolCall(1, "status"),
         std::vector<Answer>{{"{\"ok\":false}\n"}},
         "Request declined.",
         {"status"}},
        {"ok not a Boolean",
         toolCall(1, "status"),
         std::vector<Answer>{{"{\"ok\":1}\n"}},
         "Request declined.",
         {"status"}},
        {"reason given",
         toolCall(1, "close"),
         std::vector<Answer>{{R"({"ok":false,"reason":"Missing input."})"
                              "\n"}},
         "Missing input.",
         {"close"}},
        {"reason not a string",
         toolCall(1, "close"),
         std::vector<Answer>{{R"({"ok":false,"reason":7})"
                              "\n"}},
         "Request declined.",
         {"close"}},
        {"reply an array", toolCall(1, "status"), std::vector<Answer>{{"[true]\n"}}, unavailable, {"status"}},
        {"reply not JSON", toolCall(1, "status"), std::vector<Answer>{{"ok\n"}}, unavailable, {"status"}},
        {"empty reply", toolCall(1, "status"), std::vector<Answer>{{""}}, unavailable, {"status"}},
        {"application not listening", toolCall(1, "status"), std::nullopt, unavailable, {}},
    };
    for (const auto& row : rows) {
        // Made anew and destroyed in each round, so a row starts with its own answers and the
        // socket is free for the next. Without answers in the row it stays empty and nobody
        // listens.
        std::optional<FakeAppServer> app;
        if (row.replies)
            app.emplace(home.socket(true), FakeAppServer::replies(*row.replies));
        const auto result = run(initialize() + row.call);
        ASSERT_EQ(result.lines.size(), 2u) << row.name;
        const auto reply = parsed(result.lines[1]);
        // Even an unreachable application gives a tool result with isError, not a JSON-RPC error,
        // and the request id is kept.
        EXPECT_EQ(reply, (json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", toolText(row.text, true)}}))
            << row.name;
        if (app) {
            // Compares the full list, so a repeated or additional request fails as well.
            EXPECT_EQ(app->operations(), row.sent) << row.name;
        }
    }
}

TEST_F(McpServerTest, TurnsArgumentsIntoTheRequestAndReturnsTheWholeReply) {
    // "12" and 12 stand side by side to show that cells keep their type on the way.
    const json table = json::array({json::array({"a", 1.5}), json::array({"12", 12})});
    // Forty rows exceed the announced maximum of 30. They must arrive unchanged, as the connector
    // checks only that rows has the right type.
    json tall = json::array();
    for (int i = 0; i < 40; ++i)
        tall.push_back(json::array({i}));
    // The last column holds only the members that depend on the tool. Both text and url travel as
    // content, and a table is put there as JSON text inside a string. Arguments that are not an
    // object count as none.
    const std::vector<std::tuple<const char*, std::string, std::optional<json>, json>> rows = {
        {"status", "status", std::nullopt, json::object()},
        {"arguments not an object", "status", json::array({1}), json::object()},
        {"show_text", "show_text", json{{"title", " T "}, {"text", "line 1\nline 2"}},
         json{{"title", " T "}, {"content", "line 1\nline 2"}}},
        {"preview_local", "preview_local", json{{"title", "App"}, {"url", "http://localhost:5173"}},
         json{{"title", "App"}, {"content", "http://localhost:5173"}}},
        {"close", "close", json::object(), json::object()},
        {"open_safari unchecked url", "open_safari", json{{"url", "not a url"}},
         json{{"content", "not a url"}}},
        {"create_numbers", "create_numbers", json{{"rows", table}},
         json{{"content", json{{"rows", table}}.dump()}}},
        {"create_numbers 40 rows passed on", "create_numbers", json{{"rows", tall}},
         json{{"content", json{{"rows", tall}}.dump()}}},
        {"stop_playwright", "stop_playwright", std::nullopt, json::object()},
    };
    // Tool names and operation names differ, so the operation expected in the request is looked up
    // here.
    const std::map<std::string, std::string> ops = {{"status", "status"},
                                                    {"show_text", "text"},
                                                    {"preview_local", "web"},
                                                    {"close", "close"},
                                                    {"open_safari", "safari"},
                                                    {"create_numbers", "numbers"},
                                                    {"stop_playwright", "stopPlaywright"}};
    // The non-ASCII letter and the slash would show an escaping that differs from that of dump(),
    // since the reply is compared as text.
    const json appReply = {
        {"ok", true}, {"mode", "offscreen"}, {"result", "validated-only"}, {"note", "\u00e4/"}};
    for (const auto& [name, tool, arguments, fields] : rows) {
        FakeAppServer app(home.socket(true), FakeAppServer::replies({{appReply.dump() + "\n"}}));
        const auto result = run(initialize() + toolCall(1, tool, arguments));
        ASSERT_EQ(result.lines.size(), 2u) << name;
        // The application's complete answer becomes the text of the result, including members the
        // connector has no use for.
        EXPECT_EQ(parsed(result.lines[1])["result"], toolText(appReply.dump(), false)) << name;

        const auto lines = app.lines();
        // Exactly one request: check mode asks for no status first, and these replies report no
        // open window that would have to be closed at the end.
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(lines[0].back(), '\n') << name;
        const auto request = parsed(lines[0]);
        // Equal to its own compact form, so the request holds no extra spaces or line breaks that
        // would split it for a reader going line by line.
        EXPECT_EQ(lines[0], request.dump() + "\n") << name << ": one compact JSON line";
        // The remaining members are the same for the tools here: agent, operation and session.
        json expected = fields;
        expected["agent"] = "codex";
        expected["operation"] = ops.at(tool);
        // The session differs from process to process, so it is taken from the request itself; its
        // form is checked separately below.
        expected["session"] = request.value("session", "");
        EXPECT_EQ(request, expected) << name;
        EXPECT_TRUE(isSessionId(request.value("session", ""))) << request.dump();
    }
}

TEST_F(McpServerTest, StartPlaywrightWithoutUrlSendsNoContent) {
    FakeAppServer app(home.socket(true));
    // The first call leaves the url out and the second gives one, which covers both forms of the
    // request in one process.
    const auto result = run(initialize() + toolCall(1, "start_playwright", json::object()) +
                            toolCall(2, "start_playwright", json{{"url", "http://localhost:3000/"}}));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(parsed(result.lines[1])["result"]["isError"], false);
    const auto requests = app.requests();
    // At least two, because closing the browser at the end of input adds another request.
    ASSERT_GE(requests.size(), 2u);
    // The member has to be missing altogether; an empty string or null would not do.
    EXPECT_FALSE(requests[0].contains("content"));
    EXPECT_EQ(requests[0]["operation"], "playwright");
    EXPECT_EQ(requests[1]["content"], "http://localhost:3000/");
}

TEST_F(McpServerTest, KeepsOneSessionPerProcess) {
    FakeAppServer app(home.socket(true));
    // run() returns after the process has ended, so the two requests from here are recorded before
    // the one from the next process.
    run(initialize() + toolCall(1, "status") + toolCall(2, "status"));
    run(initialize() + toolCall(1, "status"), {"--agent", "claude-code", "--check"});
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Calls from one process share the session and a second process gets another, which lets the
    // application tell two connectors apart.
    EXPECT_EQ(requests[0]["session"], requests[1]["session"]);
    EXPECT_NE(requests[0]["session"], requests[2]["session"]);
    EXPECT_EQ(requests[0]["agent"], "codex");
    EXPECT_EQ(requests[2]["agent"], "claude-code");
}

TEST_F(McpServerTest, AsksForReadinessBeforeStartingNativeTools) {
    struct Row {
        const char* name;
        std::string tool;
        json arguments;
        // The application's answer to the first request, which is the status query.
        std::string status;
        std::vector<std::string> sent;
        // The error text expected when the tool must not be started; nothing means that the call
        // goes through.
        std::optional<std::string> failure;
    };
    // open_devicehub looks at deviceHubReady, open_chrome and start_playwright at browserReady,
    // and the value must be the Boolean true, not the text. A refused status passes its reason on,
    // and the tool's own operation is then not sent. The stopPlaywright in one row is the clean-up
    // at the end of input.
    const std::vector<Row> rows = {
        {"device hub ready",
         "open_devicehub",
         json::object(),
         R"({"ok":true,"deviceHubReady":true})",
         {"status", "deviceHub"},
         std::nullopt},
        {"device hub not ready",
         "open_devicehub",
         json::object(),
         R"({"ok":true,"deviceHubReady":false,"browserReady":true})",
         {"status"},
         unavailable},
        {"device hub readiness as text",
         "open_devicehub",
         json::object(),
         R"({"ok":true,"deviceHubReady":"true"})",
         {"status"},
         unavailable},
        {"chrome ready",
         "open_chrome",
         json{{"url", "http://localhost:3000"}},
         R"({"ok":true,"browserReady":true})",
         {"status", "chrome"},
         std::nullopt},
        {"chrome asks the browser key",
         "open_chrome",
         json{{"url", "http://localhost:3000"}},
         R"({"ok":true,"deviceHubReady":true})",
         {"status"},
         unavailable},
        {"playwright ready",
         "start_playwright",
         json::object(),
         R"({"ok":true,"browserReady":true})",
         {"status", "playwright", "stopPlaywright"},
         std::nullopt},
        {"status declined with a reason",
         "start_playwright",
         json::object(),
         R"({"ok":false,"reason":"Paused."})",
         {"status"},
         "Paused."},
        {"status reply not an object", "open_devicehub", json::object(), "[]", {"status"}, unavailable},
    };
    for (const auto& row : rows) {
        // The plain socket together with normalArgs, because check mode would leave out the status
        // query under test. Only the first answer is scripted; the tool's own request gets the
        // fake's usual one, {"ok":true}.
        FakeAppServer app(home.socket(), FakeAppServer::replies({{row.status + "\n"}}));
        const auto result = run(initialize() + toolCall(1, row.tool, row.arguments), normalArgs);
        ASSERT_EQ(result.lines.size(), 2u) << row.name;
        const auto reply = parsed(result.lines[1])["result"];
        const auto expected = row.failure ? toolText(*row.failure, true) : toolText(R"({"ok":true})", false);
        EXPECT_EQ(reply, expected) << row.name;
        const auto requests = app.requests();
        EXPECT_EQ(app.operations(), row.sent) << row.name;
        if (!requests.empty()) {
            // The three members are agent, operation and session, so the url of open_chrome is not
            // sent along with the query.
            EXPECT_EQ(requests[0].size(), 3u) << row.name << ": the status request has no payload";
        }
    }
}

TEST_F(McpServerTest, CheckModeSkipsTheReadinessCheck) {
    FakeAppServer app(home.socket(true));
    const auto result =
        run(initialize() + toolCall(1, "open_devicehub") + toolCall(2, "open_chrome", json{{"url", "x"}}));
    ASSERT_EQ(result.lines.size(), 3u);
    // No status comes first, and nothing follows at the end of input: these two windows are not
    // among the things the connector closes.
    EXPECT_EQ(app.operations(), (std::vector<std::string>{"deviceHub", "chrome"}));
}

TEST_F(McpServerTest, ClosesWhatTheSessionLeftOpenAtEndOfInput) {
    // One tool call together with the answer the fake gives to it.
    struct Step {
        std::string tool;
        json arguments;
        std::string reply;
    };
    // A successful start is what makes the connector remember the browser.
    const Step playwright{"start_playwright", json::object(),
                          R"({"ok":true,"connectionFile":"/tmp/c.json"})"};
    const Step text{"show_text", json{{"title", "T"}, {"text", "x"}}, R"({"ok":true,"ownWindow":true})"};
    // The last column lists what must be sent after the input has ended. The browser is stopped
    // before the preview is closed, whichever was opened first. The preview is tracked through
    // ownWindow in accepted answers, even those to status, and must be a Boolean. A refused stop
    // keeps the browser on the list, and the ownWindow in that refusal does not count.
    const std::vector<std::tuple<const char*, std::vector<Step>, std::vector<std::string>>> rows = {
        {"nothing opened", {{"status", json::object(), R"({"ok":true,"ownWindow":false})"}}, {}},
        {"browser and preview", {playwright, text}, {"stopPlaywright", "close"}},
        {"preview then browser", {text, playwright}, {"stopPlaywright", "close"}},
        {"preview known from status",
         {{"status", json::object(), R"({"ok":true,"ownWindow":true})"}},
         {"close"}},
        {"preview closed again", {text, {"close", json::object(), R"({"ok":true,"ownWindow":false})"}}, {}},
        {"ownWindow not a Boolean", {{"status", json::object(), R"({"ok":true,"ownWindow":1})"}}, {}},
        {"browser stopped", {playwright, {"stop_playwright", json::object(), R"({"ok":true})"}}, {}},
        {"browser start refused", {{"start_playwright", json::object(), R"({"ok":false})"}}, {}},
        {"stop refused keeps the browser",
         {playwright, {"stop_playwright", json::object(), R"({"ok":false,"ownWindow":true})"}},
         {"stopPlaywright"}},
    };
    for (const auto& [name, steps, cleanUp] : rows) {
        std::vector<Answer> answers;
        std::string input = initialize();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // One answer for each step, in order, so the answers and the calls have to be added
            // together.
            answers.push_back({steps[i].reply + "\n"});
            input += toolCall(static_cast<int>(i + 1), steps[i].tool, steps[i].arguments);
        }
        FakeAppServer app(home.socket(true), FakeAppServer::replies(answers));
        const auto result = run(input);
        // One more than the steps, for the reply to initialize. The clean-up requests leave no
        // trace on standard output.
        EXPECT_EQ(result.lines.size(), steps.size() + 1) << name;
        const auto ops = app.operations();
        // Must hold before the next line moves an iterator past the steps; with fewer operations
        // it would run beyond the end.
        ASSERT_GE(ops.size(), steps.size()) << name;
        // In check mode each step sends exactly one operation, so whatever comes after that number
        // is the clean-up.
        EXPECT_EQ(std::vector<std::string>(ops.begin() + static_cast<long>(steps.size()), ops.end()), cleanUp)
            << name;
    }
}

TEST_F(McpServerTest, CleanUpStillRunsWhenStandardOutputIsGone) {
    FakeAppServer app(home.socket(true));
    // Started step by step and not through run(), because the output has to be closed while the
    // process is still working.
    auto connector = home.start(home.looseConnector(), checkArgs);
    connector->write(initialize() + toolCall(1, "start_playwright"));
    // Reads the replies to initialize and to the tool call. Only after the second is it certain
    // that the browser counts as started, so the output may not be closed earlier.
    ASSERT_TRUE(connector->readLine());
    ASSERT_TRUE(connector->readLine());
    connector->closeOutput();
    // The ping makes the connector write a reply that nobody can receive. By default a write to a
    // closed pipe ends a process through SIGPIPE, so exit status 0 shows that the connector gets
    // past it and leaves in the normal way.
    connector->write(rpc(2, "ping"));
    // Standard input stays open: the failed write alone ends the loop.
    EXPECT_EQ(connector->wait(), 0);
    EXPECT_EQ(connector->errorText(), "");
    // stopPlaywright comes after the failed write, so the clean-up does not depend on a working
    // output.
    EXPECT_EQ(app.operations(), (std::vector<std::string>{"playwright", "stopPlaywright"}));
}
