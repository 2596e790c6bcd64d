// One QApplication on the offscreen platform for a test executable, made on first use and kept.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace lumaro::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "lumaro-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: Qt's own statics (input devices of QTest) go first at exit and must not be touched.
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        made->setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *app;
}

} // namespace lumaro::test
