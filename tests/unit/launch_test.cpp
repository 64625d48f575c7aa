#include <gtest/gtest.h>

#include <algorithm>

#include "fake/app_fixture.h"
#include "panel/placement.h"

namespace ostrel {
namespace {

using std::chrono::milliseconds;

class LaunchTest : public fake::AppTest {};

// Only what must come first is pinned: the panel is placed before it is shown, the page goes into a web
// view that exists, and the periodic work starts once the page is on its way. Anything may come between.
TEST_F(LaunchTest, BuildsWindowsThenLoadsThePageThenStartsPeriodicWork) {
    fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
    launch();
    const auto at = [&](const std::string& event) {
        const auto found = std::find(platform.log.begin(), platform.log.end(), event);
        EXPECT_NE(found, platform.log.end()) << event << " is not in the launch";
        return found - platform.log.begin();
    };
    EXPECT_LT(at("makeWebView"), at("loadFile ostrel.html"));
    EXPECT_LT(at("makePanel"), at("setFrame"));
    EXPECT_LT(at("setFrame"), at("showWithoutFocus"));
    for (const char* timer : {"every 1000", "every 600000", "every 60000"})
        EXPECT_LT(at("loadFile ostrel.html"), at(timer)) << timer;
    ASSERT_TRUE(platform.panel);
    EXPECT_EQ(platform.panel->content, platform.web);
    EXPECT_EQ(*platform.panelCreatedWith, (Rect{0, 0, kPanelW, kPanelH}));
}

TEST_F(LaunchTest, NoTimerFiresDuringLaunch) {
    launch();
    EXPECT_TRUE(platform.web->evaluated.empty());
    EXPECT_EQ(platform.mainLoop.pendingPosted(), 0u);
}

TEST_F(LaunchTest, FirstShownBottomRightOfThePrimaryScreensWorkArea) {
    platform.screenList.list = {Screen{{0, 0, 1920, 1080}, {0, 24, 1920, 1016}}};
    launch();
    EXPECT_EQ(platform.panel->frame(), (Rect{1920 - kPanelW, 1040 - kPanelH, kPanelW, kPanelH}));
    EXPECT_TRUE(platform.panel->shown);
}

TEST_F(LaunchTest, RunsWithoutAPageAndShowsItOnReloadOnceItExists) {
    launch();
    EXPECT_TRUE(platform.web->loaded.empty());
    // Without a page to report hits the panel still lets every click through.
    EXPECT_EQ(platform.panel->shapes, (std::vector<ClickShape>{{ClickMode::Hits, {}}}));

    fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
    app.page().reload();
    ASSERT_EQ(platform.web->loaded.size(), 1u);
    EXPECT_EQ(platform.web->loaded[0], platform.resourcePath() / "ostrel.html");
}

TEST_F(LaunchTest, ScreenChangeReplacesThePanel) {
    launch();
    platform.screenList.list = {Screen{{0, 0, 1280, 800}, {0, 0, 1280, 760}}};
    platform.screenList.change();
    EXPECT_EQ(platform.panel->frame(), (Rect{1280 - kPanelW, 760 - kPanelH, kPanelW, kPanelH}));
}

// The platform outlives the application object; nothing may call into it afterwards.
TEST_F(LaunchTest, TimersAndScreenObserverStopWithTheApplicationObject) {
    fake::FakePlatform outlives;
    {
        App shortLived(outlives);
        shortLived.start();
    }
    ASSERT_EQ(outlives.mainLoop.timers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(outlives.mainLoop.fire(i)) << "timer " << i;
    EXPECT_FALSE(outlives.screenList.observer);
}

}  // namespace
}  // namespace ostrel
