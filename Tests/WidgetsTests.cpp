// The pieces every window shares: token colours, fonts in layout points, a new window's first place, and
// the shared floor including nothing of the windows above it.
#include "Overview/DesktopModel.h"
#include "Overview/Overview.h"
#include "Support/Darkest.h"
#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/Fonts.h"
#include "Widgets/LineSymbol.h"
#include "Widgets/NewWindow.h"
#include "Widgets/PopupPlace.h"
#include "Widgets/TruncatedText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace lumaro;

using lumaro::test::darkest;

namespace {

// Compares the shared colours, fonts, labels, symbols and window places with worked numbers or
// with what they paint. The paint tests mostly take one path: drawn renders a widget black on
// white into an image, and inked, inkBands and rightmostInk turn that image into rows and columns
// that can be compared. Pictures are judged by relations, such as equal height, the same tab stop
// or lighter by a margin, not against stored images. The last test runs no widget code and reads
// the folder's include lines instead.
TEST(Colours, TokensBecomeTheirEightBitColoursAndStyleSheetValues) {
    struct Row {
        const char* name;
        SrgbColor token;
        QColor colour;
        const char* css;
    };
    // The half-transparent row shows the rounding: 0.5 × 255 = 127.5 becomes 128, and the style
    // sheet writes that eight-bit value back as 128 / 255 = 0.502, not as 0.500.
    const Row rows[] = {
        {"accent", TokensColors::accent, QColor(0x0e, 0x6b, 0x66), "rgba(14,107,102,1.000)"},
        {"inkMuted", TokensColors::inkMuted, QColor(0x4a, 0x57, 0x54), "rgba(74,87,84,1.000)"},
        {"ground", TokensColors::ground, QColor(0xf4, 0xf6, 0xf5), "rgba(244,246,245,1.000)"},
        {"half-transparent", {1, 0, 0, 0.5}, QColor(255, 0, 0, 128), "rgba(255,0,0,0.502)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor colour = Colours::token(row.token);
        // QColor keeps 16 bits a channel and == compares them all, so a colour made straight from
        // the token's fractions, without rounding to eight bits first, could differ here although
        // it looks the same.
        EXPECT_EQ(colour, row.colour) << "equal at full precision, as a palette compares them";
        EXPECT_EQ(Colours::css(colour), row.css);
        EXPECT_EQ(Colours::textSheet(colour), QString("color: %1;").arg(row.css));
    }
    EXPECT_EQ(Colours::css(Colours::faded(QColor(0, 0, 0, 128), 0.5)), "rgba(0,0,0,0.251)")
        << "fading multiplies the colour's own opacity";
}

TEST(Fonts, DesignedSizesKeepTheirRatioToTheSystemFont) {
    QFont base;
    base.setPointSizeF(13);
    const QFont title = Fonts::points(base, 30, QFont::Bold);
    EXPECT_DOUBLE_EQ(title.pointSizeF(), 30) << "at the designed body size, the designed size";
    EXPECT_EQ(title.weight(), QFont::Bold);
    EXPECT_EQ(Fonts::points(title, 12).weight(), QFont::Normal) << "the weight given, not the base's";

    // Title, headline, body and caption stay in that order at every system size.
    for (const double points : {9.0, 11.0, 16.0, 20.0}) {
        base.setPointSizeF(points);
        const QFontMetricsF big(Fonts::points(base, 22, QFont::Bold));
        const QFontMetricsF headline(Fonts::weighted(base, QFont::DemiBold, 1.08));
        const QFontMetricsF body(base);
        const QFontMetricsF caption(Fonts::scaled(base, 0.85));
        const QString sample = "Where should your AI work?";
        EXPECT_GT(big.height(), headline.height()) << points;
        EXPECT_GT(big.horizontalAdvance(sample), headline.horizontalAdvance(sample)) << points;
        // At least as high, not higher: at 9 points the headline is just 9.72 points, and heights
        // rounded to whole pixels can come out equal.
        EXPECT_GE(headline.height(), body.height()) << points;
        EXPECT_GT(body.height(), caption.height()) << points;
    }

    base.setPointSizeF(10);
    EXPECT_DOUBLE_EQ(Fonts::weighted(base, QFont::DemiBold, 0.85).pointSizeF(), 8.5);
    EXPECT_EQ(Fonts::weighted(base, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(Fonts::scaled(base, 1.4).pointSizeF(), 14);
}

/// `widget` drawn black on white at `size`.
QImage drawn(QWidget& widget, QSize size) {
    widget.resize(size);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so the white fill stays as the ground
    // and a background is not taken for ink.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool inked(const QImage& image, int x, int y) {
    // The limit of 160 out of 255 takes in the darker part of smoothed edges and leaves out their
    // faint fringe.
    return QColor(image.pixel(x, y)).lightness() < 160;
}

/// The runs of rows that hold ink, top to bottom, as (first, last) pairs.
std::vector<std::pair<int, int>> inkBands(const QImage& image) {
    // A row with ink extends the last band if that band ended on the row above, else it opens a
    // new one: ink on rows 3, 4 and 7 gives (3, 4) and (7, 7). A blank image gives an empty list.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = inked(image, x, y);
        if (any && (bands.empty() || bands.back().second != y - 1))
            bands.push_back({y, y});
        else if (any)
            bands.back().second = y;
    }
    return bands;
}

int rightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (inked(image, x, y))
                return x;
    return -1;
}

TEST(TruncatedText, FallbackGlyphsAreWholeAndEveryLineKeepsItsOwnHeight) {
    const QString line = QString::fromUtf8("Tag 日本語の文字 gjpqy");
    QFont font;
    font.setPixelSize(17);
    // The line drawn freely, without any box: the height its ink needs.
    QImage free(600, 120, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(0, 60), line);
    }
    const auto alone = inkBands(free);
    // The line must form one unbroken band by itself, or the count of three below would not mean
    // three lines.
    ASSERT_EQ(alone.size(), 1u);
    TruncatedText text(line + "\n" + line + "\n" + line, 4);
    text.setFont(font);
    const auto bands = inkBands(drawn(text, {600, 200}));
    ASSERT_EQ(bands.size(), 3u) << "three lines that neither touch nor overlap";
    for (const auto& [top, bottom] : bands)
        EXPECT_EQ(bottom - top, alone[0].second - alone[0].first) << "cut at the line's box";
    const QList<QRect> boxes = text.lineBoxes();
    ASSERT_EQ(boxes.size(), 3);
    // QRect's bottom is the last row inside the box, so the next free row is bottom + 1. The 4
    // given to the constructor comes on top of that.
    EXPECT_EQ(boxes[1].top(), boxes[0].bottom() + 1 + 4) << "spacing between the boxes";
}

TEST(TruncatedText, ATabMovesOnToTheNextStop) {
    QFont font;
    font.setPixelSize(17);
    const auto extent = [&](const QString& value) {
        TruncatedText text(value, 4);
        text.setFont(font);
        return rightmostInk(drawn(text, {400, 60}));
    };
    const int blank = QFontMetrics(font).horizontalAdvance(' ');
    // The blank in "ab c" is one wide already, so the tab has to be at least three blanks wide.
    EXPECT_GE(extent("ab\tc"), extent("ab c") + 2 * blank) << "more than one blank wide";
    EXPECT_EQ(extent("ab\tc"), extent("abc\tc")) << "both reach the same stop";
}

TEST(LineSymbol, ADisabledSymbolIsFadedWhateverColourItWasGiven) {
    LineSymbol symbol(LineSymbol::Shape::reload, 18);
    const int enabled = darkest(drawn(symbol, {18, 18}));
    symbol.setEnabled(false);
    // drawn sets WindowText to black for the disabled state too, so the lighter picture has to
    // come from the symbol's own painting and not from the palette's disabled colour.
    EXPECT_GT(darkest(drawn(symbol, {18, 18})), enabled + 100);
}

TEST(Overview, TheRefreshButtonLooksDisabledWhileAScanRuns) {
    DesktopModel model;
    Overview view(model, false);
    view.resize(1100, 760);
    auto* refresh = view.findChild<QWidget*>("refresh");
    ASSERT_TRUE(refresh);
    const auto look = [&] {
        QImage image(refresh->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        refresh->render(&image);
        return darkest(image);
    };
    const int idle = look();
    model.setLoading(true);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_GT(look(), idle + 60) << "lighter while loading";
    model.setLoading(false);
    EXPECT_EQ(look(), idle);
}

TEST(PopupPlace, CentredAboveItsButtonAndKeptInsideTheScreen) {
    const QRect screen(1920, 0, 1280, 1024);
    const QSize size(370, 400);
    struct Row {
        const char* name;
        QRect button;
        QPoint corner;
    };
    // With room all round, x is the button's centre less half the popup, 2550 - 185 = 2365, and y
    // is 800 - 4 - 400 = 396. At the left edge 1960 - 185 = 1775 is off the screen and becomes
    // 1920. Without room above, the popup starts under the button at 100 + 40 + 4 = 144.
    const Row rows[] = {
        {"room all round", {2500, 800, 100, 40}, {2365, 396}},
        {"at the right edge", {3150, 800, 50, 40}, {3200 - 370, 396}},
        {"at the left edge", {1930, 800, 60, 40}, {1920, 396}},
        {"no room above: below it", {2500, 100, 100, 40}, {2365, 144}},
        {"taller than the screen: its top on it", {2500, 100, 100, 40}, {2365, 0}},
    };
    for (const Row& row : rows) {
        // The row's name picks the size, so renaming the "taller" row would change what it checks.
        const QSize shown = std::string(row.name).starts_with("taller") ? QSize(370, 2000) : size;
        EXPECT_EQ(PopupPlace::above(row.button, shown, screen, 4), row.corner) << row.name;
        EXPECT_TRUE(screen.contains(QRect(PopupPlace::above(row.button, shown, screen, 4), shown)) ||
                    shown.height() > screen.height())
            << row.name;
    }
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
        // The window larger than the screen must stick out equally on both sides, by about 160
        // across and 85 down, and not be pushed back to the area's corner.
        EXPECT_EQ(QRect(window.pos(), window.size()).center(), area.center());
    }
}

/// The quoted includes of one source file.
std::vector<std::string> includes(const std::filesystem::path& file) {
    std::ifstream in(file);
    // The backslash before the last quote keeps the raw string open, since a bracket followed
    // directly by a quote would end it. In the pattern it still matches a plain quote.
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
    // Names are compared by prefix with the slash included, so "Core/" catches files in that
    // folder but not a file whose name starts with Core. A new folder above the widgets is checked
    // once it is added here.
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
