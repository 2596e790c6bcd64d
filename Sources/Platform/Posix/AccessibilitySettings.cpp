// The desktop's own accessibility settings on Linux: the settings program of GNOME, KDE Plasma or Xfce.
#include "Posix/AccessibilitySettings.h"

#include "Posix/DetachedStart.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumaro {

namespace {

struct Known {
    const char* desktop;
    AccessibilitySettings::Program program;
};

const std::vector<Known>& known() {
    static const std::vector<Known> list{
        {"GNOME", {"gnome-control-center", {"universal-access"}}},
        {"KDE", {"systemsettings", {"kcm_access"}}},
        {"XFCE", {"xfce4-accessibility-settings", {}}},
    };
    return list;
}

bool sameName(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    return std::ranges::equal(a, b, [&](char x, char y) { return upper(x) == upper(y); });
}

/// Starts `program` in a session of its own and reaps it on a thread of its own when it ends.
bool spawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    const auto pid = DetachedStart::spawn(program, arguments, DetachedStart::Leads::session);
    if (!pid)
        return false;
    std::thread([pid = *pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

std::vector<AccessibilitySettings::Program> AccessibilitySettings::programs(std::string_view desktops) {
    std::vector<Program> ordered;
    for (std::size_t at = 0; at <= desktops.size();) {
        const std::size_t end = std::min(desktops.find(':', at), desktops.size());
        const std::string_view desktop = desktops.substr(at, end - at);
        for (const Known& k : known())
            if (sameName(desktop, k.desktop) && std::ranges::find(ordered, k.program) == ordered.end())
                ordered.push_back(k.program);
        at = end + 1;
    }
    for (const Known& k : known())
        if (std::ranges::find(ordered, k.program) == ordered.end())
            ordered.push_back(k.program);
    return ordered;
}

std::optional<std::filesystem::path> AccessibilitySettings::find(std::string_view name,
                                                                 std::string_view path) {
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const std::string_view folder = path.substr(at, end - at);
        at = end + 1;
        // An empty or relative entry names the working folder, which is nobody's choice of program.
        if (!folder.starts_with('/'))
            continue;
        const auto candidate = std::filesystem::path(folder) / name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool AccessibilitySettings::open(std::string_view desktops, std::string_view path) {
    for (const Program& program : programs(desktops))
        if (const auto found = find(program.name, path); found && spawnDetached(*found, program.arguments))
            return true;
    return false;
}

bool AccessibilitySettings::open() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    const char* path = std::getenv("PATH");
    return open(desktops ? desktops : "", path ? path : "");
}

} // namespace lumaro
