// An agent-facing failure of the connector: one sentence the agent sees as the tool's error text.
#pragma once

#include <string>

namespace lumaro::mcp {

struct Failure {
    std::string message;

    /// What the agent sees for every error that is not one of the connector's own sentences.
    static Failure unavailable() { return {"Lumaro unavailable. Keep visible work paused."}; }

    friend bool operator==(const Failure&, const Failure&) = default;
};

} // namespace lumaro::mcp
