// The tool catalogue and each tool's input schema.
#include "Tool.h"

namespace lumaro::mcp {

using nlohmann::json;

// Describes the tools offered to the agent and derives each input schema from the tool's field
// names. catalogue supplies the entries, and schema turns their fields into properties, treating
// rows as a table and other fields as strings. McpServer::call checks arguments against the same
// field names, so the advertised and the accepted keys stay in step.
json Tool::schema() const {
    // Starts as an object, not the default null, so a tool without fields still gets {} as its
    // properties.
    json properties = json::object();
    for (const auto& field : fields) {
        if (field == "rows") {
            // Between 1 and 30 rows of 1 to 8 cells, so at most 240 cells; [["a", 1]] fits.
            properties[field] = {
                {"type", "array"},
                {"minItems", 1},
                {"maxItems", 30},
                {"items",
                 {{"type", "array"},
                  {"minItems", 1},
                  {"maxItems", 8},
                  {"items", {{"type", {"string", "number"}}}}}},
            };
        } else {
            properties[field] = {{"type", "string"}};
        }
    }
    // The test browser may start without a page, so its url is optional.
    json required = op == "playwright" ? json::array() : json(fields);
    return {
        {"name", name},
        {"description", description},
        {"inputSchema",
         {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", std::move(required)},
          {"additionalProperties", false}}},
    };
}

// Each entry gives the public name, then the operation sent to the application, such as
// open_safari and safari. McpServer::call and AppChannel::channel compare some operations and
// field names literally, so renaming one here needs the same change there.
std::vector<Tool> Tool::catalogue() {
    return {
        {"status", "status", "Check the selected AI display, readiness and this session's window.", {}},
        {"show_text",
         "text",
         "Reuse this session's preview. Plain text, 12 lines, 900 characters, no secrets.",
         {"title", "text"}},
        {"preview_local",
         "web",
         "Preview a trusted local page. HTTP 127.0.0.1 or localhost, port 1024\u2013"
         "65535. No query or fragments.",
         {"title", "url"}},
        {"close", "close", "Close only this session\u2019s preview.", {}},
        {"open_safari",
         "safari",
         "Explicit request only. New Safari window for a trusted local page. May activate.",
         {"url"}},
        {"open_chrome",
         "chrome",
         "Open a staged Chrome for Testing window for a local page. Explicit request only.",
         {"url"}},
        {"open_devicehub",
         "deviceHub",
         "Start Xcode DeviceHub in background only on request when deviceHubReady.",
         {}},
        {"create_numbers",
         "numbers",
         "Explicit request only. New unsaved table of plain values, no formulas.",
         {"rows"}},
        {"start_playwright",
         "playwright",
         "For visible Chromium checks. Read connectionFile locally without printing it. Connect over CDP and "
         "reuse "
         "contexts()[0].pages()[0]. No new tab or activation.",
         {"url"}},
        {"stop_playwright", "stopPlaywright", "Stop this session\u2019s test browser.", {}},
    };
}

} // namespace lumaro::mcp
