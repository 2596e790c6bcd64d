// Reads and changes the "lumaro" MCP entry of the agent CLIs codex and claude.
#include "Registration.h"

#include "AgentRequest.h"
#include "ExecutableFile.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace lumaro {

namespace {

using nlohmann::json;

// Finds out whether each agent CLI has this program's entry, and adds or removes it through the
// CLI's own `mcp` commands. state() first checks the CLI and the helper, then reads claude's
// configuration file directly or asks codex for JSON. Both routes end in entryCheck(), which
// compares the stored command with the expected one. change() acts only from the fitting state and
// reads the state again afterwards, so success rests on what is stored as well as on the exit
// status.
constexpr std::string_view notFound = "No MCP server named 'lumaro' found";

/// A configuration file larger than this is not read; no real one comes near it.
constexpr std::uintmax_t configurationLimit = 64u << 20;

std::optional<json> parseObject(std::string_view text) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test turns into nothing.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

/// The JSON object that the output ends with. Standard error shares the output, and codex writes
/// warnings there (it cannot create its PATH aliases, say) before the object; the object starts a line.
std::optional<json> trailingObject(std::string_view output) {
    if (auto whole = parseObject(output))
        return whole;
    for (auto newline = output.find('\n'); newline != std::string_view::npos;
         newline = output.find('\n', newline + 1))
        if (output.substr(newline + 1).starts_with('{'))
            if (auto object = parseObject(output.substr(newline + 1)))
                return object;
    return std::nullopt;
}

Registration::State entryCheck(const json& entry, const std::filesystem::path& helper,
                               Registration::Agent agent) {
    const auto command = entry.find("command");
    // The comparison is textual, so another spelling of the same helper path counts as a conflict.
    if (command == entry.end() || !command->is_string() || command->get<std::string>() != helper.string())
        return Registration::State::conflict;
    const auto args = entry.find("args");
    // Exactly two arguments are accepted, "--agent" and the agent's name. An entry with anything
    // extra isn't treated as ours, so change() won't remove it.
    if (args == entry.end() || !args->is_array() || args->size() != 2)
        return Registration::State::conflict;
    const json& first = (*args)[0];
    const json& second = (*args)[1];
    if (!first.is_string() || !second.is_string() || first.get<std::string>() != "--agent" ||
        second.get<std::string>() != Registration::agentArgument(agent))
        return Registration::State::conflict;
    return Registration::State::connected;
}

} // namespace

std::string_view Registration::rawValue(Agent agent) {
    return agent == Agent::codex ? "codex" : "claude";
}

std::string_view Registration::agentArgument(Agent agent) {
    // The connector requires the agent names of the request it sends.
    return AgentRequest::rawValue(agent == Agent::codex ? AgentRequest::Agent::codex
                                                        : AgentRequest::Agent::claude);
}

std::string_view Registration::label(Agent agent) {
    return agent == Agent::codex ? "Codex" : "Claude Code";
}

std::optional<std::filesystem::path> Registration::cli(Agent agent) const {
    // The first folder with a usable program wins. run() builds the child's PATH from the same
    // list in the same order.
    for (const auto& folder : paths) {
        const auto candidate = std::filesystem::path(folder) / rawValue(agent);
        if (ExecutableFile::test(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::pair<std::int32_t, std::string> Registration::run(const std::filesystem::path& executable,
                                                       const std::vector<std::string>& arguments) const {
    if (!runner)
        return {-1, {}};
    ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.workingDirectory = home;
    request.environment = environment;
    // The CLI's own folder comes first: a CLI that a node manager installed is a node script, and the
    // node beside it is the one it was installed for.
    const std::string own = executable.parent_path().string();
    std::string searchPath = own;
    for (const auto& folder : paths)
        if (folder != own)
            searchPath += ":" + folder;
    request.environment["PATH"] = searchPath;
    request.environment["HOME"] = home.string();
    request.timeout = timeout;
    ProcessResult result = runner->run(request);
    return {result.status(), std::move(result.output)};
}

Registration::State Registration::state(Agent agent) const {
    const auto executable = cli(agent);
    // The order matters: an absent CLI is reported as missing even if the helper is unusable as
    // well.
    if (!executable)
        return State::missing;
    if (!ExecutableFile::test(helper))
        return State::failed;
    return agent == Agent::claude ? claudeState() : codexState(*executable);
}

std::filesystem::path Registration::claudeFile() const {
    // An empty value names no folder (it would mean the current folder of this process), so it counts as
    // unset.
    const auto configured = environment.find("CLAUDE_CONFIG_DIR");
    const bool own = configured != environment.end() && !configured->second.empty();
    // A relative value is taken from the CLI's working folder, home.
    const auto folder = own ? home / configured->second : home / ".claude";
    // Older installations keep the file as .config.json in the configuration folder; where it holds
    // anything, the CLI reads and writes it and leaves .claude.json alone.
    const auto older = folder / ".config.json";
    std::error_code error;
    if (std::filesystem::is_regular_file(older, error) && std::filesystem::file_size(older, error) > 0 &&
        !error)
        return older;
    return own ? folder / ".claude.json" : home / ".claude.json";
}

Registration::State Registration::claudeState() const {
    const auto file = claudeFile();

    std::error_code error;
    const bool present = std::filesystem::exists(file, error);
    if (error)
        return State::failed;
    if (!present)
        return State::ready;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > configurationLimit)
        return State::failed;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return State::failed;
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        return State::failed;

    const auto configuration = parseObject(text);
    if (!configuration)
        return State::failed;
    const auto servers = configuration->find("mcpServers");
    if (servers == configuration->end() || !servers->is_object())
        return State::ready;
    const auto entry = servers->find(entryName);
    if (entry == servers->end())
        return State::ready;
    if (!entry->is_object())
        return State::conflict;
    return entryCheck(*entry, helper, Agent::claude);
}

Registration::State Registration::codexState(const std::filesystem::path& executable) const {
    const auto [status, output] = run(executable, {"mcp", "get", std::string(entryName), "--json"});
    if (status != 0)
        // A plain byte search: the marker is ASCII, so invalid UTF-8 elsewhere cannot hide or fake it.
        return output.find(notFound) != std::string::npos ? State::ready : State::failed;
    const auto answer = trailingObject(output);
    if (!answer)
        return State::failed;
    const auto transport = answer->find("transport");
    if (transport == answer->end() || !transport->is_object())
        return State::failed;
    if (const auto enabled = answer->find("enabled");
        enabled != answer->end() && enabled->is_boolean() && !enabled->get<bool>())
        return State::conflict;
    return entryCheck(*transport, helper, Agent::codex);
}

Registration::State Registration::change(Agent agent, bool connect) const {
    const State before = state(agent);
    // Connecting needs `ready` and disconnecting needs `connected`. Any other state is returned
    // without running a change, so a conflicting entry is never overwritten and connecting twice
    // just returns `connected`.
    if (before != (connect ? State::ready : State::connected))
        return before;
    // Looked up again because state() doesn't hand back the path, and the program may have gone
    // since.
    const auto executable = cli(agent);
    if (!executable)
        return before;

    std::vector<std::string> arguments{"mcp", connect ? "add" : "remove"};
    // These options go before the entry's name, and only claude receives them.
    if (agent == Agent::claude)
        arguments.insert(arguments.end(), {"--scope", "user"});
    arguments.emplace_back(entryName);
    // The "--" ends the CLI's own options, so "--agent" is stored as an argument of the helper.
    // These two arguments must match what entryCheck() expects, or a fresh entry would read as a
    // conflict.
    if (connect)
        arguments.insert(arguments.end(),
                         {"--", helper.string(), "--agent", std::string(agentArgument(agent))});

    const auto status = run(*executable, arguments).first;
    const State after = state(agent);
    // A non-zero status is a failure even if the entry now looks right.
    if (status != 0)
        return State::failed;
    if (connect)
        return after == State::connected ? State::connected : State::failed;
    // Removal has to leave no entry behind; one still found, in whatever form, is reported as
    // failed.
    return after == State::ready ? State::ready : State::failed;
}

} // namespace lumaro
