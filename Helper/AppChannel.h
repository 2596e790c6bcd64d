// The connector's side of the application's socket: one connection, one request line, one reply line.
#pragma once

#include "AppStarter.h"
#include "ChannelTimings.h"
#include "ConnectorContext.h"
#include "FileDescriptor.h"
#include "Result.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace lumaro::mcp {

class AppChannel {
public:
    /// The longest request JSON that is sent (its line feed not counted).
    static constexpr std::size_t requestLimit = 16000;

    AppChannel(const ConnectorContext& context, AppStarter& starter, ChannelTimings timings = {})
        : context_(context), starter_(starter), timings_(timings) {}

    /// One connection attempt to a server of our own user, its connect bounded by `bound` (at least 1 ms);
    /// unavailable on any failure.
    Result<FileDescriptor> connectApp(std::chrono::milliseconds bound) const;
    Result<FileDescriptor> connectApp() const { return connectApp(timings_.connectBound); }

    /// A connection for `op`, starting the application first when it is unreachable and `op` may start it.
    Result<FileDescriptor> channel(const std::string& op);

    /// Sends `op` with the payload's keys and returns the reply object when the application accepted it.
    Result<nlohmann::json> send(const std::string& op, const nlohmann::json& payload);

private:
    const ConnectorContext& context_;
    AppStarter& starter_;
    ChannelTimings timings_;
};

} // namespace lumaro::mcp
