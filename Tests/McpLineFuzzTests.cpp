// Garbage and mutated JSON-RPC lines never crash the connector and never draw a malformed reply.
#include "AppChannel.h"
#include "McpServer.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using lumaro::mcp::AppChannel;
using lumaro::mcp::AppStarter;
using lumaro::mcp::ConnectorContext;
using lumaro::mcp::McpServer;
using nlohmann::json;

namespace {

// The channel needs a starter. This one reports that nothing runs and turns an attempt to start
// the application into a test failure.
class NoStarter : public AppStarter {
public:
    bool running() const override { return false; }
    bool start() override {
        ADD_FAILURE() << "check mode never starts the application";
        return false;
    }
};

// Produces the lines from one seeded generator, so a failing line comes back on the next run. Each
// draw moves the generator on, so adding or removing one changes the lines that follow.
class LineSource {
public:
    explicit LineSource(std::uint32_t seed) : random_(seed) {}

    std::string next() {
        // The four kinds are equally likely: raw bytes, a damaged message, an intact message and
        // deep nesting.
        switch (pick(4)) {
        case 0:
            return bytes();
        case 1:
            return mutate(message().dump());
        case 2:
            return message().dump();
        default:
            return nested();
        }
    }

private:
    // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap around for 0.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    std::string bytes() {
        // 0 to 199 bytes of any value. Line feeds may be among them, as the text goes straight to
        // the server and is not split by a line reader.
        std::string text(pick(200), '\0');
        for (auto& c : text)
            c = static_cast<char>(pick(256));
        return text;
    }

    json value(int depth) {
        // The first five cases are scalars and the last two are containers. Beyond depth 6 only
        // scalars can be drawn, which ends the recursion.
        switch (depth > 6 ? pick(5) : pick(7)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            // The generator yields 32 bits, so subtracting 2^31 covers the whole signed 32-bit
            // range, negative ids included.
            return static_cast<std::int64_t>(random_()) - (1ll << 31);
        case 3:
            // The exponent runs from -40 to 39, so values stay below 2^71. They are finite and are
            // written as numbers; an infinity would be written as null.
            return std::ldexp(static_cast<double>(random_()), static_cast<int>(pick(80)) - 40);
        case 4: {
            static const char* words[] = {"",      "name", "status", "url",         "rows",
                                          "title", "text", "2.0",    "\u00e9\u2019"};
            return words[pick(std::size(words))];
        }
        case 5: {
            json array = json::array();
            for (std::size_t i = pick(4); i > 0; --i)
                array.push_back(value(depth + 1));
            return array;
        }
        default: {
            json object = json::object();
            static const char* keys[] = {"name", "arguments", "title",           "text",
                                         "url",  "rows",      "protocolVersion", "x"};
            // Up to three members, fewer when a key is drawn twice, because the later value
            // replaces the earlier one.
            for (std::size_t i = pick(4); i > 0; --i)
                object[keys[pick(std::size(keys))]] = value(depth + 1);
            return object;
        }
        }
    }

    json message() {
        static const char* methods[] = {"initialize", "ping", "tools/list", "tools/call", "other", ""};
        static const char* tools[] = {"status",          "show_text",      "preview_local",
                                      "close",           "open_safari",    "open_chrome",
                                      "open_devicehub",  "create_numbers", "start_playwright",
                                      "stop_playwright", "unknown"};
        json m = json::object();
        // pick(10) is 0 in one case of ten, which leaves the member out, and pick(8) is 0 in one
        // of eight, which puts a random value there. About 79 percent of messages thus get a
        // proper "2.0" on purpose, so many pass the first checks and reach the later ones.
        if (pick(10))
            m["jsonrpc"] = pick(8) ? json("2.0") : value(0);
        // The id may be a container too, not just a number or string.
        if (pick(10))
            m["id"] = value(3);
        if (pick(10))
            m["method"] = pick(8) ? json(methods[pick(std::size(methods))]) : value(0);
        if (pick(4)) {
            json params = pick(6) ? json::object() : value(0);
            // Only an object can take a name and arguments; a random value of another type is sent
            // as it is, to cover params of the wrong kind.
            if (params.is_object()) {
                params["name"] = pick(8) ? json(tools[pick(std::size(tools))]) : value(0);
                params["arguments"] = value(1);
            }
            m["params"] = params;
        }
        return m;
    }

    std::string mutate(std::string text) {
        // One to four edits, each to a single byte. The loop stops when the text has become empty,
        // since pick needs at least one position.
        for (std::size_t i = pick(4) + 1; i > 0 && !text.empty(); --i) {
            const std::size_t at = pick(text.size());
            switch (pick(3)) {
            case 0:
                text[at] = static_cast<char>(pick(256));
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                // The literal holds eight characters that matter to JSON structure, matching
                // pick(8), so an insertion tends to break or shift the nesting.
                text.insert(at, 1, "{}[]\",:\\"[pick(8)]);
            }
        }
        return text;
    }

    // The message, params and arguments already make three levels, so 61 arrays reach a depth of
    // 64. Depths from 0 to 199 fall on both sides of that bound.
    std::string nested() {
        const std::size_t depth = pick(200);
        return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_numbers","arguments":{"rows":)" +
               std::string(depth, '[') + std::string(depth, ']') + "}}}";
    }

    std::mt19937 random_;
};

} // namespace

TEST(McpLineFuzz, EveryReplyIsWellFormed) {
    lumaro::test::TempDir home;
    // Check mode with an empty home directory and a program path that does not exist, so tool
    // calls find no application to talk to.
    const auto context = ConnectorContext::make({"LumaroMCP", "--agent", "codex", "--check"}, home.path(),
                                                "/nowhere/Lumaro.app/Contents/Helpers/LumaroMCP", "S");
    NoStarter starter;
    AppChannel channel(context, starter);
    // One server takes all the lines, so a generated initialize opens the tool methods for the
    // lines after it.
    McpServer server(context, channel);
    LineSource source(20261221);
    std::size_t answered = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = source.next();
        const auto reply = server.reply(line);
        // No reply is a valid outcome, as malformed messages and notifications are skipped in
        // silence.
        if (!reply)
            continue;
        ++answered;
        ASSERT_TRUE(reply->is_object()) << line;
        EXPECT_EQ(reply->value("jsonrpc", ""), "2.0") << line;
        EXPECT_TRUE(reply->contains("id")) << line;
        // The two flags must differ, so a reply has a result or an error but not both and not
        // neither.
        EXPECT_NE(reply->contains("result"), reply->contains("error")) << line;
        // dump throws on strings that are not valid UTF-8, so this catches broken bytes copied
        // from a line into its reply.
        EXPECT_NO_THROW((void)reply->dump()) << line;
        // isError marks the result of a tool call; other results have no content to check.
        if (reply->contains("result") && (*reply)["result"].contains("isError")) {
            const auto& result = (*reply)["result"];
            EXPECT_TRUE(result["isError"].is_boolean()) << line;
            ASSERT_TRUE(result["content"].is_array()) << line;
            EXPECT_EQ(result["content"][0]["type"], "text") << line;
        }
    }
    // Without this, a server that skipped everything would pass, because the checks above run only
    // for replies.
    EXPECT_GT(answered, 0u);
}
