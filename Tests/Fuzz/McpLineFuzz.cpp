// Fuzz target: lines of standard input through the connector's JSON-RPC handling and argument checks.
#include "AppChannel.h"
#include "McpServer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Check mode never starts the application; there is no socket, so every exchange fails at once.
class NoStarter : public lumaro::mcp::AppStarter {
public:
    bool running() const override { return false; }
    bool start() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto context = lumaro::mcp::ConnectorContext::make(
        {"LumaroMCP", "--agent", "codex", "--check"}, "/nonexistent/lumaro-fuzz",
        "/nonexistent/Lumaro.app/Contents/Helpers/LumaroMCP", "00000000-0000-4000-8000-000000000000");
    NoStarter starter;
    lumaro::mcp::AppChannel channel(context, starter);
    lumaro::mcp::McpServer server(context, channel);
    (void)server.reply(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})");

    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (const auto reply = server.reply(text.substr(0, end)))
            (void)reply->dump();
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
