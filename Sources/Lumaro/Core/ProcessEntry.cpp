// The process entry: design samples, the access report, or the menu-bar application with its lock.
#include "Core/ProcessEntry.h"

#include "Bundles/BundleRegistry.h"
#include "Bundles/PlistBundleReader.h"
#include "Core/Controller.h"
#include "Core/PlatformChoice.h"
#include "Core/Switches.h"
#include "DisplayEnvironment.h"
#include "HomeFolder.h"
#include "Posix/DescriptorLimit.h"
#include "Posix/InstanceLock.h"
#include "Posix/InstanceStart.h"
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "Posix/ProcRunningExecutables.h"
#include "Posix/ReopenChannel.h"
#include "Posix/SystemLog.h"
#include "Posix/TerminationSignals.h"
#include "Qt/QtDesktopShell.h"
#include "Qt/QtDisplaySource.h"
#include "Qt/QtMainLoop.h"
#include "Qt/ScreenFile.h"
#include "Qt/ToolkitLog.h"
#include "Qt/WebEngineSetup.h"
#include "Samples/DesignSamples.h"
#include "Setup/AccessFlowCheck.h"
#include "Setup/AccessReport.h"
#include "Setup/AccessWindow.h"
#include "SupportFolder.h"
#include "Widgets/AccessibleParts.h"
#include "Widgets/AppIcon.h"
#include "X11/X11Connection.h"
#include "X11/X11Desktop.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace lumaro {

namespace {

constexpr const char* stillEndingLog = "Lumaro did not start: the previous instance is still ending";

/// Prints the access report of this system, then runs the offscreen check of the access flow.
int verifyAccess(const std::vector<std::string>& given) {
    const LinuxAccessTrust trust;
    const LinuxSystemVersion version;
    const auto bundles = std::make_shared<PlistBundleReader>();
    BundleRegistry registry(bundles);
    const ProcRunningExecutables executables;
    QtDesktopShell shell;
    const AccessServices services{registry, bundles, executables, trust,
                                  version,  shell,   given,       HomeFolder::path()};
    std::fputs(AccessReport::text(AccessWindow::discover(services)).c_str(), stdout);
    QtMainLoop loop;
    const bool passed = AccessFlowCheck(services, loop).verifyAccessFlow(stdout);
    std::fflush(stdout);
    return passed ? 0 : 1;
}

/// Takes the instance lock and listens for reopen requests; an exit status when this start ends here.
std::optional<int> claimInstance(const Switches& switches, std::optional<InstanceLock>& lock,
                                 std::unique_ptr<ReopenChannel>& reopen) {
    // Nothing is made in a support folder that is not our own private one; the bridge then stays off.
    const std::string folder = HomeFolder::support();
    if (!switches.runsBridge() || folder.empty() || SupportFolder::prepare(folder) != 0)
        return std::nullopt;
    const std::string lockPath = folder + "/" + switches.lockName();
    int code = 0;
    if (switches.bridgeCheck) {
        lock = InstanceLock::take(lockPath, code);
        if (!lock && code == EWOULDBLOCK) {
            SystemLog::error(Controller::unavailableLog);
            return 1;
        }
        return std::nullopt;
    }
    // A second start: the running instance shows itself, unless an agent only wanted it running. An
    // instance that is still ending is waited for instead, so this start is not lost with it.
    auto start =
        InstanceStart::begin(lockPath, folder + "/reopen.sock", !switches.agentLaunch, InstanceStart::bound);
    if (start.outcome == InstanceStart::Outcome::handedOver)
        return 0;
    if (start.outcome == InstanceStart::Outcome::busy) {
        SystemLog::error(stillEndingLog);
        return 1;
    }
    lock = std::move(start.lock);
    if (lock)
        reopen = ReopenChannel::listen(folder + "/reopen.sock", code);
    return std::nullopt;
}

/// The arguments Qt starts with: ours and those of the chosen platform; nothing when none can be used.
std::optional<std::vector<std::string>> qtArguments(const std::vector<std::string>& given, bool offscreen) {
    // A screen file puts Qt on its offscreen platform with the file's screens.
    std::string error;
    const auto screenFile = ScreenFile::platformArguments(error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::nullopt;
    }
    const auto platform = PlatformChoice::choose(
        PlatformChoice::current(given, screenFile, offscreen),
        [](const std::string& display) { return X11Connection::open(display) != nullptr; });
    if (platform.failure) {
        std::fprintf(stderr, "%s\n", platform.failure->c_str());
        SystemLog::error(*platform.failure);
        return std::nullopt;
    }
    std::vector<std::string> strings = given;
    strings.insert(strings.begin() + (strings.empty() ? 0 : 1), platform.arguments.begin(),
                   platform.arguments.end());
    return strings;
}

/// Runs the menu-bar application until it quits.
int serve(QApplication& app, const std::vector<std::string>& given, const Switches& switches,
          std::optional<InstanceLock> lock, std::unique_ptr<ReopenChannel>& reopen,
          TerminationSignals* termination) {
    const auto source = QtDisplaySource::fromEnvironment();
    // Without an X server there are no windows of other applications to route.
    const LinuxAccessTrust trust;
    const LinuxSystemVersion version;
    const auto x11 = X11Desktop::open();
    // A connector started without a display (codex passes few variables) starts us with the ones that worked.
    if (x11 && lock && !switches.bridgeCheck)
        DisplayEnvironment::current().record(HomeFolder::support());
    std::optional<DesktopServices> desktop;
    if (x11)
        desktop.emplace(DesktopServices{x11->windowServer(), x11->accessibility(), x11->runningApps(), trust,
                                        version, given, &x11->pointer()});
    Controller controller(given, *source, std::move(lock), trust, version, std::move(desktop));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller,
                     [&controller] { controller.applicationWillTerminate(); });

    std::unique_ptr<QSocketNotifier> quitting;
    if (termination) {
        quitting = std::make_unique<QSocketNotifier>(termination->descriptor(), QSocketNotifier::Read);
        QObject::connect(quitting.get(), &QSocketNotifier::activated, &app, [termination] {
            if (termination->take() != 0)
                QCoreApplication::quit();
        });
    }
    std::unique_ptr<QSocketNotifier> reopening;
    if (reopen) {
        reopening = std::make_unique<QSocketNotifier>(reopen->descriptor(), QSocketNotifier::Read);
        QObject::connect(reopening.get(), &QSocketNotifier::activated, &controller, [&reopen, &controller] {
            if (reopen->accept())
                controller.applicationShouldHandleReopen();
        });
    }

    controller.applicationDidFinishLaunching();
    const int status = app.exec();
    // The reopen socket goes while the controller still holds the instance lock, so it can never remove
    // a socket that a newer instance has bound.
    reopening.reset();
    reopen.reset();
    return status;
}

} // namespace

int runLumaro(int argc, char** argv) {
    const std::vector<std::string> given(argv, argv + argc);
    const Switches switches = Switches::parse(given);
    // The agent socket sizes itself by it: slow peers must not run the app out of descriptors.
    DescriptorLimit::raise();
    // Before any thread exists, so that every thread shares the handlers.
    const auto termination = TerminationSignals::install();

    const char* design = std::getenv("LUMARO_DESIGN");
    auto arguments = qtArguments(given, design || switches.verifyAccess);
    if (!arguments)
        return 1;
    std::vector<std::string>& strings = *arguments;
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    int count = static_cast<int>(strings.size());
    ToolkitLog::quietDefaults();
    WebEngineSetup::beforeApplication();
    QApplication app(count, pointers.data());
    // An accessory application: no main window, so closing the last window never ends it.
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName("Lumaro");
    // Every window of ours carries it, so window lists and taskbars show Lumaro's own icon.
    app.setWindowIcon(AppIcon::icon());
    // Before any window exists: a node once made for a window is kept.
    AccessibleParts::install();

    if (design) {
        if (const auto failed = DesignSamples::renderSamples(design)) {
            std::printf("%s\n", failed->c_str());
            return 1;
        }
        return 0;
    }
    if (switches.verifyAccess)
        return verifyAccess(given);

    // One instance per socket: the lock comes before any socket, so only its holder may clear a stale one.
    std::optional<InstanceLock> lock;
    std::unique_ptr<ReopenChannel> reopen;
    if (const auto ended = claimInstance(switches, lock, reopen))
        return *ended;
    // Started by the connector, an instance that cannot serve the socket would only run on unseen.
    if (switches.agentLaunch && switches.runsBridge() && !lock) {
        SystemLog::error(Controller::unavailableLog);
        return 1;
    }

    return serve(app, given, switches, std::move(lock), reopen, termination.get());
}

} // namespace lumaro
