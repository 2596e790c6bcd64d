// Argument check and the process-wide values of the connector.
#include "ConnectorContext.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace lumaro::mcp {

namespace {

// The folder holding `path`, as std::filesystem's parent_path has it for the absolute paths used here
// (plain text, so that the connector links none of std::filesystem).
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool ConnectorContext::accepts(const std::vector<std::string>& args) {
    return args.size() >= 3 && args[1] == "--agent" && (args[2] == "codex" || args[2] == "claude-code");
}

ConnectorContext ConnectorContext::make(std::vector<std::string> args, const std::string& home,
                                        const std::string& executable, std::string session) {
    ConnectorContext context;
    context.agent = args.size() > 2 ? args[2] : std::string();
    for (std::size_t i = 1; i < args.size(); ++i)
        context.check = context.check || args[i] == "--check";
    context.args = std::move(args);
    context.session = std::move(session);
    if (!home.empty()) {
        context.base = home + "/Library/Application Support/Lumaro";
        context.socketPath = context.base + (context.check ? "/check.sock" : "/app.sock");
        context.lockPath = context.base + (context.check ? "/check.lock" : "/app.lock");
    }
    context.app = folderOf(folderOf(folderOf(executable)));
    return context;
}

std::string ConnectorContext::executable(const std::vector<std::string>& args) {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0)
        return std::string(buffer.data(), static_cast<std::size_t>(n));
    std::array<char, PATH_MAX> resolved{};
    if (!args.empty() && ::realpath(args[0].c_str(), resolved.data()))
        return resolved.data();
    return {};
}

bool ConnectorContext::inBundle() const {
    // As a file-name extension: "Lumaro.app" is one, a hidden ".app" is not.
    const std::string name = app.substr(app.rfind('/') + 1);
    return name.size() > 4 && name.ends_with(".app");
}

} // namespace lumaro::mcp
