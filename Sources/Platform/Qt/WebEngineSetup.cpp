// Web engine settings made before the application object exists, and before the first web view.
#include "Qt/WebEngineSetup.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Qt's own setter of the shared context, exported by Qt GUI; Qt WebEngine looks for that context.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace lumaro {

namespace {

/// The handler ours passes messages on to; read on every thread that logs.
std::atomic<QtMessageHandler> shown = nullptr;

/// The toolkit's notes on how the web engine starts, which say nothing to our users: the shared context is
/// made late on purpose, the sandbox is off only for root, and without GL Chromium draws in software.
bool startNote(const QString& message) {
    return message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts")) ||
           message == QLatin1String("Sandboxing disabled by user.") ||
           message.startsWith(QLatin1String("WebEngineContext used before QtWebEngineCore::initialize()")) ||
           message.startsWith(QLatin1String("No suitable graphics backend found"));
}

void unlessStartNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (startNote(message))
        return;
    // A message logged while ours was being installed.
    if (const QtMessageHandler next = shown.load())
        next(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

/// The web engine's setup report and its pages' console stay out of the terminal. Rules the user gives in
/// QT_LOGGING_RULES come after these and win; with them set, the start notes are shown too.
void quietEngine() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\njs=false"));
    if (!std::getenv("QT_LOGGING_RULES") && !shown)
        shown = qInstallMessageHandler(unlessStartNote);
}

} // namespace

void WebEngineSetup::beforeApplication() {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Chromium's own log (its ERROR lines) stays out of the terminal unless the user gives flags of their
    // own. Set here, before any thread could read the environment.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3", 0);
}

void WebEngineSetup::beforeFirstView() {
    if (!QCoreApplication::instance())
        return;
    // Also where the engine made its own context at start (linked in rather than loaded).
    quietEngine();
    if (QOpenGLContext::globalShareContext())
        return;
    // Owned by the application, so it goes with it, after every view.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace lumaro
