// The one record an agent tool call becomes: its JSON line, its limits and its preview layout.
#pragma once

#include "LocalAddress.h"
#include "Monitor.h"
#include "Rect.h"
#include "Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct AgentRequest {
    enum class Agent { codex, claude };

    /// Declaration order matters: every operation from `safari` on goes to the native-window handler.
    enum class Operation {
        status,
        text,
        web,
        close,
        safari,
        chrome,
        numbers,
        playwright,
        stopPlaywright,
        deviceHub
    };

    Agent agent = Agent::codex;
    Uuid session;
    Operation operation = Operation::status;
    std::optional<std::string> title;
    std::optional<std::string> content;

    static std::string_view rawValue(Agent agent);
    static std::string_view rawValue(Operation operation);
    static std::optional<Agent> agentNamed(std::string_view raw);
    static std::optional<Operation> operationNamed(std::string_view raw);

    /// Decodes one JSON object (without its line feed); nothing when the text does not decode.
    static std::optional<AgentRequest> decode(std::string_view json);
    /// The compact JSON text, absent fields left out, without a line feed.
    std::string encode() const;

    /// True when title and content fit the operation.
    bool valid() const;

    /// The address when `text` names a trusted local development page in canonical form.
    static std::optional<LocalAddress> localSite(std::string_view text);

    /// One or two preview frames on `monitor`'s visible frame (y up), first panel first; empty when they
    /// do not fit.
    static std::vector<Rect> slots(const Monitor& monitor, int count);

    friend bool operator==(const AgentRequest&, const AgentRequest&) = default;
};

} // namespace lumaro
