// The values one connector process fixes at start and keeps: its agent, session, mode and where the app
// lives.
#pragma once

#include <string>
#include <vector>

namespace lumaro::mcp {

struct ConnectorContext {
    /// The process arguments, the program path first.
    std::vector<std::string> args;
    /// "codex" or "claude-code".
    std::string agent;
    /// Carried by every request of this process.
    std::string session;
    /// "--check" was given: talk to the application's bridge check socket and never start anything.
    bool check = false;
    /// ~/Library/Application Support/Lumaro; empty when there is no home folder.
    std::string base;
    /// base + "app.sock" or "check.sock"; empty when there is no home folder.
    std::string socketPath;
    /// The application's instance lock for the same mode: base + "app.lock" or "check.lock".
    std::string lockPath;
    /// The application bundle: three levels above the resolved executable.
    std::string app;

    /// The command line is `--agent codex|claude-code`, optionally with "--check" later on.
    static bool accepts(const std::vector<std::string>& args);

    /// Derives every value from accepted arguments, the home folder ("" when there is none), the resolved
    /// executable and a session.
    static ConnectorContext make(std::vector<std::string> args, const std::string& home,
                                 const std::string& executable, std::string session);

    /// The running program's own file with every symbolic link resolved (falls back to the first argument).
    static std::string executable(const std::vector<std::string>& args);

    /// `app` is a "*.app" folder, so the connector lives in a bundle that can be started.
    bool inBundle() const;
};

} // namespace lumaro::mcp
