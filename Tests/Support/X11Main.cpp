// The main of Qt test programs on a real X server: the display comes from x11-desktop, which runs them.
#include "Qt/WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no DISPLAY: run under Tests/x11-desktop\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    lumaro::WebEngineSetup::beforeApplication();
    int count = 1;
    QApplication app(count, argv);
    return RUN_ALL_TESTS();
}
