// lumaro-scantime: times the overview's scan of the running applications on the X desktop of DISPLAY, for
// scripts/bench. Prints "WINDOWS MICROSECONDS" for each of ROUNDS scans, one after another on one inventory:
// the first reads every window, the others find the desktop as the first left it.
//   lumaro-scantime ROUNDS
#include "Inventory/Inventory.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Qt/QtMainLoop.h"
#include "X11/X11Desktop.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    int count = 1;
    QCoreApplication app(count, argv);
    auto x11 = lumaro::X11Desktop::open();
    if (!x11) {
        std::fprintf(stderr, "lumaro-scantime: no display\n");
        return 1;
    }
    lumaro::LinuxAccessTrust trust;
    lumaro::LinuxSystemVersion version;
    lumaro::DesktopServices services{
        x11->windowServer(), x11->accessibility(), x11->runningApps(), trust, version, {"Lumaro"}};
    lumaro::QtMainLoop loop;
    lumaro::Inventory inventory(services, loop);
    for (int i = 0; i < rounds; ++i) {
        std::optional<lumaro::Snapshot> result;
        const auto start = std::chrono::steady_clock::now();
        inventory.scanRunning(static_cast<int32_t>(getpid()), {},
                              [&](lumaro::Snapshot s) { result = std::move(s); });
        const auto bound = start + std::chrono::seconds(60);
        while (!result && std::chrono::steady_clock::now() < bound)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!result)
            return 1;
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::printf("%zu %lld\n", result->windows.size(), static_cast<long long>(took.count()));
        std::fflush(stdout);
    }
    return 0;
}
