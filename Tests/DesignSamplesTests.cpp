// The design samples offscreen: every file with its pixel size and content, German by default, English with
// SAMPLE_EN, dark only where the samples allow it with SAMPLE_DARK, and a folder that cannot be made.
#include "Samples/DesignSamples.h"
#include "Samples/SampleRenderer.h"
#include "Samples/TextFit.h"
#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/LineSymbol.h"

#include "Support/TestSupport.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

using namespace lumaro;
using lumaro::test::ScopedEnv;
using lumaro::test::TempDir;

namespace {

// The name lists group the files by the treatment they share in the tests: one pixel size per
// list, except for the menus, and one answer to SAMPLE_DARK. The two agent previews stand in no
// list because they differ in size and appearance; the tests name them directly.
const std::vector<std::string> overviews = {"overview-default-macos.png", "overview-dark-macos.png",
                                            "overview-large-macos.png", "overview-missing-macos.png",
                                            "overview-empty-macos.png"};
const std::vector<std::string> access = {"setup-default-macos.png",   "setup-selected-macos.png",
                                         "setup-empty-macos.png",     "setup-complete-macos.png",
                                         "setup-requested-macos.png", "setup-legacy-macos.png",
                                         "setup-files-macos.png"};
const std::vector<std::string> setups = {"beta-default-macos.png", "beta-connected-macos.png"};
const std::vector<std::string> menus = {"empty-macos.png",   "default-macos.png", "missing-macos.png",
                                        "waiting-macos.png", "running-macos.png", "result-macos.png"};

// Read in binary so that PNG files can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// The mean lightness of an image, 0 to 255.
double lightness(const QImage& image) {
    // Every seventh pixel in both directions is enough for a mean. A null image has no pixels, so
    // the result is 0.0 / 0, which is NaN, and an EXPECT_LT on it fails.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++count)
            sum += QColor(image.pixel(x, y)).lightness();
    return sum / count;
}

/// Renders every sample with the two switches as given.
std::filesystem::path renderAll(const TempDir& dir, const std::string& name, bool english, bool dark) {
    // std::nullopt stands for a switch that is off. Both guards are locals, so they cover the
    // rendering below and end with this function.
    const ScopedEnv en("SAMPLE_EN", english ? std::optional<std::string>("1") : std::nullopt);
    const ScopedEnv night("SAMPLE_DARK", dark ? std::optional<std::string>("") : std::nullopt);
    // Neither `name` nor `nested` exists yet, so the renderer has to create the parent folders as
    // well.
    const auto folder = dir / name / "nested";
    // The result holds a message on failure and nothing on success, so `*failed` is read only when
    // the expectation fails. An ASSERT is not possible here, because it needs a function that
    // returns void.
    const auto failed = DesignSamples::renderSamples(folder.string());
    EXPECT_FALSE(failed) << *failed;
    return folder;
}

// Renders three full sets once and lets the tests share them read-only. The dark set is also
// English, so comparing it with the English set shows the effect of SAMPLE_DARK alone, just as
// German against English shows SAMPLE_EN alone.
class DesignSamplesTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. The folder has to come first, since each set
    // is rendered into it.
    static void SetUpTestSuite() {
        dir = new TempDir;
        german = renderAll(*dir, "german", false, false);
        english = renderAll(*dir, "english", true, false);
        dark = renderAll(*dir, "dark", true, true);
    }
    // The folder is held by pointer so that its life ends with the suite and not at program exit.
    static void TearDownTestSuite() { delete dir; }

    static TempDir* dir;
    static std::filesystem::path german, english, dark;
};

TempDir* DesignSamplesTest::dir = nullptr;
std::filesystem::path DesignSamplesTest::german, DesignSamplesTest::english, DesignSamplesTest::dark;

TEST_F(DesignSamplesTest, EveryFileAtTwiceItsSizeInPointsAndNotBlank) {
    // Sizes are in pixels, two per point: an overview of 1100 by 760 points gives 2200 by 1520.
    // The menus get no entry because their height follows their content.
    std::map<std::string, QSize> sizes;
    for (const auto& name : overviews)
        sizes[name] = {2200, 1520};
    for (const auto& name : access)
        sizes[name] = {1220, 1184};
    for (const auto& name : setups)
        sizes[name] = {1180, 1180};
    sizes["agent-macos.png"] = {1360, 720};
    sizes["agent-narrow-macos.png"] = {780, 640};
    // Comparing whole sets catches a surplus file as well as a missing one, and the sorting makes
    // the unspecified order of the directory iterator irrelevant.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(german))
        written.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const auto& [name, size] : sizes)
        expected.insert(name);
    expected.insert(menus.begin(), menus.end());
    EXPECT_EQ(written, expected);

    for (const auto& name : expected) {
        const QImage image(QString::fromStdString((german / name).string()));
        ASSERT_FALSE(image.isNull()) << name;
        // Asked with count() first, because sizes[name] would insert an empty size for a menu.
        if (sizes.count(name)) {
            EXPECT_EQ(image.size(), sizes[name]) << name;
        } else {
            // The menu at its natural size: its fixed width of 332 points.
            EXPECT_EQ(image.width(), 664) << name;
            EXPECT_GT(image.height(), 400) << name;
        }
        // A coarse grid of every fifth pixel is collected until a finished row brings the count
        // above 16, so a colourful image stops early while a plain one is scanned to its end.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() <= 16; y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 16u) << name << " looks blank";
    }
}

// The two sets differ in SAMPLE_EN alone, so any difference in the bytes comes from the language.
// Each group of samples is represented by at least one file.
TEST_F(DesignSamplesTest, EnglishWithSampleEnGermanWithout) {
    for (const auto& name :
         {"overview-default-macos.png", "setup-default-macos.png", "beta-default-macos.png",
          "agent-macos.png", "result-macos.png", "empty-macos.png"})
        EXPECT_NE(bytes(german / name), bytes(english / name)) << name;
}

TEST_F(DesignSamplesTest, SampleDarkDarkensTheAccessSetupAndMenuSamplesOnly) {
    // Starts as a copy of the menus; the access and setup names are appended to it.
    std::vector<std::string> darkened = menus;
    darkened.insert(darkened.end(), access.begin(), access.end());
    darkened.insert(darkened.end(), setups.begin(), setups.end());
    // The margin of 60 on the scale to 255 rules out small shifts: a light sample with a mean of
    // 230 needs a dark one below 170.
    for (const auto& name : darkened)
        EXPECT_LT(lightness(QImage(QString::fromStdString((dark / name).string()))) + 60,
                  lightness(QImage(QString::fromStdString((english / name).string()))))
            << name;
    // The overview set keeps its own appearances (only its dark variant is dark), the previews theirs.
    for (const auto& name : overviews)
        EXPECT_EQ(bytes(dark / name), bytes(english / name)) << name;
    // Byte equality also relies on two renderings of the same view giving identical files.
    EXPECT_EQ(bytes(dark / "agent-macos.png"), bytes(english / "agent-macos.png"));
    // Both images come from the set rendered without SAMPLE_DARK, so the dark variant has to be
    // dark by itself. The same holds for the narrow agent preview below.
    EXPECT_LT(lightness(QImage(QString::fromStdString((english / "overview-dark-macos.png").string()))) + 60,
              lightness(QImage(QString::fromStdString((english / "overview-default-macos.png").string()))));
    EXPECT_LT(lightness(QImage(QString::fromStdString((english / "agent-narrow-macos.png").string()))) + 60,
              lightness(QImage(QString::fromStdString((english / "agent-macos.png").string()))));
}

TEST_F(DesignSamplesTest, TheLightOverviewShowsThePageColourBetweenAndUnderItsColumns) {
    const QColor page(0xF4, 0xF6, 0xF5);
    for (const char* name : {"overview-default-macos.png", "overview-missing-macos.png"}) {
        const QImage image(QString::fromStdString((german / name).string()));
        // Along a line through the columns' middle, every pixel off the cards is the page's.
        int gaps = 0, toolkit = 0;
        // Row 1000 is 500 points down. The grey #EFEFEF is counted separately because it lies just
        // 5 to 7 levels per channel from the page colour, a difference easily missed by eye; one
        // such pixel fails the test.
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, 1000);
            gaps += c == page;
            toolkit += c == QColor(0xEF, 0xEF, 0xEF);
        }
        EXPECT_GT(gaps, 60) << name << ": the margins and the gaps between the columns";
        EXPECT_EQ(toolkit, 0) << name;
        // The strip under the columns, above the status line.
        int strip = 0;
        // A column of 50 pixels at x = 40, of which more than 10 must match exactly, so other
        // content may take part of it.
        for (int y = 1240; y < 1290; ++y)
            strip += image.pixelColor(40, y) == page;
        EXPECT_GT(strip, 10) << name;
    }
}

TEST_F(DesignSamplesTest, AgentPreviewsHaveRoundedCorners) {
    struct Row {
        const char* name;
        std::filesystem::path folder;
        QColor page;
    };
    const QColor accent = Colours::token(TokensColors::accent);
    // Built inside the test because the folder paths are filled in by SetUpTestSuite. The narrow
    // preview expects the dark page in the German set too, which is rendered without SAMPLE_DARK.
    const Row rows[] = {
        {"agent-macos.png", german, SampleRenderer::light().color(QPalette::Window)},
        {"agent-macos.png", english, SampleRenderer::light().color(QPalette::Window)},
        {"agent-narrow-macos.png", german, SampleRenderer::dark().color(QPalette::Window)},
        {"agent-narrow-macos.png", dark, SampleRenderer::dark().color(QPalette::Window)},
    };
    for (const Row& row : rows) {
        const QImage image(QString::fromStdString((row.folder / row.name).string()));
        ASSERT_FALSE(image.isNull()) << row.name;
        const int right = image.width() - 1, bottom = image.height() - 1;
        // At scale 2 the radius of 16 points is 32 pixels: the corners show the page, the header inside
        // them its accent.
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            EXPECT_EQ(image.pixelColor(corner), row.page)
                << row.name << " at " << corner.x() << "," << corner.y();
        // The point (32, 32) is the centre of the corner's circle. The corner pixel is about 45
        // pixels away from it, beyond the radius of 32, and so lies outside the rounded shape.
        EXPECT_EQ(image.pixelColor(32, 32), accent) << row.name;
        EXPECT_EQ(image.pixelColor(right - 32, 32), accent) << row.name;
    }
}

TEST(DesignSamples, AFolderThatIsAFileFailsBeforeWritingAnything) {
    TempDir dir;
    const auto file = dir / "taken";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // renderer meets the file.
    std::ofstream(file) << "not a folder";
    const auto failed = DesignSamples::renderSamples(file.string());
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find(file.string()), std::string::npos) << *failed;
    // One entry, the file itself, means that nothing was written beside it; the next line checks
    // that its content survived.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(bytes(file), "not a folder");
}

/// Every cut text of every sample, rendered with the system font at `points`.
std::vector<std::string> cutTexts(std::optional<double> points, bool english, bool dark) {
    TempDir dir;
    std::vector<std::string> cut;
    // The callback is registered before the rendering and collects while renderAll runs. The
    // images themselves are not looked at.
    SampleRenderer::inspectWith(
        [&](const QWidget& view, const std::string& name) {
            for (const std::string& line : TextFit::cut(view))
                cut.push_back(name + ": " + line);
        },
        points);
    renderAll(dir, "inspected", english, dark);
    // The callback refers to the local `cut`, so it has to be removed before this function
    // returns.
    SampleRenderer::inspectWith(nullptr);
    return cut;
}

TEST(DesignSamples, NoTextIsCutAtTheSampleSizesOrAtEighteenPoints) {
    struct Row {
        const char* name;
        std::optional<double> points;
        bool english, dark;
    };
    // German and English differ in text length, so both are tried at the larger size as well.
    // std::nullopt keeps the samples' own font sizes.
    const Row rows[] = {{"German light", std::nullopt, false, false},
                        {"English dark", std::nullopt, true, true},
                        {"German dark", std::nullopt, false, true},
                        {"German at 18 points", 18, false, false},
                        {"English at 18 points, dark", 18, true, true}};
    for (const Row& row : rows) {
        // The lines are joined so that one failure lists each cut text with its sample.
        std::string all;
        for (const std::string& line : cutTexts(row.points, row.english, row.dark))
            all += line + "\n";
        EXPECT_EQ(all, "") << row.name;
    }
}

/// The heights of the symbols that stand beside text, by sample and name, rendered with the system font at
/// `points`: the overview's search, refresh and access symbols, the menu's selection circles and the
/// symbols of the app-access buttons.
std::map<std::string, int> symbolHeights(double points) {
    const std::set<std::string> beside = {"magnifyingglass", "refresh", "info.circle", "circle",
                                          "checkmark.circle.fill"};
    const std::set<std::string> buttons = {"checkAgain", "settings", "appFiles", "copy", "reveal"};
    TempDir dir;
    std::map<std::string, int> heights;
    SampleRenderer::inspectWith(
        [&](const QWidget& view, const std::string& name) {
            for (const LineSymbol* symbol : view.findChildren<const LineSymbol*>()) {
                // A symbol that is a button's label goes by the button's name.
                const QString own = symbol->objectName();
                // A symbol found by findChildren is a descendant of the view, so it has a parent
                // to ask for a name.
                const std::string key =
                    (own.isEmpty() ? symbol->parentWidget()->objectName() : own).toStdString();
                // isVisibleTo asks whether the symbol would show if the view did, which also works
                // for a view that is not on screen.
                if (beside.count(key) && symbol->isVisibleTo(&view))
                    heights[name + ": " + key] = symbol->height();
            }
            // For these buttons the icon's height counts, not the button's own, which also
            // includes its padding and text. Buttons without an icon are left out.
            for (const QAbstractButton* button : view.findChildren<const QAbstractButton*>())
                if (buttons.count(button->objectName().toStdString()) && !button->icon().isNull() &&
                    button->isVisibleTo(&view))
                    heights[name + ": " + button->objectName().toStdString()] = button->iconSize().height();
        },
        points);
    renderAll(dir, "symbols", false, false);
    SampleRenderer::inspectWith(nullptr);
    return heights;
}

TEST(DesignSamples, SymbolsBesideTextGrowWithTheSystemFont) {
    const auto small = symbolHeights(11);
    const auto large = symbolHeights(18);
    // Without these names the loop below would pass on an empty map, for instance after a symbol
    // was renamed.
    for (const char* seen :
         {"overview-default-macos.png: magnifyingglass", "overview-default-macos.png: refresh",
          "overview-default-macos.png: info.circle", "default-macos.png: circle",
          "default-macos.png: checkmark.circle.fill", "setup-default-macos.png: checkAgain",
          "setup-default-macos.png: settings", "setup-files-macos.png: copy"})
        EXPECT_TRUE(small.count(seen)) << seen;
    // A symbol 14 points high at size 11 should reach 14 * 18 / 11, about 22.9, so 22, 23 and 24
    // are accepted. The ASSERT comes first because at() throws on a missing name.
    for (const auto& [name, height] : small) {
        ASSERT_TRUE(large.count(name)) << name;
        // As the text grows: 18 points to 11, give or take the rounding to whole points.
        EXPECT_NEAR(large.at(name), height * 18.0 / 11.0, 1.5) << name;
    }
}

} // namespace
