#include <gtest/gtest.h>

#include "panel/placement.h"

namespace ostrel {
namespace {

// X11 root coordinates: the primary is not at the origin; one monitor sits to
// its left (bottoms aligned), one above it, one above and to the left.
const Screen kPrimary{{1920, 1080, 2560, 1440}, {1920, 1120, 2560, 1400}};  // a top bar of 40
const Screen kLeft{{0, 1440, 1920, 1080}, {0, 1440, 1920, 1040}};           // a bottom bar of 40
const Screen kAbove{{1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
const Screen kLeftAbove{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
const std::vector<Screen> kAll{kLeftAbove, kAbove, kLeft, kPrimary};

TEST(Placement, CornerFrameSitsOnTheWorkAreasBottomEdge) {
    struct Case {
        Screen screen;
        const char* corner;
        double scale;
        Rect frame;
    };
    const Screen small{{0, 0, 1024, 600}, {0, 24, 1024, 576}};
    for (const Case& c : {
             Case{kPrimary, "br", 1, {4480 - kPanelW, 2520 - kPanelH, kPanelW, kPanelH}},
             Case{kPrimary, "bl", 1, {1920, 2520 - kPanelH, kPanelW, kPanelH}},
             Case{kLeft, "br", 1, {1920 - kPanelW, 2480 - kPanelH, kPanelW, kPanelH}},
             Case{kLeft, "anything", 1, {1920 - kPanelW, 2480 - kPanelH, kPanelW, kPanelH}},
             // A work area lower than the panel: the panel shrinks to it.
             Case{small, "bl", 1, {0, 24, kPanelW, 576}},
             // Large text zooms the page: the panel grows with it, up to the work area's edges.
             Case{kPrimary, "br", 1.5, {4480 - 660, 2520 - 1110, 660, 1110}},
             Case{kPrimary, "bl", 2, {1920, 1120, 880, 1400}},
             Case{small, "br", 2.5, {0, 24, 1024, 576}},
         }) {
        EXPECT_EQ(cornerFrame(c.screen, c.corner, c.scale), c.frame) << c.corner << " " << c.scale;
    }
}

// A pointer pixel lands on the monitor that holds it, and an edge pixel on
// only one of two neighbours.
TEST(Placement, ThePointersMonitorIsTheOneHoldingItsPixel) {
    struct Case {
        Point pointer;
        Screen screen;
    };
    for (const Case& c : {
             Case{{1920, 1080}, kPrimary},  // primary's top-left pixel
             Case{{4479, 2519}, kPrimary},  // primary's bottom-right pixel
             Case{{0, 0}, kLeftAbove}, Case{{0, 1440}, kLeft}, Case{{1919, 2519}, kLeft},
             Case{{1920, 1079}, kAbove},  // the row above the primary
         }) {
        EXPECT_EQ(screenUnderPointer(kAll, c.pointer, kPrimary), c.screen) << c.pointer.x << "," << c.pointer.y;
    }
    // Off every monitor: the primary, else the first.
    EXPECT_EQ(screenUnderPointer(kAll, {2000, 2520}, kPrimary), kPrimary);
    EXPECT_EQ(screenUnderPointer(kAll, {-5, -5}, std::nullopt), kLeftAbove);
    EXPECT_EQ(screenUnderPointer({}, {0, 0}, std::nullopt), std::nullopt);
}

TEST(Placement, AFrameBelongsToTheMonitorHoldingMostOfIt) {
    EXPECT_EQ(screenHolding(kAll, {1500, 1500, 440, 740}), kLeft);
    EXPECT_EQ(screenHolding(kAll, {1800, 1500, 440, 740}), kPrimary);
    EXPECT_EQ(screenHolding(kAll, {5000, 0, 440, 740}), std::nullopt);
}

TEST(Geometry, HitAreasExcludeTheFarEdges) {
    const Rect hit{0, 0, 100, 40};
    EXPECT_TRUE(hit.contains({50, 30}));
    EXPECT_TRUE(hit.contains({0, 0}));
    EXPECT_FALSE(hit.contains({50, 40}));
    EXPECT_FALSE(hit.contains({100, 10}));
    EXPECT_TRUE((Rect{100, 40, -100, -40}).contains({50, 30}));
}

}  // namespace
}  // namespace ostrel
