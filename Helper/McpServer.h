// The connector's JSON-RPC loop over standard input and output and the execution of tool calls.
#pragma once

#include "AppChannel.h"
#include "ConnectorContext.h"
#include "Result.h"
#include "Tool.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace lumaro::mcp {

class McpServer {
public:
    McpServer(const ConnectorContext& context, AppChannel& channel)
        : context_(context), channel_(channel), tools_(Tool::catalogue()) {}

    /// Answers every line of `input` on `output` until the input ends or a reply cannot be written,
    /// then closes what this session left open in the application.
    void run(int input, int output);

    /// The reply to one input line, or nothing when the line is skipped silently.
    std::optional<nlohmann::json> reply(std::string_view line);

    /// Executes one `tools/call` with the request's params; the MCP result object or the failure.
    Result<nlohmann::json> call(const nlohmann::json& params);

    /// Stops this session's test browser and closes its preview, when it has them.
    void cleanUp();

    const std::vector<Tool>& tools() const { return tools_; }
    bool preview() const { return preview_; }
    bool browser() const { return browser_; }

private:
    nlohmann::json result(const nlohmann::json& params);

    const ConnectorContext& context_;
    AppChannel& channel_;
    std::vector<Tool> tools_;
    bool initialized_ = false;
    bool preview_ = false;
    bool browser_ = false;
};

} // namespace lumaro::mcp
