// Queued calls and precise single-shot timers on the Qt application object.
#include "Qt/QtMainLoop.h"

#include "Posix/SystemUptime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumaro {

void QtMainLoop::post(std::function<void()> job) {
    // Queued even on the main thread, so the job runs from the event loop and not inside post.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

void QtMainLoop::after(double seconds, std::function<void()> job) {
    // Rounded up so the wait is not cut short: 0.0101 s gives 11 ms, not 10. Negative delays
    // become 0.
    const int milliseconds = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, QCoreApplication::instance(), std::move(job));
}

double QtMainLoop::now() const {
    return systemUptime();
}

} // namespace lumaro
