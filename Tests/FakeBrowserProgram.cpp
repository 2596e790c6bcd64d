// A stand-in browser for the staged-browser tests, installed as `chrome` in a Playwright cache layout. It
// records its pid and arguments beside itself and behaves as the file "behaviour" there asks:
//   port <text>    write <text> (with "\n" for line feeds) as DevToolsActivePort into --user-data-dir
//   ignore-term    ignore SIGTERM
//   exit-early     exit with status 1 at once
//   grandchild     leave a sleeping grandchild in its process group; its pid goes to "grandchild"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string folderOfSelf() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string text(path, static_cast<std::size_t>(n));
    return text.substr(0, text.rfind('/'));
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::string here = folderOfSelf();
    std::string profile;
    {
        std::ofstream args(here + "/args.tmp");
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            args << argument << '\n';
            if (argument.rfind("--user-data-dir=", 0) == 0)
                profile = argument.substr(16);
        }
    }
    std::rename((here + "/args.tmp").c_str(), (here + "/args").c_str());

    {
        std::ofstream(here + "/pid.tmp") << getpid();
        std::rename((here + "/pid.tmp").c_str(), (here + "/pid").c_str());
    }
    std::ifstream behaviour(here + "/behaviour");
    std::string line;
    while (std::getline(behaviour, line)) {
        if (line == "exit-early")
            return 1;
        if (line == "ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        if (line == "grandchild") {
            const pid_t child = fork();
            if (child == 0) {
                for (;;)
                    pause();
            }
            std::ofstream(here + "/grandchild") << child;
        }
        if (line.rfind("port ", 0) == 0 && !profile.empty()) {
            // Written under another name first, as the browser does, so a reader never sees half a file.
            std::ofstream(profile + "/DevToolsActivePort.tmp") << unescape(line.substr(5));
            std::rename((profile + "/DevToolsActivePort.tmp").c_str(),
                        (profile + "/DevToolsActivePort").c_str());
        }
    }
    for (;;)
        pause();
}
