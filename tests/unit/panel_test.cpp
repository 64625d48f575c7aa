/*
 * Checks where the panel sits on the screens, which screen the companion chooses and which parts
 * of the panel take clicks, with the app running on a fake platform. The tests set up screens,
 * pointer or text scale on the fake, act through page messages or change notices, and read back
 * the panel's frame or the shapes it recorded. The fake's screen list is plain data, so a test
 * that edits it after launch sends a change notice or a corner message before it reads the frame.
 */
#include <gtest/gtest.h>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using std::chrono::milliseconds;

// The first rectangle is the whole screen and the second its work area, the part a dock leaves
// free. The overload below is for a screen with nothing taken away.
Screen screen(Rect frame, Rect visible) { return {frame, visible}; }
Screen screen(Rect frame) { return {frame, frame}; }

// One arrangement of screens, the corner word the page sends and the frame that must result. The
// main screen is an index into screens, or nothing when there is no main one.
struct PlaceCase {
    const char* name;
    std::vector<Screen> screens;
    std::optional<size_t> main;
    const char* corner;
    Rect expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlacePanelTest : public fake::AppTest, public ::testing::WithParamInterface<PlaceCase> {};

// The screens are replaced after launch, so the corner message is what places the panel on them.
// The word is kept as sent even when it names no corner: "left" puts the panel on the right and
// still reads back as "left".
TEST_P(PlacePanelTest, RestsOnTheBottomOfTheWorkAreaInItsCorner) {
    const PlaceCase& c = GetParam();
    launch();
    platform.screenList.list = c.screens;
    platform.screenList.mainIndex = c.main;
    post({{"t", "corner"}, {"c", c.corner}});
    EXPECT_EQ(platform.panel->frame(), c.expected);
    EXPECT_EQ(app.companion().corner(), c.corner);
}

const Rect kLaptop{0, 0, 1440, 900};

// Coordinates grow downwards, and the panel is 440 wide and at most 740 high. In BottomDockRight
// the work area ends at 22 + 808 = 830, so y is 830 - 740 = 90 and x is 1440 - 440 = 1000. In
// NoMainScreenTakesFirst the first screen ends at 100 + 1024 = 1124, which gives y = 384. Of the
// words tried, only the exact "bl" chooses the left.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlacePanelTest,
    ::testing::Values(
        PlaceCase{"ShortWorkAreaLimitsHeight", {screen({0, 0, 1920, 700})}, 0, "br", {1480, 0, 440, 700}},
        PlaceCase{"TallWorkAreaCapsHeight", {screen({0, 0, 1920, 900})}, 0, "br", {1480, 160, 440, 740}},
        PlaceCase{"BottomDockLeft", {screen(kLaptop, {0, 22, 1440, 808})}, 0, "bl", {0, 90, 440, 740}},
        PlaceCase{"BottomDockRight", {screen(kLaptop, {0, 22, 1440, 808})}, 0, "br", {1000, 90, 440, 740}},
        PlaceCase{"LeftDockLeft", {screen(kLaptop, {64, 24, 1376, 876})}, 0, "bl", {64, 160, 440, 740}},
        PlaceCase{"EmptyCornerIsRight", {screen(kLaptop)}, 0, "", {1000, 160, 440, 740}},
        PlaceCase{"UpperCaseBLIsRight", {screen(kLaptop)}, 0, "BL", {1000, 160, 440, 740}},
        PlaceCase{"OtherWordIsRight", {screen(kLaptop)}, 0, "left", {1000, 160, 440, 740}},
        PlaceCase{"NoMainScreenTakesFirst",
                  {screen({-1280, 100, 1280, 1024}), screen(kLaptop)},
                  std::nullopt,
                  "bl",
                  {-1280, 384, 440, 740}},
        PlaceCase{"MainScreenLeftOfOrigin",
                  {screen(kLaptop), screen({-1280, -200, 1280, 1024}, {-1280, -200, 1280, 984})},
                  1,
                  "br",
                  {-440, 44, 440, 740}}),
    [](const auto& info) { return std::string(info.param.name); });

// The page is laid out for the panel's size in its own pixels, so the panel
// grows with the text scale, and again when the desktop changes it.
TEST_F(PlacePanelTest, GrowsWithTheTextScale) {
    launch();
    // The fixture's work area is 1920 wide and ends at 310 + 740 = 1050.
    EXPECT_EQ(platform.panel->frame(), (Rect{1480, 310, 440, 740}));
    platform.panel->scale = 2;
    platform.screenList.change();
    // Twice the width is 880, so x is 1920 - 880 = 1040. Twice the height would be 1480, more than
    // the 1050 available, so the height is cut to 1050 and y becomes 0.
    EXPECT_EQ(platform.panel->frame(), (Rect{1040, 0, 880, 1050}));
}

// With no screen there is nothing to measure against, so neither the change notice nor a new
// corner may move the panel.
TEST_F(PlacePanelTest, NoScreenLeavesThePanelWhereItIs) {
    launch();
    const Rect before = platform.panel->frame();
    platform.screenList.list.clear();
    platform.screenList.change();
    post({{"t", "corner"}, {"c", "bl"}});
    EXPECT_EQ(platform.panel->frame(), before);
}

// One arrangement of screens and a pointer position. Nothing is expected only when there is no
// screen to choose.
struct TargetCase {
    const char* name;
    std::vector<Screen> screens;
    std::optional<size_t> main;
    Point mouse;
    std::optional<size_t> expected;  // index into screens
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetScreenTest : public fake::AppTest, public ::testing::WithParamInterface<TargetCase> {};

// There is no launch here: the choice needs only the platform's screens and pointer, not a panel.
TEST_P(TargetScreenTest, IsTheScreenUnderThePointer) {
    const TargetCase& c = GetParam();
    platform.screenList.list = c.screens;
    platform.screenList.mainIndex = c.main;
    platform.screenList.mouse = c.mouse;
    const auto chosen = app.companion().targetScreen();
    if (!c.expected) {
        EXPECT_FALSE(chosen);
    } else {
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.screens[*c.expected]);
    }
}

const Screen kPrimary = screen({0, 0, 1920, 1080});
const Screen kRight = screen({1920, 0, 1280, 720});  // shorter: a gap below it
const Screen kBelow = screen({0, 1080, 1920, 1080});
const Screen kLeftAbove = screen({-1280, -1024, 1280, 1024});

// A screen owns its left and top edges but not its right and bottom ones: x = 1920 is just past
// kPrimary and already in kRight. The point {2500, 900} lies below kRight, which ends at 720, and
// beside kPrimary, so the main screen is taken, or the first when there is no main one. Apart from
// that last fallback the expected screen is the second in its list, so blindly taking the first
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Screens, TargetScreenTest,
    ::testing::Values(TargetCase{"OnSecond", {kPrimary, kRight}, 0, {2500, 300}, 1},
                      TargetCase{"RightEdgeBelongsToTheNext", {kPrimary, kRight}, 0, {1920, 300}, 1},
                      TargetCase{"TopEdgeIsInside", {kRight, kPrimary}, std::nullopt, {100, 0}, 1},
                      TargetCase{"BottomEdgeBelongsToTheScreenBelow", {kPrimary, kBelow}, 0, {0, 1080}, 1},
                      TargetCase{"LeftOfAndAbovePrimary", {kPrimary, kLeftAbove}, 0, {-100, -500}, 1},
                      TargetCase{"BetweenScreensFallsBackToMain", {kRight, kPrimary}, 1, {2500, 900}, 1},
                      TargetCase{"NowhereAndNoMainTakesFirst", {kRight, kPrimary}, std::nullopt, {5000, 5000}, 0},
                      TargetCase{"NoScreens", {}, std::nullopt, {0, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class ClickThroughTest : public fake::AppTest {
protected:
    // The fake panel records each shape it is given, so the count shows whether the window was
    // touched and the last entry what is in force.
    const std::vector<ClickShape>& applied() const { return platform.panel->shapes; }
    // Hands the message straight to the app, without going through JSON.
    void hits(std::vector<Rect> rects) { app.handle(msg::Hits{std::move(rects)}); }
};

const std::vector<Rect> kFrogHits{{300, 600, 120, 110}, {0, 0, 100, 40}};
const ClickShape kNoClicks{ClickMode::Nowhere, {}};

// Launch already applies one shape without areas, so the count starts at 1. New hits make it 2,
// the same hits again leave it there, and an empty list makes it 3 because it differs from the one
// before.
TEST_F(ClickThroughTest, TouchesTheWindowOnlyWhenTheHitsChange) {
    launch();
    ASSERT_EQ(applied(), (std::vector<ClickShape>{{ClickMode::Hits, {}}}));

    hits({{0, 0, 100, 40}});
    ASSERT_EQ(applied().size(), 2u);
    EXPECT_EQ(applied()[1], (ClickShape{ClickMode::Hits, {{0, 0, 100, 40}}}));

    // The shape follows the hits, not the pointer, and no timer re-applies it.
    platform.screenList.mouse = {1500, 20};
    hits({{0, 0, 100, 40}});
    platform.mainLoop.fireEvery(milliseconds(33));
    EXPECT_EQ(applied().size(), 2u);

    hits({});
    ASSERT_EQ(applied().size(), 3u);
    EXPECT_EQ(applied()[2], (ClickShape{ClickMode::Hits, {}}));
}

// Hits reported while hidden are remembered but not applied. Showing the panel again uses the
// latest ones, {0, 0, 10, 10}, and not kFrogHits from before it was hidden.
TEST_F(ClickThroughTest, HiddenTakesNoClicksAndShowingGivesBackTheLatestHits) {
    launch();
    hits(kFrogHits);
    app.companion().toggleHidden();
    EXPECT_EQ(applied().back(), kNoClicks);
    hits({{0, 0, 10, 10}});  // the page's own report of a hidden tavik may come late
    EXPECT_EQ(applied().back(), kNoClicks);
    app.companion().toggleHidden();
    EXPECT_EQ(applied().back(), (ClickShape{ClickMode::Hits, {{0, 0, 10, 10}}}));
}

// Hits reported while spread must not open holes in a takeover nor make a
// whack take clicks. A takeover's return applies the ones last reported; a
// whack's are where the leap is drawn, so its return keeps the resting ones.
TEST_F(ClickThroughTest, SpreadsHoldTheirShapeUntilTheyEnd) {
    const std::vector<Rect> before{{0, 0, 10, 10}};
    // The messages on and off start and end a spread. The shape in during is the one expected once
    // hits were reported in the middle, and after holds the areas in force when the spread has
    // ended.
    struct Case {
        const char* name;
        PageMessage on, off;
        ClickShape during;
        std::vector<Rect> after;
    };
    launch();
    for (const Case& c :
         {Case{"takeover", msg::Takeover{true, false}, msg::Takeover{false, false},
               ClickShape{ClickMode::Everywhere, {}}, kFrogHits},
          Case{"whack", msg::Whack{true}, msg::Whack{false}, ClickShape{ClickMode::Nowhere, kFrogHits}, before}}) {
        SCOPED_TRACE(c.name);
        // Both rounds share one app, and the takeover round ends with kFrogHits in force, so each
        // round first sets the resting hits again.
        hits(before);
        app.handle(c.on);
        EXPECT_EQ(applied().back(), (ClickShape{c.during.mode, {}})) << "the resting areas do not follow a spread";
        hits(kFrogHits);
        // A takeover keeps its empty list, while a whack's shape carries the reported areas even
        // though its mode takes no clicks.
        EXPECT_EQ(applied().back(), c.during);
        app.handle(c.off);
        EXPECT_EQ(applied().back(), (ClickShape{ClickMode::Hits, c.after}));
    }
}

// Unlike repeated hits, a move applies the shape again even though the areas are the same, once
// for the new corner and once for the new screen.
TEST_F(ClickThroughTest, EveryMoveGivesTheShapeAgain) {
    launch();
    hits(kFrogHits);
    const size_t before = applied().size();
    post({{"t", "corner"}, {"c", "bl"}});
    ASSERT_EQ(applied().size(), before + 1);
    EXPECT_EQ(applied().back(), (ClickShape{ClickMode::Hits, kFrogHits}));
    platform.screenList.list = {Screen{{0, 0, 1280, 800}, {0, 0, 1280, 760}}};
    platform.screenList.change();
    EXPECT_EQ(applied().size(), before + 2);
}

// The page holds its nudges while the user is in the panel, so it hears of
// each change, and a page loaded again hears where the user is at its start.
TEST_F(ClickThroughTest, TheUserInThePanelReachesThePageAndEachNewPageHearsItAgain) {
    launch();
    const std::string prefix = "window.TAVIK&&TAVIK.inPanel(";
    const auto calls = [&] {
        std::vector<Json> out;
        // Keeps only the inPanel calls and parses their argument. The length leaves out the prefix
        // and one more character, the closing parenthesis.
        for (const std::string& call : platform.web->evaluated)
            if (call.rfind(prefix, 0) == 0)
                out.push_back(Json::parse(call.substr(prefix.size(), call.size() - prefix.size() - 1)));
        return out;
    };
    const auto at = [](bool pointer, bool keyboard) { return Json{{"pointer", pointer}, {"keyboard", keyboard}}; };
    post({{"t", "ready"}});
    EXPECT_TRUE(calls().empty()) << "a page starts with the user out of the panel";
    platform.panel->presenceChanged({true, false});
    platform.panel->presenceChanged({true, true});
    platform.panel->presenceChanged({false, true});
    post({{"t", "ready"}});
    // The three changes give the first three calls. The fourth repeats the last state and answers
    // the second "ready".
    EXPECT_EQ(calls(), (std::vector<Json>{at(true, false), at(true, true), at(false, true), at(false, true)}));
}

// Without a launch there is no panel to shape, so hits must be accepted without any call reaching
// the platform's log.
TEST_F(ClickThroughTest, NothingBeforeThePanelExists) {
    hits(kFrogHits);
    EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace ostrel
