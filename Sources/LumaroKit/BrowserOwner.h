// Who leased a staged browser: the agent, its session and the connector process at the other end.
#pragma once

#include "AgentRequest.h"
#include "Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace lumaro {

struct BrowserOwner {
    AgentRequest::Agent agent = AgentRequest::Agent::codex;
    Uuid session;
    /// The connector's process id; the owner is gone once this process no longer exists.
    std::int32_t peer = 0;

    friend bool operator==(const BrowserOwner&, const BrowserOwner&) = default;
};

} // namespace lumaro

template <> struct std::hash<lumaro::BrowserOwner> {
    std::size_t operator()(const lumaro::BrowserOwner& owner) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(lumaro::AgentRequest::rawValue(owner.agent));
        for (const std::size_t part :
             {std::hash<lumaro::Uuid>{}(owner.session), std::hash<std::int32_t>{}(owner.peer)})
            h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};
