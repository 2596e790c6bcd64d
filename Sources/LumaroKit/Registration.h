// Reads and changes the "lumaro" MCP entry of the agent CLIs codex and claude.
#pragma once

#include "ProcessRunner.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

/// Holds nothing between calls: every call looks at the installation afresh. state and change block while a
/// CLI runs (each run is bounded by 20 s), so they belong on a background thread.
struct Registration {
    enum class Agent { codex, claude };
    enum class State { missing, ready, connected, conflict, failed };

    /// The user's home folder: working directory and HOME of the CLIs, default folder of claude's file.
    std::filesystem::path home;
    /// The connector executable; its path is what gets registered.
    std::filesystem::path helper;
    /// Folders searched for the CLIs, in order; joined with ":" after the CLI's own folder they are its PATH.
    std::vector<std::string> paths;
    /// Base environment of the CLIs; CLAUDE_CONFIG_DIR is looked up here.
    std::map<std::string, std::string> environment;
    /// Runs the CLI processes.
    std::shared_ptr<const ProcessRunner> runner;

    static constexpr std::string_view entryName = "lumaro";
    static constexpr auto timeout = std::chrono::seconds(20);

    static constexpr std::array<Agent, 2> allAgents{Agent::codex, Agent::claude};
    /// The executable's file name.
    static std::string_view rawValue(Agent agent);
    /// The connector's --agent value registered for this CLI.
    static std::string_view agentArgument(Agent agent);
    /// The name shown in the setup window.
    static std::string_view label(Agent agent);

    State state(Agent agent) const;
    /// Adds (connect) or removes the entry; acts only from ready (add) or connected (remove), so a foreign
    /// entry is never touched.
    State change(Agent agent, bool connect) const;

private:
    std::optional<std::filesystem::path> cli(Agent agent) const;
    std::pair<std::int32_t, std::string> run(const std::filesystem::path& executable,
                                             const std::vector<std::string>& arguments) const;
    /// The configuration file the claude CLI itself reads and writes.
    std::filesystem::path claudeFile() const;
    State claudeState() const;
    State codexState(const std::filesystem::path& executable) const;
};

} // namespace lumaro
