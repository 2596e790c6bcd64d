// Reads the string values at the top level of an XML property list such as a bundle's Info.plist.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class InfoPlist {
public:
    /// Nothing when the text is not a well-formed XML property list whose root is a dictionary. Values
    /// other than strings are checked for shape and skipped; only top-level strings are kept.
    static std::optional<InfoPlist> parse(std::string_view xml);
    /// Reads and parses a regular file of at most 1 MiB, never through a link; the binary form is not
    /// understood and gives nothing.
    static std::optional<InfoPlist> read(const std::filesystem::path& file);

    std::optional<std::string> string(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> strings_;
};

} // namespace lumaro
