// JSON-RPC dispatch, the tool call, and the end-of-input clean-up.
#include "McpServer.h"

#include "JsonText.h"
#include "LineReader.h"
#include "WriteAll.h"

#include <algorithm>
#include <array>
#include <exception>

namespace lumaro::mcp {

using nlohmann::json;

namespace {

// Turns each input line into at most one JSON-RPC answer and each tool call into operations on the
// application channel. run hands lines to reply, which dispatches on the method; result wraps call
// so that its failures become tool results. initialized_ gates the tool methods, while browser_
// and preview_ remember what accepted calls opened, for cleanUp to act on after the loop. Lines
// are handled strictly in turn, so a slow tool call holds up those behind it.
constexpr const char* instructions =
    "For visible work use Lumaro. Check status. If paused do not launch a fallback window. Reuse previews "
    "then close. For visible Playwright use start_playwright then connect to the existing tab and "
    "stop_playwright. No global input or personal profiles.";

constexpr std::array<const char*, 4> protocolVersions = {"2024-11-05", "2025-03-26", "2025-06-18",
                                                         "2025-11-25"};
constexpr const char* defaultProtocolVersion = "2025-11-25";

json textResult(const std::string& text, bool isError) {
    return {{"content", json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}};
}

// Without a value, any string under the key passes; a missing key or another type is false rather
// than an exception.
bool isString(const json& object, const char* key, const char* value = nullptr) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && (!value || found->get<std::string>() == value);
}

} // namespace

void McpServer::run(int input, int output) {
    LineReader reader(input);
    while (const auto line = reader.next()) {
        const auto answer = reply(*line);
        if (!answer)
            continue;
        std::string text;
        try {
            text = answer->dump();
        } catch (const std::exception&) {
            // Leaves the loop instead of returning, so cleanUp still runs.
            break;
        }
        text += '\n';
        if (!writeAll(output, text))
            break;
    }
    cleanUp();
}

std::optional<json> McpServer::reply(std::string_view line) {
    const auto message = JsonText::parse(line);
    if (!message || !message->is_object() || message->empty())
        return std::nullopt;
    // Notifications carry no id and so get no answer, as JSON-RPC requires.
    if (!isString(*message, "jsonrpc", "2.0") || !message->contains("id") || !isString(*message, "method"))
        return std::nullopt;

    const auto found = message->find("params");
    const json params = found != message->end() && found->is_object() ? *found : json::object();
    const std::string method = (*message)["method"].get<std::string>();

    json answer = {{"jsonrpc", "2.0"}, {"id", (*message)["id"]}};
    if (method == "initialize") {
        initialized_ = true;
        std::string version = defaultProtocolVersion;
        if (isString(params, "protocolVersion")) {
            // operator[] on a const json needs the key to exist, which the isString test has just
            // established.
            const auto asked = params["protocolVersion"].get<std::string>();
            // A listed version is echoed, so "2024-11-05" is answered with itself; an unlisted one
            // gets the default.
            if (std::find(protocolVersions.begin(), protocolVersions.end(), asked) != protocolVersions.end())
                version = asked;
        }
        answer["result"] = {
            {"protocolVersion", version},
            {"capabilities", {{"tools", {{"listChanged", false}}}}},
            {"serverInfo", {{"name", "lumaro"}, {"version", "0.7.0"}}},
            {"instructions", instructions},
        };
    } else if (method == "ping") {
        answer["result"] = json::object();
    } else if (method == "tools/list" && initialized_) {
        json list = json::array();
        for (const auto& tool : tools_)
            list.push_back(tool.schema());
        answer["result"] = {{"tools", std::move(list)}};
    } else if (method == "tools/call" && initialized_) {
        answer["result"] = result(params);
    } else {
        // tools/list and tools/call also end here until initialize has been seen, because
        // initialized_ is part of their conditions.
        answer["error"] = {{"code", -32601}, {"message", "Unsupported method"}};
    }
    return answer;
}

json McpServer::result(const json& params) {
    // Whatever goes wrong inside a tool call is a tool failure for the agent, never a protocol error.
    try {
        auto outcome = call(params);
        if (outcome)
            return std::move(*outcome);
        return textResult(outcome.failure().message, true);
    } catch (const std::exception&) {
        return textResult(Failure::unavailable().message, true);
    }
}

Result<json> McpServer::call(const json& params) {
    const auto name = params.find("name");
    // A missing or non-string name matches no candidate and is reported as an unknown tool.
    const auto tool = std::find_if(tools_.begin(), tools_.end(), [&](const Tool& candidate) {
        return name != params.end() && name->is_string() && name->get<std::string>() == candidate.name;
    });
    if (tool == tools_.end())
        return Failure{"Unknown tool."};

    const auto given = params.find("arguments");
    const json arguments = given != params.end() && given->is_object() ? *given : json::object();
    // Unknown keys are refused before anything is sent, matching the schema's additionalProperties
    // of false.
    for (const auto& item : arguments.items())
        if (std::find(tool->fields.begin(), tool->fields.end(), item.key()) == tool->fields.end())
            return Failure{"Unexpected input."};

    json payload = json::object();
    // Text, url and rows all travel under "content": show_text with title A and text B sends
    // content B and title A. Only the test browser's url may be absent, which leaves the payload
    // without content.
    for (const auto& field : tool->fields) {
        const auto value = arguments.find(field);
        if (value == arguments.end() && tool->op == "playwright" && field == "url")
            continue;
        if (field == "rows") {
            if (value == arguments.end() || !value->is_array())
                return Failure{"Missing or invalid argument."};
            // The table is sent as JSON text inside a string, so [[1,2]] becomes the content
            // {"rows":[[1,2]]}.
            payload["content"] = json{{"rows", *value}}.dump();
        } else {
            if (value == arguments.end() || !value->is_string())
                return Failure{"Missing or invalid argument."};
            payload[field == "title" ? "title" : "content"] = *value;
        }
    }

    // These operations need a readiness flag from a status request first; an absent or non-boolean
    // flag counts as not ready. Check mode skips this.
    if (!context_.check && (tool->op == "deviceHub" || tool->op == "chrome" || tool->op == "playwright")) {
        auto status = channel_.send("status", json::object());
        if (!status)
            return status.failure();
        const auto ready = status->find(tool->op == "deviceHub" ? "deviceHubReady" : "browserReady");
        if (ready == status->end() || !ready->is_boolean() || !ready->get<bool>())
            return Failure::unavailable();
    }

    auto reply = channel_.send(tool->op, payload);
    if (!reply)
        return reply.failure();

    // Reached only after an accepted reply, so a failed call leaves both flags as they were.
    if (tool->op == "playwright")
        browser_ = true;
    else if (tool->op == "stopPlaywright")
        browser_ = false;
    // A reply without a boolean ownWindow says nothing about the preview, so the earlier state
    // stands.
    if (const auto own = reply->find("ownWindow"); own != reply->end() && own->is_boolean())
        preview_ = own->get<bool>();

    return textResult(reply->dump(), false);
}

// Replies are ignored since nobody is left to tell. AppChannel::channel never starts the
// application for these two operations, so leaving cannot bring it back.
void McpServer::cleanUp() {
    if (browser_)
        (void)channel_.send("stopPlaywright", json::object());
    if (preview_)
        (void)channel_.send("close", json::object());
}

} // namespace lumaro::mcp
