#include <gtest/gtest.h>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using Registration = fake::FakeHotKeys::Registration;

constexpr uint32_t kB = 11, kSpace = 49, kControlOption = 6144;
const std::string kBlockCall = "window.TAVIK&&TAVIK.hotkey(\"block\")";

class HotKeysTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }

    fake::FakeHotKeys& keys() { return platform.keys; }
    const std::vector<std::string>& evaluated() { return platform.web->evaluated; }
    void strike(const Json& on) { post(on.is_null() ? Json{{"t", "strike"}} : Json{{"t", "strike"}, {"on", on}}); }
    // A press as the window system reports it, then the main loop's next turns.
    bool press(uint32_t key, uint32_t modifiers) {
        const bool held = keys().press(key, modifiers);
        platform.mainLoop.runPosted();
        return held;
    }
};

TEST_F(HotKeysTest, ControlAltBIsHeldFromLaunch) {
    EXPECT_EQ(keys().live(), (std::vector<Registration>{{kB, kControlOption, 1}}));
    EXPECT_TRUE(keys().handler);
}

TEST_F(HotKeysTest, ControlAltBTellsThePageAndFocusesThePanelEveryTime) {
    ASSERT_TRUE(keys().press(kB, kControlOption));
    // Nothing runs inside the window system's callback.
    EXPECT_TRUE(evaluated().empty());
    EXPECT_EQ(platform.panel->makeKeys, 0);
    platform.mainLoop.runPosted();
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_EQ(platform.panel->makeKeys, 1);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(press(kB, kControlOption));
    EXPECT_EQ(evaluated().size(), 4u);
    EXPECT_EQ(platform.panel->makeKeys, 4);
    EXPECT_TRUE(keys().unregistered.empty());
}

TEST_F(HotKeysTest, ControlAltBDuringATakeoverLeavesTheFocusAlone) {
    post({{"t", "takeover"}, {"on", true}});
    ASSERT_TRUE(app.takingOver());
    const int keyedByTakeover = platform.panel->makeKeys;
    platform.web->evaluated.clear();
    press(kB, kControlOption);
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_EQ(platform.panel->makeKeys, keyedByTakeover);
}

TEST_F(HotKeysTest, StrikeArmsSpaceOnceAndOnePressDisarmsIt) {
    strike(true);
    strike(true);
    EXPECT_EQ(keys().registered.size(), 2u);
    EXPECT_EQ(keys().registered.back(), (Registration{kSpace, 0, 2}));
    EXPECT_TRUE(app.spaceArmed());

    EXPECT_TRUE(press(kSpace, 0));
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_FALSE(app.spaceArmed());
    EXPECT_EQ(keys().unregistered, std::vector<uint32_t>{2});
    EXPECT_EQ(platform.panel->makeKeys, 0);
    // The next Space is the user's again.
    EXPECT_FALSE(press(kSpace, 0));
    EXPECT_EQ(evaluated().size(), 1u);
}

TEST_F(HotKeysTest, SpaceRepeatsQueuedBeforeTheReleaseStrikeOnce) {
    strike(true);
    keys().press(kSpace, 0);
    keys().press(kSpace, 0);
    platform.mainLoop.runPosted();
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
}

struct DisarmCase {
    const char* name;
    bool armedFirst;
    Json on;  // null: the message has no "on"
};

void PrintTo(const DisarmCase& c, std::ostream* os) { *os << c.name; }

class DisarmTest : public HotKeysTest, public ::testing::WithParamInterface<DisarmCase> {};

TEST_P(DisarmTest, LeavesSpaceToTheUser) {
    const DisarmCase& c = GetParam();
    if (c.armedFirst) strike(true);
    strike(c.on);
    EXPECT_FALSE(app.spaceArmed());
    EXPECT_EQ(keys().unregistered, c.armedFirst ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
    EXPECT_EQ(keys().live(), (std::vector<Registration>{{kB, kControlOption, 1}}));
    EXPECT_TRUE(evaluated().empty());
}

INSTANTIATE_TEST_SUITE_P(Strike, DisarmTest,
                         ::testing::Values(DisarmCase{"OffWhileArmed", true, false},
                                           DisarmCase{"OffWhileDisarmed", false, false},
                                           DisarmCase{"MissingOnDisarms", true, nullptr},
                                           DisarmCase{"TextOnDisarms", true, "yes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeysTest, UnknownIdsAreIgnored) {
    app.hotKey(0);
    app.hotKey(3);
    EXPECT_TRUE(evaluated().empty());
    EXPECT_EQ(platform.panel->makeKeys, 0);
}

class HeldElsewhereTest : public fake::AppTest {};

TEST_F(HeldElsewhereTest, LaunchAndSpaceDoNotNeedControlAltB) {
    platform.keys.heldElsewhere = {{kB, kControlOption}};
    launch();
    EXPECT_TRUE(platform.keys.live().empty());
    EXPECT_EQ(platform.mainLoop.timers().size(), 4u);
    post({{"t", "strike"}, {"on", true}});
    EXPECT_TRUE(app.spaceArmed());
    EXPECT_FALSE(platform.keys.press(kB, kControlOption));
}

TEST_F(HeldElsewhereTest, SpaceHeldElsewhereStaysDisarmedAndIsTriedAgainNextStrike) {
    launch();
    platform.keys.heldElsewhere = {{kSpace, 0}};
    post({{"t", "strike"}, {"on", true}});
    EXPECT_FALSE(app.spaceArmed());
    platform.keys.heldElsewhere.clear();
    post({{"t", "strike"}, {"on", true}});
    EXPECT_TRUE(app.spaceArmed());
}

}  // namespace
}  // namespace ostrel
