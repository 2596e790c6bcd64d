// Reads the string values at the top level of an XML property list such as a bundle's Info.plist.
#include "Bundles/InfoPlist.h"

#include "PlainFile.h"

#include <vector>

namespace lumaro {

namespace {

// Turns the text of an XML property list into a map of the string values in its root dictionary.
// InfoPlist::read limits and loads the file, and parse runs one Reader over the text, handing it
// by reference to readDict and readValue, which call each other for nested values. The Reader's
// position is the state they share: each step leaves it just past what it took, so calls must
// follow the order of the document. A failure is final, since the position is not restored, and it
// travels up as false until parse returns nothing.
constexpr std::size_t fileLimit = 1 << 20;
// Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The root
// dict counts as 1 and the values in it as 2.
constexpr int depthLimit = 64;

// One tag as read: <a> sets neither flag, </a> sets closing and <a/> sets empty. readTag refuses a
// tag with both.
struct Tag {
    std::string name;
    bool closing = false;
    bool empty = false; // <name/>
};

/// A forward-only reader over the text; every method returns false on malformed input.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }

    /// Skips white space, comments, processing instructions and the document type.
    bool skipMisc() {
        // These items may follow one another in any order and number, so the loop goes on until
        // none of them starts at the position. Reaching the end of the text counts as success;
        // callers that need more check atEnd themselves.
        for (;;) {
            while (!atEnd() && isSpace(text_[pos_]))
                ++pos_;
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (!skipPast(">"))
                    return false;
            } else {
                return true;
            }
        }
    }

    // Skips what skipMisc covers, then takes one tag up to and including its '>'. Character data
    // other than white space before the tag makes it fail, which is how stray text between
    // elements is refused.
    bool readTag(Tag& tag) {
        if (!skipMisc() || atEnd() || text_[pos_] != '<')
            return false;
        ++pos_;
        tag = Tag{};
        if (!atEnd() && text_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        const std::size_t start = pos_;
        while (!atEnd() && isNameChar(text_[pos_]))
            ++pos_;
        tag.name = std::string(text_.substr(start, pos_ - start));
        if (tag.name.empty())
            return false;
        // Attributes (as on <plist version="1.0">) are skipped, quoted values included.
        while (!atEnd() && text_[pos_] != '>') {
            const char c = text_[pos_];
            // The jump to the matching quote keeps a '>' or '/' inside a value from being taken
            // for the end of the tag.
            if (c == '"' || c == '\'') {
                const auto close = text_.find(c, pos_ + 1);
                if (close == std::string_view::npos)
                    return false;
                pos_ = close + 1;
                continue;
            }
            if (c == '<')
                return false;
            // Only a '/' directly before '>' marks an empty element. In <string/> the name stops
            // at the '/', this sets the flag, and the next round ends at '>'.
            if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '>')
                tag.empty = true;
            ++pos_;
        }
        if (atEnd() || (tag.closing && tag.empty))
            return false;
        ++pos_;
        return true;
    }

    /// Character data up to the next markup, entities decoded; comments inside are skipped.
    bool readText(std::string& out) {
        out.clear();
        while (!atEnd()) {
            const char c = text_[pos_];
            // Comments and CDATA also begin with '<', so both must be tested before the plain '<'
            // that ends the text.
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            if (startsWith("<![CDATA[")) {
                const auto close = text_.find("]]>", pos_);
                if (close == std::string_view::npos)
                    return false;
                // The opening mark is 9 characters long. For <![CDATA[a&b]]> at position 0, close
                // is 12, so the 3 characters from 9 are copied with the '&' left undecoded, and
                // the position moves to 15.
                out.append(text_.substr(pos_ + 9, close - pos_ - 9));
                pos_ = close + 3;
                continue;
            }
            // The '<' is left unread for the readTag call that follows.
            if (c == '<')
                return true;
            if (c == '&') {
                if (!readEntity(out))
                    return false;
                continue;
            }
            out.push_back(c);
            ++pos_;
        }
        // Text that runs to the end of the input has no closing tag, so it is malformed.
        return false;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':';
    }
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
    bool skipPast(std::string_view end) {
        const auto found = text_.find(end, pos_);
        if (found == std::string_view::npos)
            return false;
        pos_ = found + end.size();
        return true;
    }

    bool readEntity(std::string& out) {
        // The distance limit stops a bare '&' from pairing with a semicolon far away. The longest
        // form needed without leading zeros, &#x10FFFF;, has a distance of 9.
        const auto semicolon = text_.find(';', pos_);
        if (semicolon == std::string_view::npos || semicolon - pos_ > 12)
            return false;
        const std::string_view name = text_.substr(pos_ + 1, semicolon - pos_ - 1);
        pos_ = semicolon + 1;
        if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "amp")
            out.push_back('&');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() > 1 && name[0] == '#')
            return appendCodePoint(name.substr(1), out);
        else
            return false;
        return true;
    }

    // Appends the character as UTF-8; the digits come without the '#', as in "233" or "xE9".
    static bool appendCodePoint(std::string_view digits, std::string& out) {
        int base = 10;
        if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
            base = 16;
            digits.remove_prefix(1);
        }
        if (digits.empty())
            return false;
        unsigned long value = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            value = value * base + digit;
            // Checked after each digit, so the value stays small enough that the next
            // multiplication cannot overflow, however many digits follow.
            if (value > 0x10FFFF)
                return false;
        }
        // Zero and the surrogate range are not characters that XML allows.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        if (value < 0x80) {
            out.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            // For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the next is 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (value >> 18)));
            out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        return true;
    }

    // A view only: the text must outlive the Reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isScalar(const std::string& name) {
    return name == "string" || name == "integer" || name == "real" || name == "date" || name == "data";
}

/// Reads one value whose opening tag has been read; keeps its text when it is a string.
bool readValue(Reader& reader, const Tag& open, int depth, std::optional<std::string>& string);

/// Reads the contents of a dict up to its closing tag; `keep` receives each key with its string value.
bool readDict(Reader& reader, int depth, std::map<std::string, std::string, std::less<>>* keep) {
    for (;;) {
        Tag tag;
        if (!reader.readTag(tag))
            return false;
        // The closing tag is accepted only where a key could stand, so a key without a value fails
        // at the check below.
        if (tag.closing)
            return tag.name == "dict";
        if (tag.name != "key")
            return false;
        std::string key;
        if (!tag.empty) {
            Tag close;
            if (!reader.readText(key) || !reader.readTag(close) || !close.closing || close.name != "key")
                return false;
        }
        Tag value;
        if (!reader.readTag(value) || value.closing)
            return false;
        std::optional<std::string> string;
        if (!readValue(reader, value, depth + 1, string))
            return false;
        // The first of repeated keys is kept, so a later duplicate cannot replace an identifier.
        if (keep && string)
            keep->emplace(std::move(key), std::move(*string));
    }
}

bool readValue(Reader& reader, const Tag& open, int depth, std::optional<std::string>& string) {
    if (depth > depthLimit)
        return false;
    if (open.name == "true" || open.name == "false") {
        if (open.empty)
            return true;
        Tag close;
        return reader.readTag(close) && close.closing && close.name == open.name;
    }
    if (isScalar(open.name)) {
        std::string text;
        if (!open.empty) {
            Tag close;
            if (!reader.readText(text) || !reader.readTag(close) || !close.closing || close.name != open.name)
                return false;
        }
        if (open.name == "string")
            string = std::move(text);
        return true;
    }
    // A null `keep` has nested dictionaries checked but their strings dropped, so a nested key
    // cannot pass for a top-level one.
    if (open.name == "dict")
        return open.empty || readDict(reader, depth, nullptr);
    if (open.name == "array") {
        if (open.empty)
            return true;
        for (;;) {
            Tag element;
            if (!reader.readTag(element))
                return false;
            if (element.closing)
                return element.name == "array";
            std::optional<std::string> ignored;
            if (!readValue(reader, element, depth + 1, ignored))
                return false;
        }
    }
    // An unknown element name fails the whole parse.
    return false;
}

} // namespace

std::optional<InfoPlist> InfoPlist::parse(std::string_view xml) {
    Reader reader(xml);
    Tag plist;
    if (!reader.readTag(plist) || plist.closing || plist.empty || plist.name != "plist")
        return std::nullopt;
    Tag root;
    if (!reader.readTag(root) || root.closing || root.name != "dict")
        return std::nullopt;
    InfoPlist result;
    if (!root.empty && !readDict(reader, 1, &result.strings_))
        return std::nullopt;
    Tag close;
    if (!reader.readTag(close) || !close.closing || close.name != "plist")
        return std::nullopt;
    // Only white space, comments and the like may follow </plist>.
    if (!reader.skipMisc() || !reader.atEnd())
        return std::nullopt;
    return result;
}

std::optional<InfoPlist> InfoPlist::read(const std::filesystem::path& file) {
    // Another program's bundle: its Info.plist may be a link, a pipe or be swapped while it is read.
    const auto text = PlainFile::read(file, fileLimit);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

std::optional<std::string> InfoPlist::string(std::string_view key) const {
    // The map's transparent comparison lets the view be looked up without building a string.
    const auto found = strings_.find(key);
    if (found == strings_.end())
        return std::nullopt;
    return found->second;
}

} // namespace lumaro
