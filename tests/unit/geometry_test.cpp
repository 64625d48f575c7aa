#include <gtest/gtest.h>

#include "platform/geometry.h"

namespace ostrel {
namespace {

// X11 root coordinates: the primary is not at the origin; one monitor sits to
// its left (bottoms aligned), one above it, one above and to the left.
const Rect kPrimaryTL{1920, 1080, 2560, 1440};

struct MonitorCase {
    const char* name;
    Rect topLeft;
    Rect app;
};

class ScreenSpaceTest : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(ScreenSpaceTest, ConvertsAndRoundTrips) {
    const ScreenSpace space(kPrimaryTL);
    EXPECT_EQ(space.fromTopLeft(GetParam().topLeft), GetParam().app);
    EXPECT_EQ(space.toTopLeft(GetParam().app), GetParam().topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, ScreenSpaceTest,
    ::testing::Values(MonitorCase{"Primary", kPrimaryTL, {0, 0, 2560, 1440}},
                      MonitorCase{"Left", {0, 1440, 1920, 1080}, {-1920, 0, 1920, 1080}},
                      MonitorCase{"Above", {1920, 0, 1920, 1080}, {0, 1440, 1920, 1080}},
                      MonitorCase{"LeftAbove", {0, 0, 1920, 1080}, {-1920, 1440, 1920, 1080}},
                      MonitorCase{"WorkAreaUnderTopBar", {1920, 1120, 2560, 1400}, {0, 0, 2560, 1400}},
                      MonitorCase{"WorkAreaOverBottomBar", {1920, 1080, 2560, 1400}, {0, 40, 2560, 1400}},
                      MonitorCase{"PanelOnLeftMonitor", {0, 1780, 440, 740}, {-1920, 0, 440, 740}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pointer pixel must land in the converted rectangle of the monitor that holds it.
TEST(ScreenSpace, PointerPixelsLandOnTheirMonitor) {
    const ScreenSpace space(kPrimaryTL);
    struct Case {
        Point topLeft;
        Rect monitorTL;
    };
    for (const Case& c : {
             Case{{1920, 1080}, kPrimaryTL},              // primary's top-left pixel
             Case{{4479, 2519}, kPrimaryTL},              // primary's bottom-right pixel
             Case{{0, 0}, {0, 0, 1920, 1080}},            // left-above monitor's first pixel
             Case{{0, 1440}, {0, 1440, 1920, 1080}},      // left monitor's first pixel
             Case{{1919, 2519}, {0, 1440, 1920, 1080}},   // left monitor's last pixel
         }) {
        const Point p = space.fromTopLeft(c.topLeft);
        EXPECT_TRUE(mouseInRect(p, space.fromTopLeft(c.monitorTL))) << c.topLeft.x << "," << c.topLeft.y;
    }
    // Just below the primary's last row is off it.
    EXPECT_FALSE(mouseInRect(space.fromTopLeft(Point{2000, 2520}), space.fromTopLeft(kPrimaryTL)));
}

TEST(Geometry, HitAreasExcludeTheFarEdges) {
    const Rect hit{0, 0, 100, 40};
    EXPECT_TRUE(hit.contains({50, 30}));
    EXPECT_TRUE(hit.contains({0, 0}));
    EXPECT_FALSE(hit.contains({50, 40}));
    EXPECT_FALSE(hit.contains({100, 10}));
    EXPECT_TRUE((Rect{100, 40, -100, -40}).contains({50, 30}));
}

TEST(Geometry, PointerTestTakesTheTopEdgeNotTheBottom) {
    const Rect r{0, 0, 100, 40};
    EXPECT_TRUE(mouseInRect({0, 40}, r));
    EXPECT_FALSE(mouseInRect({0, 0}, r));
    EXPECT_TRUE(mouseInRect({0, 0.5}, r));
    EXPECT_FALSE(mouseInRect({100, 20}, r));
}

}  // namespace
}  // namespace ostrel
