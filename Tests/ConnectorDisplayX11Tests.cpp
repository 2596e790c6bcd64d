// The connector started with only the variables codex passes to MCP servers still starts the app on the
// session's display: the one the app recorded when it last ran there.
#include "Support/AppProcess.h"
#include "Support/ConnectorHome.h"
#include "Support/SocketClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <set>

using lumaro::test::AppProcess;
using lumaro::test::ConnectorHome;
using lumaro::test::ConnectorProcess;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Starts the built app twice in one temporary home: first directly on the desktop, where it writes
// display.env, then through a connector whose environment has been cut down to a few variables.
// The second app must show the desktop's DISPLAY, which it can only have from that record or the
// session. Helpers search /proc for the app by its executable and HOME, and read its environment
// there. The first app has to be gone before the connector runs, or the process found later might
// not be the one it started.
const std::string program = std::string(LUMARO_BUNDLE_DIR) + "/Contents/MacOS/Lumaro";

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The environment of process `pid` as NAME=value entries.
std::set<std::string> environmentOf(pid_t pid) {
    std::set<std::string> entries;
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
    // Entries in environ end with a zero byte and may contain newlines, so the zero byte is the
    // separator. The file shows what the process was started with.
    for (std::string entry; std::getline(in, entry, '\0');)
        entries.insert(entry);
    return entries;
}

/// Running processes of the built app whose HOME is `home`.
std::vector<pid_t> appsOf(const std::string& home) {
    std::vector<pid_t> found;
    // The exe link in /proc holds a resolved path, so ours is resolved too before they are
    // compared. This throws when the app has not been built.
    const auto target = std::filesystem::canonical(program);
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        // Names that are not numbers, such as "self", become 0 and are dropped below.
        const pid_t pid = std::atoi(entry->d_name);
        std::error_code ignored;
        // A link that cannot be read, as with another user's process, gives an empty path, which
        // differs from the target.
        if (pid <= 0 ||
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored) != target)
            continue;
        const std::string state = fileText("/proc/" + std::to_string(pid) + "/stat");
        const auto close = state.rfind(')');
        // Matching HOME as well leaves out a copy of the app that the developer has open; it must
        // be neither counted nor killed.
        if (close != std::string::npos && close + 2 < state.size() && state[close + 2] != 'Z' &&
            environmentOf(pid).contains("HOME=" + home))
            found.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return found;
}

TEST(ConnectorDisplay, StartsTheAppOnTheRecordedDisplayWithCodexsVariablesOnly) {
    const char* display = std::getenv("DISPLAY");
    // Without an X server this fails instead of being skipped.
    ASSERT_TRUE(display && *display) << "runs on the x11 desktop";
    ConnectorHome home;
    const std::string homePath = home.home().string();
    const auto config = home.home() / ".config" / "Lumaro";
    std::filesystem::create_directories(config);
    // HDMI-1 of the test desktop is the AI display, so the status reply names it only when the app reads the
    // monitors of that X server.
    std::ofstream(config / "app.lumaro.Lumaro.ini")
        << "[General]\nselectedDisplayUUID=69A0C012-A6D1-51E7-9E7E-86F5E1CF4F38\nlaunchedBefore=true\n";
    // With XDG_CONFIG_HOME empty, configuration is looked for under HOME, where the ini file was
    // just written.
    const std::map<std::string, std::string> desktop = {{"HOME", homePath},
                                                        {"XDG_CONFIG_HOME", ""},
                                                        {"LUMARO_SCREENS", ""},
                                                        {"QT_QPA_PLATFORM", ""},
                                                        {"LANGUAGE", "en"}};

    // A start on the desktop records the display variables for later.
    const std::string recorded = home.support().string() + "/display.env";
    {
        AppProcess app(program, {"--agent-launch"}, desktop);
        // Up to 600 tries 50 ms apart give the app about 30 s to open its socket; each try uses a
        // new client.
        for (int i = 0; i < 600 && !lumaro::test::SocketClient(home.socket().string()).connected(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(lumaro::test::SocketClient(home.socket().string()).connected()) << "the app never served";
        struct stat info {};
        // lstat does not follow links, so a symbolic link in the record's place would fail the
        // regular-file check.
        ASSERT_EQ(lstat(recorded.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait(20s), 0);
    }
    // The newline closes the value: for display ":1" a recorded ":10" does not match.
    EXPECT_NE(fileText(recorded).find(std::string("DISPLAY=") + display + "\n"), std::string::npos);
    ASSERT_TRUE(appsOf(homePath).empty());

    // The variables codex passes, and no others.
    std::map<std::string, std::optional<std::string>> codex;
    // First each variable we have is marked for removal, DISPLAY among them, then a few get a
    // value back. In the other order the removal would wipe those values.
    for (char** entry = environ; *entry; ++entry) {
        const std::string name = std::string(*entry).substr(0, std::string(*entry).find('='));
        codex[name] = std::nullopt;
    }
    for (const char* kept : {"PATH", "SHELL", "TERM", "TMPDIR"})
        if (const char* value = std::getenv(kept))
            codex[kept] = value;
    codex["HOME"] = homePath;
    codex["LANG"] = "C.UTF-8";
    ConnectorProcess connector(lumaro::test::builtConnector(), {"--agent", "codex"}, codex);
    connector.write(lumaro::test::initialize() + lumaro::test::toolCall(1, "status"));
    // This line answers initialize. The next one answers the status call and has 30 s, as the app
    // must start first.
    ASSERT_TRUE(connector.readLine());
    const auto line = connector.readLine(30s);
    // Taken while the app still runs, since its /proc entry goes with it. The assertions on these
    // values come after the clean-up, so a failed one leaves no app behind.
    const auto apps = appsOf(homePath);
    const auto environment = apps.size() == 1 ? environmentOf(apps[0]) : std::set<std::string>{};
    for (const pid_t pid : apps)
        kill(pid, SIGTERM);
    connector.closeInput();
    EXPECT_EQ(connector.wait(10s), 0);
    // About 10 s to end after SIGTERM; what remains is then killed.
    for (int i = 0; i < 200 && !appsOf(homePath).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    for (const pid_t pid : appsOf(homePath))
        kill(pid, SIGKILL);

    ASSERT_TRUE(line);
    const auto result = json::parse(*line)["result"];
    ASSERT_EQ(result["isError"], false) << *line;
    // The tool's text is itself JSON inside the JSON reply, so it is parsed a second time.
    const auto reply = json::parse(result["content"][0]["text"].get<std::string>());
    EXPECT_EQ(reply["mode"], "live");
    EXPECT_NE(reply["display"], "") << "the app sees the desktop's monitors";
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_TRUE(environment.contains(std::string("DISPLAY=") + display));
}

} // namespace
