// The folders searched for the agent CLIs: fixed places, our own PATH and where Linux node managers put them.
#include "AgentCliFolders.h"

#include "NewestVersionFirst.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;

/// The node managers' settings files are a line or a few; anything larger is not one of them.
constexpr off_t settingsLimit = 64 << 10;

/// A small regular file's text. Links are followed, since dotfile managers link these files; a FIFO or a
/// device never blocks the read.
std::optional<std::string> smallText(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= settingsLimit) {
        text.emplace(static_cast<std::size_t>(info.st_size), '\0');
        const ssize_t count = ::read(fd, text->data(), text->size());
        if (count < 0)
            text.reset();
        else
            text->resize(static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// A variable's value when it names an absolute folder; other values name no place we can trust.
std::optional<fs::path> absoluteVariable(const Environment& environment, const std::string& name) {
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty() || found->second.front() != '/')
        return std::nullopt;
    return fs::path(found->second);
}

fs::path dataHome(const fs::path& home, const Environment& environment) {
    return absoluteVariable(environment, "XDG_DATA_HOME").value_or(home / ".local/share");
}

/// The numbers of "v20.11.1", "20.11" or "20"; nothing for anything else.
std::optional<std::vector<unsigned long>> versionNumbers(std::string_view text) {
    if (!text.empty() && text.front() == 'v')
        text.remove_prefix(1);
    std::vector<unsigned long> numbers;
    while (!text.empty()) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 9 ||
            !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        numbers.push_back(std::stoul(std::string(part)));
        if (dot == std::string_view::npos)
            return numbers;
        text.remove_prefix(dot + 1);
    }
    return std::nullopt;
}

/// The version folders below `folder` (names like "v20.11.1"), newest first.
std::vector<fs::path> versionFolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (versionNumbers(it->path().filename().string()))
            found.push_back(it->path());
    std::ranges::stable_sort(found, newestVersionFirst);
    return found;
}

/// An alias name stays inside the alias folder: no absolute path, no "." or ".." component.
bool insideName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos)
        return false;
    for (const auto& component : fs::path(name))
        if (component == "." || component == "..")
            return false;
    return true;
}

/// What nvm's default alias asks for: a version, whole or partial ("20", "v20.11"), or an empty list for
/// the newest ("node", "stable"); other aliases such as "lts/*" are followed to the version they name.
std::optional<std::vector<unsigned long>> nvmDefault(const fs::path& nvm) {
    std::string name = "default";
    for (int hop = 0; hop < 8; ++hop) {
        const auto text = smallText(nvm / "alias" / name);
        if (!text)
            return std::nullopt;
        const std::string_view value = trimmed(std::string_view(*text).substr(0, text->find('\n')));
        if (value == "node" || value == "stable")
            return std::vector<unsigned long>{};
        if (auto numbers = versionNumbers(value))
            return numbers;
        if (!insideName(value))
            return std::nullopt;
        name = value;
    }
    return std::nullopt;
}

void addNvm(const fs::path& home, const Environment& environment, std::vector<fs::path>& out) {
    const fs::path nvm = absoluteVariable(environment, "NVM_DIR").value_or(home / ".nvm");
    const auto versions = versionFolders(nvm / "versions/node");
    if (const auto wanted = nvmDefault(nvm)) {
        const auto match = std::ranges::find_if(versions, [&](const fs::path& folder) {
            const auto numbers = versionNumbers(folder.filename().string());
            return numbers->size() >= wanted->size() &&
                   std::equal(wanted->begin(), wanted->end(), numbers->begin());
        });
        if (match != versions.end())
            out.push_back(*match / "bin");
    }
    for (const auto& version : versions)
        out.push_back(version / "bin");
}

void addPnpm(const fs::path& home, const Environment& environment, std::vector<fs::path>& out) {
    std::vector<fs::path> homes;
    if (const auto own = absoluteVariable(environment, "PNPM_HOME"))
        homes.push_back(*own);
    homes.push_back(dataHome(home, environment) / "pnpm");
    homes.push_back(home / ".local/share/pnpm");
    // Newer pnpm links global CLIs into a bin folder of its home, older ones into the home itself.
    for (const auto& folder : homes) {
        out.push_back(folder / "bin");
        out.push_back(folder);
    }
}

void addFnm(const fs::path& home, const Environment& environment, std::vector<fs::path>& out) {
    std::vector<fs::path> homes;
    if (const auto own = absoluteVariable(environment, "FNM_DIR"))
        homes.push_back(*own);
    else
        homes = {dataHome(home, environment) / "fnm", home / ".fnm"};
    for (const auto& folder : homes) {
        out.push_back(folder / "aliases/default/bin");
        for (const auto& version : versionFolders(folder / "node-versions"))
            out.push_back(version / "installation/bin");
    }
}

/// A value of ~/.npmrc with "${NAME}" and a leading "~/" expanded as npm does; nothing when it names an
/// unset variable, which npm refuses too.
std::optional<std::string> npmValue(std::string value, const fs::path& home, const Environment& environment) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    for (auto open = value.find("${"); open != std::string::npos; open = value.find("${", open)) {
        const auto close = value.find('}', open);
        if (close == std::string::npos)
            break;
        const auto found = environment.find(value.substr(open + 2, close - open - 2));
        if (found == environment.end())
            return std::nullopt;
        value.replace(open, close - open + 1, found->second);
        open += found->second.size();
    }
    if (value.starts_with("~/"))
        value = (home / value.substr(2)).string();
    return value;
}

/// The bin folder of npm's "prefix" in ~/.npmrc; of several, the last one counts, as in npm.
void addNpmPrefix(const fs::path& home, const Environment& environment, std::vector<fs::path>& out) {
    const auto text = smallText(home / ".npmrc");
    if (!text)
        return;
    std::optional<std::string> prefix;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == ';' || line.front() == '#' || equals == std::string_view::npos ||
            trimmed(line.substr(0, equals)) != "prefix")
            continue;
        prefix = npmValue(std::string(trimmed(line.substr(equals + 1))), home, environment);
    }
    if (prefix && !prefix->empty() && prefix->front() == '/')
        out.push_back(fs::path(*prefix) / "bin");
}

/// The absolute folders of a PATH value; an empty or relative entry names a folder relative to wherever
/// the CLI runs and is never searched.
void addSearchPath(std::string_view path, std::vector<fs::path>& out) {
    while (true) {
        const auto colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        if (!entry.empty() && entry.front() == '/')
            out.emplace_back(entry);
        if (colon == std::string_view::npos)
            return;
        path.remove_prefix(colon + 1);
    }
}

/// A folder's text without "." or ".." parts and without a trailing separator, so a folder counts once.
std::string normalFolder(const fs::path& folder) {
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

std::vector<std::string> AgentCliFolders::list(const fs::path& home, const Environment& environment) {
    const std::string h = home.string();
    std::vector<std::string> folders{h + "/.local/bin",
                                     "/opt/homebrew/bin",
                                     "/usr/local/bin",
                                     h + "/.npm-global/bin",
                                     h + "/.volta/bin",
                                     h + "/.bun/bin",
                                     "/Applications/Codex.app/Contents/Resources",
                                     "/Applications/ChatGPT.app/Contents/Resources/codex-cli/CodexCLI.app/"
                                     "Contents/MacOS",
                                     "/usr/bin",
                                     "/bin",
                                     "/usr/sbin",
                                     "/sbin"};

    std::vector<fs::path> more;
    if (const auto path = environment.find("PATH"); path != environment.end())
        addSearchPath(path->second, more);
    addNvm(home, environment, more);
    addPnpm(home, environment, more);
    addFnm(home, environment, more);
    addNpmPrefix(home, environment, more);

    std::set<std::string> seen;
    for (const auto& folder : folders)
        seen.insert(normalFolder(folder));
    for (const auto& folder : more) {
        std::error_code error;
        const std::string text = normalFolder(folder);
        if (fs::is_directory(folder, error) && seen.insert(text).second)
            folders.push_back(text);
    }
    return folders;
}

} // namespace lumaro
