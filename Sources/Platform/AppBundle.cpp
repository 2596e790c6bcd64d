// Finds an executable's bundle and reads its identifier from an XML property list.
#include "AppBundle.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace lumaro {

namespace {

// A longer file is cut here, and identifierIn then sees only the part before the cut.
constexpr std::size_t maxPlistBytes = 1 << 20;

// The file's first `limit` bytes; nothing when it cannot be opened. The descriptor never outlives the call
// and is close-on-exec, so a concurrent fork does not inherit it.
std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[8192];
    while (text.size() < limit) {
        // The request shrinks near the limit, so the text never grows beyond it.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
        // A signal interrupted the call before it read anything, so it is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and read errors both end the loop, and what was read so far is returned.
        // Only a failed open gives nothing.
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Expects a valid scalar; unescape rejects surrogates and values above 0x10FFFF before calling.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// XML character data with the five named entities and numeric references; nothing when malformed.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view entity = text.substr(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // "&#x41;" and "&#65;" both give "A": the first leaves the digits "41" in base 16, the
            // second "65" in base 10.
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            uint32_t code = 0;
            const auto [last, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // from_chars stops at the first character that is no digit, so "12z" is caught by
            // comparing `last` with the end. Overflow shows up in `error`.
            if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() ||
                code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return std::nullopt;
            appendUtf8(out, static_cast<uint32_t>(code));
        } else
            return std::nullopt;
        // Continues behind the semicolon, so replaced text is not decoded twice: "&amp;lt;"
        // becomes "&lt;", not "<".
        i = end;
    }
    return out;
}

} // namespace

std::optional<std::string> AppBundle::identifierIn(std::string_view plist) {
    // Counts open dictionaries; 1 means directly inside the top-level one, so the same key in a
    // nested dictionary is ignored.
    int depth = 0;
    bool wanted = false; // the previous element was the key at the top level
    std::size_t at = 0;
    while ((at = plist.find('<', at)) != std::string_view::npos) {
        const std::size_t close = plist.find('>', at);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view tag = plist.substr(at + 1, close - at - 1);
        at = close + 1;
        // Declarations and comments leave `wanted` alone, so a comment may stand between the key
        // and its value.
        if (tag.starts_with('?') || tag.starts_with('!'))
            continue;
        if (tag == "dict") {
            ++depth;
            wanted = false;
        } else if (tag == "/dict") {
            --depth;
            wanted = false;
        } else if (tag == "dict/") {
            wanted = false;
        } else if (tag == "key" || tag == "string") {
            const std::string_view endTag = tag == "key" ? "</key>" : "</string>";
            const std::size_t end = plist.find(endTag, at);
            if (end == std::string_view::npos)
                return std::nullopt;
            const auto text = unescape(plist.substr(at, end - at));
            // Jumps over the end tag, so the loop does not meet the closing tag of a key or string
            // read here.
            at = end + endTag.size();
            if (!text)
                return std::nullopt;
            if (tag == "string" && wanted)
                return text;
            // Set by the matching key and cleared by any other key or string, so only the value
            // directly after the key can be returned.
            wanted = tag == "key" && depth == 1 && *text == "CFBundleIdentifier";
        } else if (tag == "string/") {
            // An empty element is a present but empty identifier, which differs from nothing.
            if (wanted)
                return std::string();
        } else if (!tag.starts_with('/') && !tag.starts_with("plist")) {
            // Any other value ends the key's turn; the identifier must be a string.
            if (wanted)
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<AppBundle> AppBundle::containing(const std::filesystem::path& executable) {
    // Walks outwards from the executable: for /Applications/A.app/Contents/MacOS/A it tries MacOS,
    // Contents, then A.app. The root has no relative path, which ends the loop; its parent is
    // itself, so the walk would otherwise never stop.
    for (std::filesystem::path folder = executable.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        // A folder named just ".app" has no name before the suffix and is passed over.
        if (name.size() <= 4 || !endsWith(name, ".app"))
            continue;
        AppBundle bundle{folder, std::nullopt};
        // An unreadable or unsuitable property list leaves the identifier unset, but the folder is
        // still the answer; no outer bundle is tried.
        if (const auto text = readFile(folder / "Contents" / "Info.plist", maxPlistBytes))
            bundle.identifier = identifierIn(*text);
        return bundle;
    }
    return std::nullopt;
}

} // namespace lumaro
