// A stand-in browser for the staged-browser tests, installed as `chrome` in a Playwright cache layout. It
// records its pid and arguments beside itself and behaves as the file "behaviour" there asks:
//   port <text>    write <text> (with "\n" for line feeds) as DevToolsActivePort into --user-data-dir
//   ignore-term    ignore SIGTERM
//   exit-early     exit with status 1 at once
//   grandchild     leave a sleeping grandchild in its process group; its pid goes to "grandchild"
//   fifo           make DevToolsActivePort a named pipe that nothing ever writes
//   singleton <n>  as Chromium does: a socket in the folder <n> of $TMPDIR (made when missing), named by the
//                  link SingletonSocket in --user-data-dir
// The signal it gets when its parent dies (0 for none) goes to "deathsignal".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

void singleton(const std::string& profile, const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp ? tmp : "/tmp") + "/" + name;
    mkdir(folder.c_str(), 0700);
    const std::string socketPath = folder + "/SingletonSocket";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    symlink("4234710511437436235", (folder + "/SingletonCookie").c_str());
    symlink(socketPath.c_str(), (profile + "/SingletonSocket").c_str());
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
        int death = 0;
        prctl(PR_GET_PDEATHSIG, &death);
        std::ofstream(here + "/deathsignal") << death;
    }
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
        if (line == "fifo" && !profile.empty())
            mkfifo((profile + "/DevToolsActivePort").c_str(), 0600);
        if (line.rfind("singleton ", 0) == 0 && !profile.empty())
            singleton(profile, line.substr(10));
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
