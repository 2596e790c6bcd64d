// Web engine settings made before the application object exists, and before the first web view.
#include "Qt/WebEngineSetup.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <cstdlib>
#include <unistd.h>

// Qt's own setter of the shared context, exported by Qt GUI; Qt WebEngine looks for that context.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace lumaro {

void WebEngineSetup::beforeApplication() {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

void WebEngineSetup::beforeFirstView() {
    if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance())
        return;
    // Owned by the application, so it goes with it, after every view.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace lumaro
