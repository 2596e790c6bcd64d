// LumaroMCP: the MCP server an agent CLI starts; it forwards each tool call to the Lumaro application.
#include "AppChannel.h"
#include "BundleStarter.h"
#include "ConnectorContext.h"
#include "HomeFolder.h"
#include "McpServer.h"
#include "SessionId.h"

#include <csignal>
#include <unistd.h>

using namespace lumaro::mcp;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (!ConnectorContext::accepts(args))
        return 64;
    try {
        const auto executable = ConnectorContext::executable(args);
        const auto context =
            ConnectorContext::make(std::move(args), lumaro::HomeFolder::path(), executable, newSessionId());
        // A closed standard output or socket must be a write error, not the end of the process.
        std::signal(SIGPIPE, SIG_IGN);
        BundleStarter starter(context.app, context.lockPath, context.base);
        AppChannel channel(context, starter);
        McpServer server(context, channel);
        server.run(STDIN_FILENO, STDOUT_FILENO);
    } catch (...) {
        // Nothing goes to standard error; the agent CLI sees the connector end.
        return 1;
    }
    return 0;
}
