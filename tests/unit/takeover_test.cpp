#include <gtest/gtest.h>

#include <algorithm>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using std::chrono::milliseconds;

const Screen kLeft{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}};
const Screen kRight{{1920, 0, 1600, 900}, {1920, 0, 1600, 900}};
const Screen kAbove{{0, 1080, 1280, 1024}, {0, 1080, 1280, 1024}};
const RunningApp kEditor{"Editor", "org.gnome.TextEditor", 300, 9};

class TakeoverTest : public fake::AppTest {
protected:
    void SetUp() override {
        platform.screenList.list = {kLeft, kRight, kAbove};
        launch();
        home = platform.panel->frame();
        platform.screenList.mouse = {2000, 100};  // over the right-hand monitor
    }

    void seen(const RunningApp& front) {
        platform.sensed.front = front;
        app.pushActivity();
    }

    // Fires every pending hide request, as the loop would 0.6 s later.
    void afterHideDelay() { platform.mainLoop.fireEvery(milliseconds(600)); }

    ClickMode clickMode() {
        app.updateClickThrough();
        return platform.panel->shapes.back().mode;
    }

    bool logged(const std::string& entry) const {
        return std::count(platform.log.begin(), platform.log.end(), entry) > 0;
    }

    Rect home;
};

TEST_F(TakeoverTest, FillsTheMonitorUnderThePointerAndCoversTheOthers) {
    app.setTakeover(true, false);
    EXPECT_EQ(platform.panel->frame(), kRight.frame);
    EXPECT_EQ(platform.panel->level, PanelLevel::Shield);
    EXPECT_EQ(platform.panel->shapes.back().mode, ClickMode::Everywhere);
    EXPECT_EQ(platform.overlayWindows.covers, (std::vector<Screen>{kLeft, kAbove}));
    EXPECT_EQ(platform.overlayWindows.coverColour, (Rgba{0.04, 0.11, 0.08, 0.94}));
    EXPECT_TRUE(logged("pauseAll"));
    EXPECT_EQ(platform.panel->makeKeys, 1);
    EXPECT_EQ(clickMode(), ClickMode::Everywhere);
}

TEST_F(TakeoverTest, EndingGivesEverythingBack) {
    app.setTakeover(true, false);
    platform.log.clear();
    app.setTakeover(false, false);
    EXPECT_TRUE(platform.overlayWindows.covers.empty());
    EXPECT_EQ(platform.panel->frame(), home);
    EXPECT_EQ(platform.panel->level, PanelLevel::Floating);
    EXPECT_EQ(platform.log.back(), "showInactive");
    EXPECT_TRUE(logged("deactivate"));
    EXPECT_EQ(clickMode(), ClickMode::Hits);
}

TEST_F(TakeoverTest, ASecondStartChangesNothing) {
    app.setTakeover(true, false);
    platform.log.clear();
    app.setTakeover(true, true);
    EXPECT_TRUE(platform.log.empty());
    EXPECT_EQ(platform.overlayWindows.covers.size(), 2u);
    app.setTakeover(false, false);
    EXPECT_EQ(platform.panel->frame(), home) << "the frame saved by the first start";
}

TEST_F(TakeoverTest, AnEndWithoutAStartDoesNothing) {
    platform.log.clear();
    app.setTakeover(false, true);
    EXPECT_TRUE(platform.log.empty());
}

TEST_F(TakeoverTest, AMessageWithoutOnEndsIt) {
    post({{"t", "takeover"}, {"on", true}});
    ASSERT_TRUE(app.takingOver());
    post({{"t", "takeover"}});
    EXPECT_FALSE(app.takingOver());
    EXPECT_EQ(platform.panel->frame(), home);
}

TEST_F(TakeoverTest, OneMonitorGetsNoCover) {
    platform.screenList.list = {kLeft};
    platform.screenList.mouse = {10, 10};
    app.setTakeover(true, false);
    EXPECT_TRUE(platform.overlayWindows.covers.empty());
    EXPECT_EQ(platform.panel->frame(), kLeft.frame);
}

TEST_F(TakeoverTest, WhackMessagesAreIgnoredDuringATakeover) {
    app.setTakeover(true, false);
    app.setWhack(true);
    EXPECT_FALSE(app.inWhackMode());
    EXPECT_EQ(platform.panel->frame(), kRight.frame);
}

TEST_F(TakeoverTest, StartingFromWhackModeRestoresThePanelTwice) {
    app.setWhack(true);
    ASSERT_EQ(platform.panel->frame(), kLeft.frame) << "whack fills the panel's own monitor";
    app.setTakeover(true, false);
    EXPECT_FALSE(app.inWhackMode());
    EXPECT_EQ(platform.panel->frame(), kRight.frame);
    app.setTakeover(false, false);
    EXPECT_EQ(platform.panel->frame(), home);
}

TEST_F(TakeoverTest, HidesTheAppTheUserWasIn600msLaterEvenIfTheTakeoverEnded) {
    seen(kEditor);
    app.setTakeover(true, true);
    EXPECT_TRUE(platform.sensed.hidden.empty());
    app.setTakeover(false, false);
    afterHideDelay();
    EXPECT_EQ(platform.sensed.hidden, (std::vector<RunningApp>{kEditor}));
}

struct HideCase {
    const char* name;
    std::optional<RunningApp> foreign;
    bool hide;
};

void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class NoHideTest : public TakeoverTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(NoHideTest, HidesNothing) {
    const HideCase& c = GetParam();
    if (c.foreign) seen(*c.foreign);
    app.setTakeover(true, c.hide);
    afterHideDelay();
    EXPECT_TRUE(platform.sensed.hidden.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NoHideTest,
    ::testing::Values(HideCase{"NotAsked", kEditor, false},
                      HideCase{"NoAppSeenYet", std::nullopt, true},
                      HideCase{"GnomeFiles", RunningApp{"Files", "org.gnome.Nautilus", 5, 6}, true},
                      HideCase{"Dolphin", RunningApp{"Dolphin", "org.kde.dolphin", 5, 6}, true},
                      HideCase{"ThunarByClass", RunningApp{"Thunar", "Thunar", 5, 6}, true},
                      HideCase{"PcmanfmByClass", RunningApp{"pcmanfm", "Pcmanfm", 5, 6}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TakeoverTest, AnAppWithoutIdIsHidden) {
    const RunningApp xclock{"xclock", std::nullopt, 7, 8};
    seen(xclock);
    app.setTakeover(true, true);
    afterHideDelay();
    EXPECT_EQ(platform.sensed.hidden.size(), 1u);
}

TEST_F(TakeoverTest, WhackFillsThePanelsMonitorAndLetsClicksThrough) {
    app.setWhack(true);
    EXPECT_EQ(platform.panel->level, PanelLevel::Shield);
    EXPECT_EQ(clickMode(), ClickMode::Nowhere);
    app.setWhack(true);
    app.setWhack(false);
    EXPECT_EQ(platform.panel->frame(), home) << "a repeated start keeps the first saved frame";
    EXPECT_EQ(platform.panel->level, PanelLevel::Floating);
    EXPECT_EQ(clickMode(), ClickMode::Hits);
}

TEST_F(TakeoverTest, WhackOnTheSecondMonitorFillsThatOne) {
    platform.panel->setFrame({3000, 0, 440, 740});
    app.setWhack(true);
    EXPECT_EQ(platform.panel->frame(), kRight.frame);
}

TEST_F(TakeoverTest, APanelWithoutAFrameGoesBackToItsCorner) {
    for (bool whack : {false, true}) {
        platform.panel->setFrame({});
        if (whack) {
            app.setWhack(true);
            app.setWhack(false);
        } else {
            app.setTakeover(true, false);
            app.setTakeover(false, false);
        }
        EXPECT_EQ(platform.panel->frame(), home) << (whack ? "whack" : "takeover");
    }
}

TEST_F(TakeoverTest, WhackOffWithoutWhackDoesNothing) {
    platform.log.clear();
    app.setWhack(false);
    EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace ostrel
