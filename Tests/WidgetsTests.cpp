// The pieces every window shares: token colours, fonts in layout points, a new window's first place, and
// the shared floor including nothing of the windows above it.
#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"
#include "Widgets/NewWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace lumaro;

namespace {

TEST(Colours, TokensBecomeTheirEightBitColoursAndStyleSheetValues) {
    struct Row {
        const char* name;
        SrgbColor token;
        QColor colour;
        const char* css;
    };
    const Row rows[] = {
        {"accent", TokensColors::accent, QColor(0x0e, 0x6b, 0x66), "rgba(14,107,102,1.000)"},
        {"inkMuted", TokensColors::inkMuted, QColor(0x4a, 0x57, 0x54), "rgba(74,87,84,1.000)"},
        {"ground", TokensColors::ground, QColor(0xf4, 0xf6, 0xf5), "rgba(244,246,245,1.000)"},
        {"half-transparent", {1, 0, 0, 0.5}, QColor(255, 0, 0, 128), "rgba(255,0,0,0.502)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor colour = Colours::token(row.token);
        EXPECT_EQ(colour, row.colour) << "equal at full precision, as a palette compares them";
        EXPECT_EQ(Colours::css(colour), row.css);
        EXPECT_EQ(Colours::textSheet(colour), QString("color: %1;").arg(row.css));
    }
    EXPECT_EQ(Colours::css(Colours::faded(QColor(0, 0, 0, 128), 0.5)), "rgba(0,0,0,0.251)")
        << "fading multiplies the colour's own opacity";
}

TEST(Fonts, LayoutPointsAreDeviceIndependentPixelsWhateverTheBaseFont) {
    QFont base;
    base.setPointSizeF(31.5);
    const QFont title = Fonts::points(base, 30, QFont::Bold);
    EXPECT_EQ(title.pixelSize(), 30);
    EXPECT_EQ(title.weight(), QFont::Bold);
    EXPECT_EQ(Fonts::points(title, 12).weight(), QFont::Normal) << "the weight given, not the base's";

    base.setPointSizeF(10);
    EXPECT_DOUBLE_EQ(Fonts::weighted(base, QFont::DemiBold, 0.85).pointSizeF(), 8.5);
    EXPECT_EQ(Fonts::weighted(base, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(Fonts::scaled(base, 1.4).pointSizeF(), 14);
}

TEST(NewWindow, ItsCentreIsTheCentreOfThePrimaryScreensFreeArea) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct Row {
        const char* name;
        QSize size;
    };
    const Row rows[] = {
        {"even sides", {590, 590}},
        {"odd sides", {611, 421}},
        {"larger than the screen", {area.width() + 320, area.height() + 170}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(row.size);
        NewWindow::centre(window);
        EXPECT_EQ(QRect(window.pos(), window.size()).center(), area.center());
    }
}

/// The quoted includes of one source file.
std::vector<std::string> includes(const std::filesystem::path& file) {
    std::ifstream in(file);
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> found;
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, include))
            found.push_back(match[1]);
    return found;
}

TEST(Widgets, TheSharedFloorIncludesNoWindowAboveIt) {
    const std::filesystem::path lumaro = std::filesystem::path(LUMARO_TESTS_DIR) / "../Sources/Lumaro";
    const char* above[] = {"Bridge/",   "Browser/", "Core/",    "Inventory/", "Menu/", "Native/",
                           "Overview/", "Preview/", "Samples/", "SelfTest/",  "Setup/"};
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lumaro / "Widgets")) {
        ++files;
        for (const std::string& name : includes(entry.path()))
            for (const char* folder : above)
                EXPECT_FALSE(name.starts_with(folder)) << entry.path().filename() << " includes " << name;
    }
    EXPECT_GT(files, 0) << "the folder was found";
}

} // namespace
