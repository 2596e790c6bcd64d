// The connected displays as monitors and menu rows, from screen files.
#include "Core/Display.h"
#include "Fakes/FakeDisplaySource.h"
#include "Support/ScreenFixture.h"

#include <gtest/gtest.h>

using namespace lumaro;
using lumaro::test::FakeDisplaySource;
using lumaro::test::ScreenFixture;

namespace {

// Turns screen descriptions into the displays a user can pick and checks what each one carries.
// The text goes through a ScreenFixture and ScreenEntry::infos into a FakeDisplaySource, from
// which Display::connected builds a monitor model, a full frame and a menu row for each screen.
// The model holds the visible frame that placement depends on, while the row shows the full size.
// Later tests look a display up again by identifier, which works only if exactly one display has
// it and a panel fits there.
std::vector<Display> fromFile(const std::string& text) {
    const FakeDisplaySource source(ScreenEntry::infos(ScreenFixture(text).file().screens));
    return Display::connected(source);
}

} // namespace

TEST(DisplayTests, StandardScreensGiveMonitorsFramesAndRows) {
    const auto displays = fromFile(ScreenFixture::standard);
    ASSERT_EQ(displays.size(), 2u);
    const Display& laptop = displays[0];
    // The model takes the visible height of 949, while the frame and the row's text keep the full
    // 982.
    EXPECT_EQ(laptop.model, (Monitor{"37D8832A-2D66-02CA-B9F7-8F30A301B230", {0, 0, 1512, 949}, false}));
    EXPECT_EQ(laptop.frame, (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(laptop.choice,
              (TargetChoice{"37D8832A-2D66-02CA-B9F7-8F30A301B230", "eDP-1", "1512 \u00d7 982", true, true}));
    const Display& monitor = displays[1];
    EXPECT_EQ(monitor.model.visible, (Rect{1512, -98, 1920, 1080}));
    // The file gives HDMI-1 no uuid, so this identifier is the one derived from its output name.
    EXPECT_EQ(monitor.choice, (TargetChoice{"69A0C012-A6D1-51E7-9E7E-86F5E1CF4F38", "HDMI-1",
                                            "1920 \u00d7 1080", false, true}));
}

TEST(DisplayTests, LabelsAndDetails) {
    struct Row {
        const char* name;
        const char* screen;
        const char* label;
        const char* detail;
        bool builtin;
    };
    // The renaming needs both conditions, a built-in screen and Retina in its name; the second and
    // third rows each meet just one. In the fractions row 1512.9 must become 1512, where rounding
    // would give 1513.
    const Row rows[] = {
        {"built-in Retina becomes MacBook",
         R"({"name":"Built-in Retina Display","x":0,"y":0,"width":1512,"height":982,"builtin":true})",
         "MacBook", "1512 \u00d7 982", true},
        {"Retina that is not built in keeps its name",
         R"({"name":"Studio Retina","x":0,"y":0,"width":1512,"height":982,"builtin":false})", "Studio Retina",
         "1512 \u00d7 982", false},
        {"built-in without Retina keeps its name",
         R"({"name":"Color LCD","x":0,"y":0,"width":1440,"height":900,"builtin":true})", "Color LCD",
         "1440 \u00d7 900", true},
        {"built-in by its output name", R"({"name":"eDP-1","x":0,"y":0,"width":1920,"height":1200})", "eDP-1",
         "1920 \u00d7 1200", true},
        {"fractions are cut off", R"({"name":"Scaled","x":0,"y":0,"width":1512.9,"height":982.5})", "Scaled",
         "1512 \u00d7 982", false},
        {"a name with markup stays as given", R"({"name":"<b>x</b>","x":0,"y":0,"width":800,"height":600})",
         "<b>x</b>", "800 \u00d7 600", false},
    };
    for (const Row& row : rows) {
        // Wraps the row's single screen object in a complete file, so each case runs through the
        // same decoding as a real one.
        const auto displays = fromFile(std::string(R"({"screens":[)") + row.screen + "]}");
        ASSERT_EQ(displays.size(), 1u) << row.name;
        EXPECT_EQ(displays[0].choice.label, row.label) << row.name;
        EXPECT_EQ(displays[0].choice.detail, row.detail) << row.name;
        EXPECT_EQ(displays[0].choice.builtin, row.builtin) << row.name;
    }
}

TEST(DisplayTests, AvailableOnlyWhenAPanelFits) {
    struct Row {
        const char* name;
        const char* screen;
        bool available;
    };
    // The size test looks at the visible frame, not the full one: the fourth row is 600 high, but
    // its visible 520 is below the 540 that still fits. The last two rows are large enough and
    // fail for other reasons. An explicit null uuid leaves no identifier, whereas the first row
    // simply omits the key and gets a derived one.
    const Row rows[] = {
        {"large display", R"({"name":"A","x":0,"y":0,"width":1920,"height":1080})", true},
        {"400 × 500", R"({"name":"A","x":0,"y":0,"width":400,"height":500})", false},
        {"smallest that fits", R"({"name":"A","x":0,"y":0,"width":450,"height":540})", true},
        {"visible frame too low",
         R"({"name":"A","x":0,"y":0,"width":800,"height":600,"visible":{"x":0,"y":80,"width":800,"height":520}})",
         false},
        {"mirrored", R"({"name":"A","x":0,"y":0,"width":1920,"height":1080,"mirrored":true})", false},
        {"no uuid", R"({"name":"A","x":0,"y":0,"width":1920,"height":1080,"uuid":null})", false},
    };
    for (const Row& row : rows) {
        const auto displays = fromFile(std::string(R"({"screens":[)") + row.screen + "]}");
        ASSERT_EQ(displays.size(), 1u) << row.name;
        EXPECT_EQ(displays[0].choice.available, row.available) << row.name;
        // The row and the model must carry the same identifier, even for a display that can't be
        // chosen, because a choice is later looked up among the models.
        EXPECT_EQ(displays[0].choice.id, displays[0].model.id) << row.name;
    }
}

// Two displays with one uuid both stay in the list under their own labels. Looking that uuid up
// gives nothing rather than the first match, since there is no telling which display was meant. C
// has no uuid in the file, gets a derived one and still resolves.
TEST(DisplayTests, DisplaysSharingAUuidKeepItSoNeitherResolves) {
    const auto displays = fromFile(R"({"screens":[
        {"name":"A","x":0,"y":0,"width":1920,"height":1080,"uuid":"11111111-2222-3333-4444-555555555555"},
        {"name":"B","x":1920,"y":0,"width":1920,"height":1080,"uuid":"11111111-2222-3333-4444-555555555555"},
        {"name":"C","x":3840,"y":0,"width":1920,"height":1080}]})");
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0].choice.id, displays[1].choice.id);
    EXPECT_EQ(displays[0].choice.label, "A");
    EXPECT_EQ(displays[1].choice.label, "B");
    std::vector<Monitor> monitors;
    for (const Display& display : displays)
        monitors.push_back(display.model);
    EXPECT_EQ(Monitor::resolve(displays[0].model.id, monitors), std::nullopt);
    EXPECT_EQ(Monitor::resolve(displays[2].model.id, monitors), displays[2].model);
}

TEST(DisplayTests, MirroredScreensAreBothMirrored) {
    const auto displays = fromFile(R"({"screens":[
        {"name":"eDP-1","x":0,"y":0,"width":1920,"height":1080},
        {"name":"HDMI-1","x":0,"y":0,"width":1920,"height":1080}]})");
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_TRUE(displays[0].model.mirrored);
    EXPECT_TRUE(displays[1].model.mirrored);
    // The size would be enough for a panel; mirroring alone rules it out.
    EXPECT_FALSE(displays[0].choice.available);
}

TEST(DisplayTests, NoScreensNoDisplays) {
    EXPECT_TRUE(Display::connected(FakeDisplaySource()).empty());
}

TEST(DisplayTests, ResolveTakesTheOneDisplayWithItsFrameAndLabel) {
    // Builds a display by hand, with a visible height 33 less than the frame. The row is always
    // marked available, so a refusal in the table below can't come from that flag.
    const auto display = [](const char* id, double width, double height, const char* label) {
        return Display{Monitor{id, {0, 0, width, height - 33}, false},
                       {0, 0, width, height},
                       TargetChoice{id, label, "", false, true}};
    };
    const Display left = display("A", 1512, 982, "left");
    const Display right = display("B", 1920, 1080, "right");
    // Shares identifier B with a different size. Its visible 800 by 567 is large enough for a
    // panel, so only the duplicate can make the lookup fail.
    const Display twin = display("B", 800, 600, "twin");
    // Tall enough at 767 visible points, but only 400 wide, where 450 is known to fit.
    const Display small = display("C", 400, 800, "small");
    struct Row {
        const char* name;
        std::optional<std::string> id;
        std::vector<Display> displays;
        std::optional<std::string> label;
    };
    const Row rows[] = {
        {"no identifier", std::nullopt, {left, right}, std::nullopt},
        {"the second display with its own row", "B", {left, right}, "right"},
        {"an identifier nobody has", "Z", {left, right}, std::nullopt},
        {"two displays of one identifier", "B", {left, right, twin}, std::nullopt},
        {"too small for a panel", "C", {left, small}, std::nullopt},
        {"no displays", "A", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto found = Display::resolve(row.id, row.displays);
        // Stops the test on a mismatch, so the label below is read only when the row has one.
        ASSERT_EQ(found.has_value(), row.label.has_value()) << row.name;
        if (found) {
            EXPECT_EQ(found->choice.label, *row.label) << row.name;
            // Both lookups must agree on the monitor, or the display shown and the one used for
            // placement could differ.
            EXPECT_EQ(found->model, Monitor::resolve(row.id, Display::models(row.displays))) << row.name;
        }
    }
}
