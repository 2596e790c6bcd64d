// The folders searched for the agent CLIs, over fake homes with the layouts of Linux node managers.
#include "AgentCliFolders.h"

#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumaro;
using lumaro::test::writeText;
namespace fs = std::filesystem;

namespace {

// The fixed start of the expected lists, with four entries under the given home. They are expected
// whether or not they exist: the row with an empty home still gets all of them, while the folders
// after them must be present on disk.
const std::vector<std::string> twelve(const std::string& h) {
    return {h + "/.local/bin",
            "/opt/homebrew/bin",
            "/usr/local/bin",
            h + "/.npm-global/bin",
            h + "/.volta/bin",
            h + "/.bun/bin",
            "/Applications/Codex.app/Contents/Resources",
            "/Applications/ChatGPT.app/Contents/Resources/codex-cli/CodexCLI.app/Contents/MacOS",
            "/usr/bin",
            "/bin",
            "/usr/sbin",
            "/sbin"};
}

/// "~" at the start stands for the fake home.
std::string at(const fs::path& home, const std::string& text) {
    // Only a leading tilde is replaced, and substr(1) keeps the slash after it: with the home
    // /tmp/x, "~/tools" becomes "/tmp/x/tools".
    return text.starts_with("~") ? home.string() + text.substr(1) : text;
}

} // namespace

TEST(AgentCliFolders, TheTwelveFixedFoldersComeFirstInOrder) {
    EXPECT_EQ(AgentCliFolders::list("/home/ada", {}), twelve("/home/ada"));
}

TEST(AgentCliFolders, OurPathAndTheNodeManagersPlacesFollow) {
    // Picked so that sorting as text gives a wrong order: "v9.11.2" would come before "v22.1.0",
    // and "v20.9.0" before "v20.11.1".
    const std::vector<std::string> nvmVersions{"v9.11.2", "v18.20.4", "v20.9.0", "v20.11.1", "v22.1.0"};
    const auto nvm = [&](const std::string& root) {
        // Captures by copy because the returned function runs after nvm() has returned, when the
        // string behind `root` may be gone.
        return [=](const fs::path& home) {
            for (const auto& version : nvmVersions)
                fs::create_directories(at(home, root + "/versions/node/" + version + "/bin"));
            // No row expects this folder, so a name that is not a version has to be skipped.
            fs::create_directories(at(home, root + "/versions/node/not-a-version/bin"));
        };
    };
    // Takes the versions by value, so it can rewrite them in place and keep the order the row
    // gives.
    const auto bins = [](const std::string& root, std::vector<std::string> versions) {
        for (auto& version : versions)
            version = root + "/versions/node/" + version + "/bin";
        return versions;
    };
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::map<std::string, std::string> environment; // values with "~" for the home
        std::vector<std::string> expected;              // after the twelve, "~" for the home
    };
    // In the PATH row one folder remains: "relative" and the empty entry are not absolute,
    // /usr/bin is already among the twelve, ~/missing does not exist, and "~/tools/" and
    // "~/./tools" are other spellings of ~/tools.
    const Row rows[] = {
        {"an empty home adds nothing", [](const fs::path&) {}, {}, {}},
        {"our PATH's absolute folders that exist, each once",
         [](const fs::path& home) { fs::create_directories(home / "tools"); },
         {{"PATH", "~/tools:relative::/usr/bin:~/tools/:~/missing:~/./tools"}},
         {"~/tools"}},
        {"nvm without a default: newest first, by number",
         nvm("~/.nvm"),
         {},
         bins("~/.nvm", {"v22.1.0", "v20.11.1", "v20.9.0", "v18.20.4", "v9.11.2"})},
        {"nvm: a partial default takes its newest match first",
         [&](const fs::path& home) {
             nvm("~/.nvm")(home);
             // The newline must not spoil the match. 20 fits v20.9.0 and v20.11.1; the newer one
             // moves to the front, and the others follow newest first without repeating it.
             writeText(home / ".nvm/alias/default", "20\n");
         },
         {},
         bins("~/.nvm", {"v20.11.1", "v22.1.0", "v20.9.0", "v18.20.4", "v9.11.2"})},
        {"nvm: a whole version",
         [&](const fs::path& home) {
             nvm("~/.nvm")(home);
             writeText(home / ".nvm/alias/default", "v18.20.4");
         },
         {},
         bins("~/.nvm", {"v18.20.4", "v22.1.0", "v20.11.1", "v20.9.0", "v9.11.2"})},
        {"nvm: lts/* is followed through the alias files",
         [&](const fs::path& home) {
             nvm("~/.nvm")(home);
             writeText(home / ".nvm/alias/default", "lts/*\n");
             writeText(home / ".nvm/alias/lts/*", "lts/iron\n");
             writeText(home / ".nvm/alias/lts/iron", "v20.9.0\n");
         },
         {},
         bins("~/.nvm", {"v20.9.0", "v22.1.0", "v20.11.1", "v18.20.4", "v9.11.2"})},
        {"nvm: a default of 2 matches no 20.x",
         [&](const fs::path& home) {
             nvm("~/.nvm")(home);
             // Compared as a whole number, 2 differs from 20 and 22, so nothing moves to the
             // front. A text prefix match would wrongly accept v20.11.1.
             writeText(home / ".nvm/alias/default", "2");
         },
         {},
         bins("~/.nvm", {"v22.1.0", "v20.11.1", "v20.9.0", "v18.20.4", "v9.11.2"})},
        {"nvm: an alias that leaves the alias folder is not followed",
         [&](const fs::path& home) {
             nvm("~/.nvm")(home);
             // Seen from .nvm/alias, this path leads to the file written next. Following it would
             // put v9.11.2 first; the expected order stays newest first.
             writeText(home / ".nvm/alias/default", "../../escape");
             writeText(home / "escape", "v9.11.2");
         },
         {},
         bins("~/.nvm", {"v22.1.0", "v20.11.1", "v20.9.0", "v18.20.4", "v9.11.2"})},
        {"nvm under NVM_DIR",
         [&](const fs::path& home) {
             nvm("~/elsewhere")(home);
             // Filled as well, yet absent from the expected list: NVM_DIR replaces the usual root
             // instead of adding to it.
             nvm("~/.nvm")(home);
             writeText(home / "elsewhere/alias/default", "node");
         },
         {{"NVM_DIR", "~/elsewhere"}},
         bins("~/elsewhere", {"v22.1.0", "v20.11.1", "v20.9.0", "v18.20.4", "v9.11.2"})},
        {"pnpm: PNPM_HOME's bin and itself, then the usual place",
         [](const fs::path& home) {
             // Creating bin also creates pn itself, so both are listed, bin first. The usual place
             // below has no bin and yields one entry.
             fs::create_directories(home / "pn/bin");
             fs::create_directories(home / ".local/share/pnpm");
         },
         {{"PNPM_HOME", "~/pn"}},
         {"~/pn/bin", "~/pn", "~/.local/share/pnpm"}},
        {"pnpm and fnm under XDG_DATA_HOME, and fnm's older folder",
         [](const fs::path& home) {
             fs::create_directories(home / "data/pnpm/bin");
             fs::create_directories(home / "data/fnm/aliases/default/bin");
             fs::create_directories(home / "data/fnm/node-versions/v20.1.0/installation/bin");
             // Created after v20.1.0 but expected before it, so the order comes from the version
             // number.
             fs::create_directories(home / "data/fnm/node-versions/v22.2.0/installation/bin");
             // This older folder is still searched when XDG_DATA_HOME is set, and its versions
             // come after those of the data folder, not merged with them.
             fs::create_directories(home / ".fnm/node-versions/v16.0.0/installation/bin");
         },
         {{"XDG_DATA_HOME", "~/data"}},
         {"~/data/pnpm/bin", "~/data/pnpm", "~/data/fnm/aliases/default/bin",
          "~/data/fnm/node-versions/v22.2.0/installation/bin",
          "~/data/fnm/node-versions/v20.1.0/installation/bin",
          "~/.fnm/node-versions/v16.0.0/installation/bin"}},
        {"fnm under FNM_DIR only",
         [](const fs::path& home) {
             fs::create_directories(home / "f/node-versions/v22.0.0/installation/bin");
             // Exists but is not expected: with FNM_DIR set, the usual fnm folder is left out.
             fs::create_directories(home / ".local/share/fnm/node-versions/v20.0.0/installation/bin");
         },
         {{"FNM_DIR", "~/f"}},
         {"~/f/node-versions/v22.0.0/installation/bin"}},
        {"npm's prefix from ~/.npmrc",
         [](const fs::path& home) {
             fs::create_directories(home / "npm-tools/bin");
             // The reader has to pass over the comment and the other key, trim the spaces around
             // key and value, expand the tilde and append bin.
             writeText(home / ".npmrc",
                       "; mine\nregistry=https://registry.npmjs.org/\n  prefix = ~/npm-tools \n");
         },
         {},
         {"~/npm-tools/bin"}},
        {"the last prefix counts, with its variables",
         [](const fs::path& home) {
             fs::create_directories(home / "t/npm/bin");
             fs::create_directories(home / "first/bin");
             // The first prefix is overridden and the second is commented out. In the last one the
             // quotes go and ${TOOLS} comes from the environment passed in, giving ~/t/npm and
             // then its bin.
             writeText(home / ".npmrc", "prefix=~/first\n#prefix=~/commented\nprefix=\"${TOOLS}/npm\"\n");
         },
         {{"TOOLS", "~/t"}},
         {"~/t/npm/bin"}},
        {"a prefix naming an unset variable names none",
         [](const fs::path& home) {
             // Present so that a prefix wrongly reduced to the home itself would show up as an
             // extra entry.
             fs::create_directories(home / "bin");
             writeText(home / ".npmrc", "prefix=${UNSET_HERE}\n");
         },
         {},
         {}},
        {"a relative prefix names none",
         [](const fs::path& home) {
             // The folder exists under the home, so its absence from the list is due to the
             // relative prefix and not to a missing folder.
             fs::create_directories(home / "relative/bin");
             writeText(home / ".npmrc", "prefix=relative\n");
         },
         {},
         {}},
        {"every source at once, in order",
         [&](const fs::path& home) {
             fs::create_directories(home / "tools");
             // Found through both PATH and nvm, but listed once, at its first place. The order of
             // sources is PATH, nvm, pnpm, fnm, npm.
             fs::create_directories(home / ".nvm/versions/node/v20.0.0/bin");
             fs::create_directories(home / ".local/share/pnpm");
             fs::create_directories(home / ".fnm/aliases/default/bin");
             fs::create_directories(home / "npm/bin");
             writeText(home / ".npmrc", "prefix=~/npm");
         },
         {{"PATH", "~/tools:~/.nvm/versions/node/v20.0.0/bin"}},
         {"~/tools", "~/.nvm/versions/node/v20.0.0/bin", "~/.local/share/pnpm", "~/.fnm/aliases/default/bin",
          "~/npm/bin"}},
    };
    for (const auto& row : rows) {
        // A new home for each row keeps the folders and dotfiles of one row from counting in the
        // next.
        test::TempDir home;
        row.prepare(home.path());
        std::map<std::string, std::string> environment;
        for (const auto& [name, value] : row.environment) {
            std::string text = value;
            // Replaces tildes anywhere in the value, unlike at(), because a PATH value holds
            // several of them after colons.
            for (auto tilde = text.find('~'); tilde != std::string::npos; tilde = text.find('~', tilde + 1))
                text.replace(tilde, 1, home.path().string());
            environment[name] = text;
        }
        auto expected = twelve(home.path().string());
        for (const auto& folder : row.expected)
            expected.push_back(at(home.path(), folder));
        // Comparing whole lists catches extra, repeated and misplaced folders too. A failing row
        // is named and the remaining rows still run.
        EXPECT_EQ(AgentCliFolders::list(home.path(), environment), expected) << row.name;
    }
}
