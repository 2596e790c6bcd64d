// The main of test programs that need a QApplication: Qt's offscreen platform on the standard screen file.
#include "Qt/WebEngineSetup.h"
#include "Support/ScreenFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const lumaro::test::ScreenFixture screens;
    setenv(lumaro::ScreenFile::variable, screens.path().c_str(), 1);
    // No GPU under the offscreen platform; a fake camera, so that pages really ask for one.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --use-fake-device-for-media-stream", 0);
    lumaro::WebEngineSetup::beforeApplication();

    std::string error;
    std::vector<std::string> strings{argv[0]};
    for (const std::string& argument : lumaro::ScreenFile::platformArguments(error))
        strings.push_back(argument);
    if (!error.empty()) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<char*> arguments;
    for (std::string& s : strings)
        arguments.push_back(s.data());
    arguments.push_back(nullptr);
    int count = static_cast<int>(strings.size());
    QApplication app(count, arguments.data());
    return RUN_ALL_TESTS();
}
