// The agent request line: JSON coding, per-operation limits, local page addresses and preview slots.
#include "AgentRequest.h"

#include "JsonText.h"
#include "TableInput.h"
#include "UnicodeText.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace lumaro {

namespace {

// Codes agent requests as JSON, checks them against the rules of their operation and computes
// where preview panels go. `decode` checks only the shape: known names, a readable session and
// string fields; `valid` then has to be called for the limits on title and content. `valid` relies
// on `localSite` for page addresses, which accepts only plain http on this machine with an
// explicit port. `slots` is independent of the coding and works from a monitor's visible area
// alone. Failures come back as an empty optional, false or an empty list.
constexpr std::array<std::pair<AgentRequest::Agent, std::string_view>, 2> agentNames{{
    {AgentRequest::Agent::codex, "codex"},
    {AgentRequest::Agent::claude, "claude-code"},
}};

// Used in both directions: an operation without a row here is written as an empty name and refused
// on reading. A new one needs a row as well as a case in `valid`.
constexpr std::array<std::pair<AgentRequest::Operation, std::string_view>, 10> operationNames{{
    {AgentRequest::Operation::status, "status"},
    {AgentRequest::Operation::text, "text"},
    {AgentRequest::Operation::web, "web"},
    {AgentRequest::Operation::close, "close"},
    {AgentRequest::Operation::safari, "safari"},
    {AgentRequest::Operation::chrome, "chrome"},
    {AgentRequest::Operation::numbers, "numbers"},
    {AgentRequest::Operation::playwright, "playwright"},
    {AgentRequest::Operation::stopPlaywright, "stopPlaywright"},
    {AgentRequest::Operation::deviceHub, "deviceHub"},
}};

// The character limits are compared with `UnicodeText::characterCount`, not with the size in
// bytes.
constexpr std::size_t maxTitleCharacters = 80;
constexpr std::size_t maxTextCharacters = 900;
constexpr std::size_t maxTextPieces = 12;
constexpr std::size_t maxAddressCharacters = 2048;

/// Reads an optional string field: missing and null are absent; false when the key holds another type.
bool readOptionalString(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

const std::string* stringField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return nullptr;
    return it->get_ptr<const std::string*>();
}

bool properTitle(const std::string& title) {
    // Trimming serves only to refuse a blank title; the length is measured on the title as given,
    // outer spaces included.
    const auto trimmed = UnicodeText::trimmed(title);
    if (!trimmed || trimmed->empty())
        return false;
    const auto count = UnicodeText::characterCount(title);
    if (!count || *count > maxTitleCharacters)
        return false;
    // Line and paragraph separators break a title like a line feed, though they are not Cc or Cf.
    return !UnicodeText::containsControl(title) && !UnicodeText::containsNewline(title);
}

bool properText(const std::string& text) {
    if (text.empty())
        return false;
    const auto count = UnicodeText::characterCount(text);
    if (!count || *count > maxTextCharacters)
        return false;
    const auto separators = UnicodeText::newlineCount(text);
    // Eleven line breaks make twelve pieces and pass, twelve are refused. A break at the very end
    // counts as well.
    return separators && *separators + 1 <= maxTextPieces;
}

bool localPage(const std::optional<std::string>& content) {
    return content && AgentRequest::localSite(*content).has_value();
}

std::string_view rangeText(const UriTextRangeA& range) {
    // A part the address lacks has null pointers and reads as empty, so a missing port later fails
    // in `portNumber`.
    if (!range.first || !range.afterLast || range.afterLast < range.first)
        return {};
    return std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
}

// Owns the parser's result and frees it once. The ranges in `uri` point into the text given to the
// constructor, which must outlive this object.
class ParsedUri {
public:
    explicit ParsedUri(std::string_view text) {
        const char* errorPos = nullptr;
        ok_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPos) == URI_SUCCESS;
    }
    ~ParsedUri() { uriFreeUriMembersA(&uri_); }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    const UriUriA& uri() const { return uri_; }

private:
    UriUriA uri_{};
    bool ok_ = false;
};

/// The port digits as a number when they lie in 1024 to 65535; leading zeros are left to the canonical
/// form check.
std::optional<int> portNumber(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping at the first value above the limit also keeps a long run of digits from
        // overflowing `value`.
        if (value > 65535)
            return std::nullopt;
    }
    if (value < 1024)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::string_view AgentRequest::rawValue(Agent agent) {
    for (const auto& [value, name] : agentNames)
        if (value == agent)
            return name;
    return {};
}

std::string_view AgentRequest::rawValue(Operation operation) {
    for (const auto& [value, name] : operationNames)
        if (value == operation)
            return name;
    return {};
}

std::optional<AgentRequest::Agent> AgentRequest::agentNamed(std::string_view raw) {
    for (const auto& [value, name] : agentNames)
        if (name == raw)
            return value;
    return std::nullopt;
}

std::optional<AgentRequest::Operation> AgentRequest::operationNamed(std::string_view raw) {
    for (const auto& [value, name] : operationNames)
        if (name == raw)
            return value;
    return std::nullopt;
}

std::optional<AgentRequest> AgentRequest::decode(std::string_view json) {
    const auto parsed = JsonText::parse(json);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // These pointers reach into `parsed`, which has to stay alive until the names have been looked
    // up.
    const auto* agentText = stringField(*parsed, "agent");
    const auto* sessionText = stringField(*parsed, "session");
    const auto* operationText = stringField(*parsed, "operation");
    if (!agentText || !sessionText || !operationText)
        return std::nullopt;
    const auto agent = agentNamed(*agentText);
    const auto session = Uuid::parse(*sessionText);
    const auto operation = operationNamed(*operationText);
    if (!agent || !session || !operation)
        return std::nullopt;
    AgentRequest request;
    request.agent = *agent;
    request.session = *session;
    request.operation = *operation;
    // A title or content of another type refuses the whole request; it is not treated as absent.
    if (!readOptionalString(*parsed, "title", request.title) ||
        !readOptionalString(*parsed, "content", request.content))
        return std::nullopt;
    return request;
}

std::string AgentRequest::encode() const {
    // The ordered type keeps the keys in the order they are set here. The dump has no indentation
    // and escapes line breaks inside strings, so a request always stays on one line.
    nlohmann::ordered_json object;
    object["agent"] = rawValue(agent);
    object["session"] = session.text();
    object["operation"] = rawValue(operation);
    if (title)
        object["title"] = *title;
    if (content)
        object["content"] = *content;
    // Malformed UTF-8 cannot be written as JSON; it becomes U+FFFD rather than an exception, and such a
    // request was never valid anyway.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool AgentRequest::valid() const {
    switch (operation) {
    case Operation::status:
    case Operation::close:
    case Operation::stopPlaywright:
    case Operation::deviceHub:
        // Present but empty is still present: an empty title or content makes these operations
        // invalid.
        return !title && !content;
    case Operation::text:
        return title && properTitle(*title) && content && properText(*content);
    case Operation::web:
        return title && properTitle(*title) && localPage(content);
    case Operation::safari:
    case Operation::chrome:
        return !title && localPage(content);
    case Operation::numbers:
        return !title && content && TableInput::accepts(*content);
    case Operation::playwright:
        // The address is optional here, but one that is given must pass the same check as for the
        // browsers.
        return !title && (!content || localPage(content));
    }
    return false;
}

std::optional<LocalAddress> AgentRequest::localSite(std::string_view text) {
    const auto count = UnicodeText::characterCount(text);
    if (!count || *count > maxAddressCharacters)
        return std::nullopt;
    if (text.find('\\') != std::string_view::npos || text.find('@') != std::string_view::npos)
        return std::nullopt;
    // Strict RFC 3986: anything that would need escaping (a space, a non-ASCII letter) fails here.
    const ParsedUri parsed(text);
    if (!parsed.ok())
        return std::nullopt;
    const auto& uri = parsed.uri();
    // The rules below read the raw text, so case and leading zeros are never normalised away.
    if (rangeText(uri.scheme) != "http")
        return std::nullopt;
    const auto host = rangeText(uri.hostText);
    if (host != "localhost" && host != "127.0.0.1")
        return std::nullopt;
    const auto port = portNumber(rangeText(uri.portText));
    if (!port)
        return std::nullopt;
    // After a strict parse "?" and "#" only appear in a query or a fragment, even an empty one.
    if (uri.userInfo.first || text.find('?') != std::string_view::npos ||
        text.find('#') != std::string_view::npos)
        return std::nullopt;
    const std::string prefix = "http://" + std::string(host) + ":" + std::to_string(*port);
    if (!text.starts_with(prefix))
        return std::nullopt;
    const auto path = text.substr(prefix.size());
    if (!path.empty() && path.front() != '/')
        return std::nullopt;
    return LocalAddress{std::string(text), std::string(host), *port, std::string(path)};
}

std::vector<Rect> AgentRequest::slots(const Monitor& monitor, int count) {
    const Rect& visible = monitor.visible;
    if (!monitor.canHoldPanel() || (count != 1 && count != 2))
        return {};
    const Rect area = visible.inset(18);
    const double gw = area.width;
    const double gh = area.height;
    const double cx = area.midX();
    const double cy = area.midY();
    constexpr double gap = 16;
    const bool sideBySide = count == 2 && gw >= 860;
    const bool stacked = count == 2 && !sideBySide;
    const double width = std::min(sideBySide ? std::floor((gw - gap) / 2) : gw, 1140.0);
    const double height = std::min(stacked ? std::floor((gh - gap) / 2) : gh, 820.0);
    if (!(width >= 390) || !(height >= 320))
        return {};
    std::vector<Rect> frames;
    for (int i = 0; i < count; ++i) {
        const double sign = i == 0 ? -1 : 1;
        const double dx = sideBySide ? sign * (width + gap) / 2 : 0;
        // The first stacked panel is the upper one: y points up.
        const double dy = stacked ? sign * (height + gap) / 2 : 0;
        frames.push_back({std::floor(cx - width / 2 + dx), std::floor(cy - height / 2 - dy), width, height});
    }
    return frames;
}

} // namespace lumaro
