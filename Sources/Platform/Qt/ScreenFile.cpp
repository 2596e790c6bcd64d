// Reading screen files and turning them into Qt's offscreen platform argument.
#include "Qt/ScreenFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumaro {

namespace {

using nlohmann::json;

/// Finite numbers in a range any screen fits, so later conversions to integers stay defined.
std::optional<double> number(const json& object, const char* key) {
    // The limit is 16777216 and both ends are allowed. A number such as 1e300 is finite but still
    // refused.
    constexpr double limit = 1 << 24;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < -limit || value > limit)
        return std::nullopt;
    return value;
}

std::optional<Rect> rect(const json& object) {
    const auto x = number(object, "x");
    const auto y = number(object, "y");
    const auto width = number(object, "width");
    const auto height = number(object, "height");
    // Position may be negative, for a screen left of or above the origin, but a size of zero or
    // less is refused. Missing, mistyped and out-of-range values all end here as nothing, so the
    // caller has one message for them.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return Rect{*x, *y, *width, *height};
}

// A missing key and a value of the wrong type both return nothing; `wrong` tells them apart. It is
// set but not cleared here, so one variable can serve several calls.
std::optional<bool> flag(const json& object, const char* key, bool& wrong) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (!it->is_boolean()) {
        wrong = true;
        return std::nullopt;
    }
    return it->get<bool>();
}

// Changes ASCII letters only, whatever the locale, which is enough for the upper-case UUID text
// that ScreenInfo holds.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// Stops at the first faulty screen and returns no partial list. On success `error` is left as it
// was, so judge by the result and not by the message.
std::optional<std::vector<ScreenEntry>> ScreenFile::decode(const std::string& text, std::string& error) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next check catches.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = "The screen file is not a JSON object.";
        return std::nullopt;
    }
    const auto list = document.find("screens");
    // An empty list is refused as well, because the first entry has to serve as the primary
    // screen.
    if (list == document.end() || !list->is_array() || list->empty()) {
        error = "The screen file has no screens.";
        return std::nullopt;
    }
    std::vector<ScreenEntry> entries;
    for (const json& item : *list) {
        // Counts from 0. Each accepted item adds one entry and each failure returns, so the size
        // is the item's index: the second item is "Screen 1".
        const std::string position = "Screen " + std::to_string(entries.size());
        if (!item.is_object()) {
            error = position + " is not an object.";
            return std::nullopt;
        }
        ScreenEntry entry;
        const auto name = item.find("name");
        if (name == item.end() || !name->is_string() || name->get<std::string>().empty()) {
            error = position + " has no name.";
            return std::nullopt;
        }
        entry.name = name->get<std::string>();
        const auto geometry = rect(item);
        if (!geometry) {
            error = position + " has no valid x, y, width and height.";
            return std::nullopt;
        }
        entry.geometry = *geometry;
        // Without the key `available` stays unset and infos uses the full frame. A key that is
        // there but holds no valid frame, null included, is an error.
        if (const auto visible = item.find("visible"); visible != item.end()) {
            const auto available = visible->is_object() ? rect(*visible) : std::nullopt;
            if (!available) {
                error = position + " has an invalid visible frame.";
                return std::nullopt;
            }
            entry.available = available;
        }
        // Three cases must stay apart for infos: a missing key leaves uuid unset and one is
        // computed, null or "" stores an empty string and the screen gets none, and other text is
        // used in upper case.
        if (const auto uuid = item.find("uuid"); uuid != item.end()) {
            if (uuid->is_null()) {
                entry.uuid = "";
            } else if (uuid->is_string()) {
                entry.uuid = upper(uuid->get<std::string>());
            } else {
                error = position + " has a uuid that is not a string.";
                return std::nullopt;
            }
        }
        // Both flags are read before the check, hence one message for the two. A missing flag
        // stays unset and infos decides it.
        bool wrong = false;
        entry.builtin = flag(item, "builtin", wrong);
        entry.mirrored = flag(item, "mirrored", wrong);
        if (wrong) {
            error = position + " has a builtin or mirrored value that is not a Boolean.";
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<ScreenFile> ScreenFile::read(const std::string& path, std::string& error) {
    std::error_code failure;
    // Made absolute because the path is kept and handed to Qt later, when the working directory
    // may have changed.
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure) {
        error = "The screen file path is invalid.";
        return std::nullopt;
    }
    // Qt separates platform options with colons, so such a path would be cut short.
    if (absolute.string().find(':') != std::string::npos) {
        error = "The screen file path must not contain a colon.";
        return std::nullopt;
    }
    std::ifstream in(absolute);
    if (!in) {
        error = "The screen file cannot be read.";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // decode has already put its message in `error`, so a failure is just passed on.
    auto screens = decode(text.str(), error);
    if (!screens)
        return std::nullopt;
    return ScreenFile{absolute.string(), std::move(*screens)};
}

std::optional<ScreenFile> ScreenFile::fromEnvironment(std::string& error) {
    const char* path = std::getenv(variable);
    // An unset or empty variable returns without touching `error`; only the message tells this
    // case from an unusable file, so pass in an empty string.
    if (!path || !*path)
        return std::nullopt;
    return read(path, error);
}

std::vector<std::string> ScreenFile::platformArguments() const {
    // Two separate arguments: for /tmp/s.json they are "-platform" and
    // "offscreen:configfile=/tmp/s.json".
    return {"-platform", "offscreen:configfile=" + path};
}

std::vector<std::string> ScreenFile::platformArguments(std::string& error) {
    const auto file = fromEnvironment(error);
    return file ? file->platformArguments() : std::vector<std::string>{};
}

} // namespace lumaro
