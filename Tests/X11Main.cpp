// The main of test programs on a real X server: a throwaway Xvfb desktop with openbox, then a QApplication
// on it. Without the desktop's programs the tests run offscreen and skip themselves.
#include "WebEngineSetup.h"
#include "XvfbDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    std::unique_ptr<lumaro::test::XvfbDesktop> desktop;
    if (lumaro::test::XvfbDesktop::available()) {
        try {
            desktop = std::make_unique<lumaro::test::XvfbDesktop>();
        } catch (const std::exception& e) {
            fprintf(stderr, "no X desktop: %s\n", e.what());
        }
    }
    setenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen", 1);
    lumaro::WebEngineSetup::beforeApplication();
    int count = 1;
    QApplication app(count, argv);
    const int result = RUN_ALL_TESTS();
    return result;
}
