// One planned trim of every heap, for all the pages that go meanwhile.
#include "Widgets/HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

namespace lumaro {

void HeapTrim::soon() {
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(delay);
        QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    }
    if (!timer->isActive())
        timer->start();
}

} // namespace lumaro
