// A temporary home folder for driving the real connector: its support folder, copies of the program, runs.
#pragma once

#include "Support/ConnectorProcess.h"
#include "Support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::test {

/// The connector as built into the bundle of the build tree.
inline std::filesystem::path builtConnector() {
    return std::filesystem::path(LUMARO_BUNDLE_DIR) / "Contents" / "Helpers" / "LumaroMCP";
}

/// What one run of the connector left behind.
struct ConnectorRun {
    std::vector<std::string> lines;
    std::string error;
    std::optional<int> status;
};

class ConnectorHome {
public:
    /// The support folder is private, as the app makes it: the connector refuses any other.
    ConnectorHome() {
        std::filesystem::create_directories(support());
        for (auto folder = support(); folder != home(); folder = folder.parent_path())
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path support() const {
        return dir_.path() / "Library" / "Application Support" / "Lumaro";
    }
    std::filesystem::path socket(bool check = false) const {
        return support() / (check ? "check.sock" : "app.sock");
    }

    /// A copy of the connector outside any application bundle, so it can never start an application.
    std::filesystem::path looseConnector() const {
        const auto target = dir_.path() / "bin" / "LumaroMCP";
        if (!std::filesystem::exists(target)) {
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(builtConnector(), target);
        }
        return target;
    }

    /// A bundle `name` (such as "Lumaro.app") holding a copy of the connector and, when given, `app` as
    /// its application program. Returns the connector inside it.
    std::filesystem::path bundle(const std::string& name,
                                 const std::optional<std::filesystem::path>& app) const {
        const auto root = dir_.path() / "Applications" / name / "Contents";
        std::filesystem::create_directories(root / "Helpers");
        std::filesystem::copy_file(builtConnector(), root / "Helpers" / "LumaroMCP",
                                   std::filesystem::copy_options::overwrite_existing);
        if (app) {
            std::filesystem::create_directories(root / "MacOS");
            std::filesystem::copy_file(*app, root / "MacOS" / "Lumaro",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return root / "Helpers" / "LumaroMCP";
    }

    /// Starts `program` with this home.
    std::unique_ptr<ConnectorProcess> start(const std::filesystem::path& program,
                                            const std::vector<std::string>& args) const {
        return std::make_unique<ConnectorProcess>(
            program, args, std::map<std::string, std::optional<std::string>>{{"HOME", home().string()}});
    }

    /// Feeds `input` to `program`, closes its input and collects everything it writes until it ends.
    ConnectorRun run(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::string& input,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        auto process = start(program, args);
        process->write(input);
        process->closeInput();
        ConnectorRun result;
        const std::string out = process->readRest(timeout);
        std::size_t from = 0;
        for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
            result.lines.push_back(out.substr(from, end - from));
        if (from < out.size())
            result.lines.push_back(out.substr(from) + "<no line feed>");
        result.error = process->errorText(std::chrono::seconds(2));
        result.status = process->wait(timeout);
        return result;
    }

private:
    TempDir dir_;
};

/// A JSON-RPC request line.
inline std::string rpc(const nlohmann::json& id, const std::string& method,
                       const std::optional<nlohmann::json>& params = std::nullopt) {
    nlohmann::json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (params)
        message["params"] = *params;
    return message.dump() + "\n";
}

/// The initialize request every session starts with.
inline std::string initialize(const nlohmann::json& id = 0) {
    return rpc(id, "initialize", nlohmann::json{{"protocolVersion", "2025-06-18"}});
}

/// A tools/call request line.
inline std::string toolCall(const nlohmann::json& id, const std::string& name,
                            const std::optional<nlohmann::json>& arguments = std::nullopt) {
    nlohmann::json params = {{"name", name}};
    if (arguments)
        params["arguments"] = *arguments;
    return rpc(id, "tools/call", params);
}

} // namespace lumaro::test
