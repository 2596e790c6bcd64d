// A temporary installation of fake codex and claude CLIs, a home folder and a connector, for Registration.
#pragma once

#include "Posix/PosixProcessRunner.h"
#include "Registration.h"
#include "Support/ScriptFile.h"
#include "Support/TestSupport.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumaro::test {

/// Both fakes log every call's arguments (one a line, "--end--" after each call) to <bin>/<name>.calls and
/// their working folder, HOME and PATH to <bin>/<name>.context. A file <bin>/add.status or remove.status
/// sets that command's exit status; <bin>/add.ignore makes add exit without storing the entry.
///
/// codex keeps its entry in <bin>/entry.json; <bin>/get.out (with get.status, default 0) replaces the
/// answer of "mcp get". claude writes the file the real one writes: ".config.json" in its configuration
/// folder (CLAUDE_CONFIG_DIR, else ~/.claude) when that holds anything, else ".claude.json" in
/// CLAUDE_CONFIG_DIR, else in HOME.
class FakeAgentCli {
public:
    FakeAgentCli() {
        std::filesystem::create_directories(home());
        writeScript(helper(), "exit 0\n");
        writeScript(bin() / "codex", common("codex") + R"SH(case "$1 $2" in
"mcp get")
  if [ -f "$dir/get.out" ]; then /bin/cat "$dir/get.out"; exit "$(/bin/cat "$dir/get.status" 2>/dev/null || echo 0)"; fi
  if [ -f "$dir/entry.json" ]; then /bin/cat "$dir/entry.json"; exit 0; fi
  echo "Error: No MCP server named 'lumaro' found." >&2; exit 1;;
"mcp add")
  [ -f "$dir/add.ignore" ] || printf '{"name":"lumaro","enabled":true,"transport":{"type":"stdio","command":"%s","args":["%s","%s"]}}' "$5" "$6" "$7" > "$dir/entry.json"
  exit "$(/bin/cat "$dir/add.status" 2>/dev/null || echo 0)";;
"mcp remove")
  /bin/rm -f "$dir/entry.json"; exit "$(/bin/cat "$dir/remove.status" 2>/dev/null || echo 0)";;
esac
exit 2
)SH");
        writeScript(
            bin() / "claude",
            common("claude") +
                R"SH(if [ -n "$CLAUDE_CONFIG_DIR" ]; then folder="$CLAUDE_CONFIG_DIR"; file="$folder/.claude.json"
else folder="$HOME/.claude"; file="$HOME/.claude.json"; fi
if [ -f "$folder/.config.json" ] && [ -s "$folder/.config.json" ]; then file="$folder/.config.json"; fi
case "$1 $2" in
"mcp add")
  [ -f "$dir/add.ignore" ] || printf '{"mcpServers":{"lumaro":{"type":"stdio","command":"%s","args":["%s","%s"],"env":{}}}}' "$7" "$8" "$9" > "$file"
  exit "$(/bin/cat "$dir/add.status" 2>/dev/null || echo 0)";;
"mcp remove")
  printf '{"mcpServers":{}}' > "$file"; exit "$(/bin/cat "$dir/remove.status" 2>/dev/null || echo 0)";;
esac
exit 2
)SH");
    }

    std::filesystem::path bin() const { return root_ / "bin"; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path helper() const { return root_ / "Lumaro.app/Contents/Helpers/LumaroMCP"; }
    const std::filesystem::path& root() const { return root_.path(); }

    Registration registration() const {
        return Registration{
            home(), helper(), {bin().string()}, {{"LANG", "C"}}, std::make_shared<PosixProcessRunner>()};
    }

    /// Every call so far of one CLI, each as its argument list.
    std::vector<std::vector<std::string>> calls(const std::string& name) const {
        std::vector<std::vector<std::string>> result(1);
        std::istringstream lines(readText(bin() / (name + ".calls")));
        for (std::string line; std::getline(lines, line);) {
            if (line == "--end--")
                result.emplace_back();
            else
                result.back().push_back(line);
        }
        result.pop_back();
        return result;
    }

    /// The arguments "mcp get lumaro --json" of one codex read.
    static std::vector<std::string> codexGet() { return {"mcp", "get", "lumaro", "--json"}; }

private:
    static std::string common(const std::string& name) {
        return "dir=\"${0%/*}\"\n"
               "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --end--; } >> \"$dir/" +
               name +
               ".calls\"\n"
               "printf 'cwd=%s home=%s path=%s\\n' \"$(pwd)\" \"$HOME\" \"$PATH\" > \"$dir/" +
               name + ".context\"\n";
    }

    TempDir root_;
};

} // namespace lumaro::test
