// Argument check and the process-wide values of the connector.
#include "ConnectorContext.h"

#include <array>
#include <unistd.h>

namespace lumaro::mcp {

bool ConnectorContext::accepts(const std::vector<std::string>& args) {
    return args.size() >= 3 && args[1] == "--agent" && (args[2] == "codex" || args[2] == "claude-code");
}

ConnectorContext ConnectorContext::make(std::vector<std::string> args,
                                        const std::optional<std::filesystem::path>& home,
                                        const std::filesystem::path& executable, std::string session) {
    ConnectorContext context;
    context.agent = args.size() > 2 ? args[2] : std::string();
    for (std::size_t i = 1; i < args.size(); ++i)
        context.check = context.check || args[i] == "--check";
    context.args = std::move(args);
    context.session = std::move(session);
    if (home) {
        context.base = *home / "Library" / "Application Support" / "Lumaro";
        context.socketPath = (context.base / (context.check ? "check.sock" : "app.sock")).string();
        context.lockPath = context.base / (context.check ? "check.lock" : "app.lock");
    }
    context.app = executable.parent_path().parent_path().parent_path();
    return context;
}

std::filesystem::path ConnectorContext::executable(const std::vector<std::string>& args) {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0)
        return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    std::error_code error;
    if (!args.empty()) {
        auto resolved = std::filesystem::canonical(args[0], error);
        if (!error)
            return resolved;
    }
    return {};
}

} // namespace lumaro::mcp
