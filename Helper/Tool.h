// One MCP tool of the connector and the catalogue of all ten.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace lumaro::mcp {

struct Tool {
    /// The MCP tool name.
    std::string name;
    /// The operation sent to the application.
    std::string op;
    /// The text shown to the agent.
    std::string description;
    /// The argument names, in order; each feeds the request's title or content.
    std::vector<std::string> fields;

    /// The tool's `tools/list` entry.
    nlohmann::json schema() const;

    /// Every tool, in the order the agent sees them.
    static std::vector<Tool> catalogue();
};

} // namespace lumaro::mcp
