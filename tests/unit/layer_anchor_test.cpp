/*
 * Checks how a frame in desktop coordinates becomes a monitor index, a pair of edges, margins from
 * those edges and a whole-pixel size. The function is pure, so each case is just a frame, a
 * monitor list and the expected anchor.
 */
#include "platform/linux/layer_shell/layer_anchor.h"

#include <gtest/gtest.h>

namespace ostrel::linux_desktop {
namespace {

TEST(LayerAnchor, AnchorsToTheNearestEdgesOfTheMonitorHoldingTheCentre) {
    const std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        Rect frame;
        LayerAnchor anchor;
    };
    for (const Case& c : {
             // The expected values are monitor, right, bottom, the two margins and the size. Here
             // the right margin is 1920 - 1500 - 400 = 20 and the bottom one 1080 - 700 - 360 =
             // 20.
             Case{"bottom right", {1500, 700, 400, 360}, {0, true, true, 20, 20, 400, 360}},
             Case{"top left", {24, 16, 400, 360}, {0, false, false, 24, 16, 400, 360}},
             Case{"top right of the second", {2800, 10, 380, 300}, {1, true, false, 20, 10, 380, 300}},
             Case{"bottom left of the second", {1940, 600, 380, 300}, {1, false, true, 20, 124, 380, 300}},
             // A takeover fills the monitor: anchored top left with no margins.
             Case{"whole second monitor", {1920, 0, 1280, 1024}, {1, false, false, 0, 0, 1280, 1024}},
             Case{"off every monitor", {-900, -900, 100, 100}, {0, false, false, -900, -900, 100, 100}},
             Case{"fractional frame rounds", {1499.6, 700.4, 400.2, 359.7}, {0, true, true, 20, 20, 400, 360}},
         }) {
        EXPECT_EQ(layerAnchorFor(c.frame, monitors), c.anchor) << c.what;
    }
}

TEST(LayerAnchor, EmptyFrameStillHasAPixel) {
    // With no monitors at all the index still falls back to 0.
    const LayerAnchor a = layerAnchorFor({10, 10, 0, 0}, {});
    EXPECT_EQ(a.monitor, 0);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.height, 1);
}

}  // namespace
}  // namespace ostrel::linux_desktop
