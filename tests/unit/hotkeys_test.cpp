/*
 * Launches the application on a fake platform and checks how key chords and remote requests turn
 * into calls in the page. A press enters the fake key service, whose callback only queues work;
 * the next main loop turn evaluates the block call and, for Control+Alt+B outside a takeover,
 * gives the panel the keyboard. Space makes the same call, but is registered only from an arming
 * strike message until a press or a disarming one. The fakes' lists and counters keep growing
 * during a test, so several tests clear them or note a starting value before the step they
 * measure.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using Registration = fake::FakeHotKeys::Registration;

// Space is registered without modifiers, so while it is held the user can't type one elsewhere.
// That is why it has to be released after one strike.
constexpr KeyChord kControlAltB{XKB_KEY_b, kControlMask | kAltMask}, kSpace{XKB_KEY_space, 0};
// Compared as a whole string. The guard before && makes the script do nothing in a page that has
// not defined TAVIK.
const std::string kBlockCall = "window.TAVIK&&TAVIK.hotkey(\"block\")";

// Every test here starts after launch, with Control+Alt+B already registered under id 1. A test
// that must prepare the platform before launch needs another fixture.
class HotKeysTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }

    fake::FakeHotKeys& keys() { return platform.keys; }
    const std::vector<std::string>& evaluated() { return platform.web->evaluated; }
    // A null argument leaves "on" out of the message altogether instead of sending it as null.
    void strike(const Json& on) { post(on.is_null() ? Json{{"t", "strike"}} : Json{{"t", "strike"}, {"on", on}}); }
    // A press as the window system reports it, then the main loop's next turns.
    bool press(KeyChord chord) {
        // False means that no live registration took the chord, so the key goes to whatever
        // program has the focus.
        const bool held = keys().press(chord);
        platform.mainLoop.runPosted();
        return held;
    }
};

TEST_F(HotKeysTest, ControlAltBIsHeldFromLaunch) {
    EXPECT_EQ(keys().live(), (std::vector<Registration>{{kControlAltB, 1}}));
    EXPECT_TRUE(keys().handler);
}

TEST_F(HotKeysTest, ControlAltBTellsThePageAndFocusesThePanelEveryTime) {
    ASSERT_TRUE(keys().press(kControlAltB));
    // Nothing runs inside the window system's callback.
    EXPECT_TRUE(evaluated().empty());
    EXPECT_EQ(platform.panel->keyboardTakes, 0);
    platform.mainLoop.runPosted();
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_EQ(platform.panel->keyboardTakes, 1);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(press(kControlAltB));
    EXPECT_EQ(evaluated().size(), 4u);
    EXPECT_EQ(platform.panel->keyboardTakes, 4);
    // Unlike Space, this chord stays registered after a press.
    EXPECT_TRUE(keys().unregistered.empty());
}

TEST_F(HotKeysTest, ControlAltBDuringATakeoverLeavesTheFocusAlone) {
    post({{"t", "takeover"}, {"on", true}});
    ASSERT_TRUE(app.focus().active());
    // The takeover may take the keyboard itself, so the count is compared with its value here and
    // not with zero.
    const int keyedByTakeover = platform.panel->keyboardTakes;
    platform.web->evaluated.clear();
    press(kControlAltB);
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_EQ(platform.panel->keyboardTakes, keyedByTakeover);
}

TEST_F(HotKeysTest, StrikeArmsSpaceOnceAndOnePressDisarmsIt) {
    strike(true);
    strike(true);
    // Control+Alt+B from launch and one Space: the second strike message registers nothing more.
    EXPECT_EQ(keys().registered.size(), 2u);
    EXPECT_EQ(keys().registered.back(), (Registration{kSpace, 2}));
    EXPECT_TRUE(app.keys().strikeKeyArmed());

    EXPECT_TRUE(press(kSpace));
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_FALSE(app.keys().strikeKeyArmed());
    EXPECT_EQ(keys().unregistered, std::vector<uint32_t>{2});
    // A strike leaves the focus with the program the user is working in.
    EXPECT_EQ(platform.panel->keyboardTakes, 0);
    // The next Space is the user's again.
    EXPECT_FALSE(press(kSpace));
    EXPECT_EQ(evaluated().size(), 1u);
}

// Both presses arrive before the main loop has had a turn, so Space is still registered for the
// second one. It must not become a second strike.
TEST_F(HotKeysTest, SpaceRepeatsQueuedBeforeTheReleaseStrikeOnce) {
    strike(true);
    keys().press(kSpace);
    keys().press(kSpace);
    platform.mainLoop.runPosted();
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
}

struct DisarmCase {
    const char* name;
    bool armedFirst;
    Json on;  // null: the message has no "on"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const DisarmCase& c, std::ostream* os) { *os << c.name; }

// HotKeysTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class DisarmTest : public HotKeysTest, public ::testing::WithParamInterface<DisarmCase> {};

TEST_P(DisarmTest, LeavesSpaceToTheUser) {
    const DisarmCase& c = GetParam();
    if (c.armedFirst) strike(true);
    strike(c.on);
    EXPECT_FALSE(app.keys().strikeKeyArmed());
    // Id 2 is released only if it was held; disarming an unarmed Space makes no call to the key
    // service.
    EXPECT_EQ(keys().unregistered, c.armedFirst ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
    EXPECT_EQ(keys().live(), (std::vector<Registration>{{kControlAltB, 1}}));
    EXPECT_TRUE(evaluated().empty());
}

INSTANTIATE_TEST_SUITE_P(Strike, DisarmTest,
                         ::testing::Values(DisarmCase{"OffWhileArmed", true, false},
                                           DisarmCase{"OffWhileDisarmed", false, false},
                                           DisarmCase{"MissingOnDisarms", true, nullptr},
                                           DisarmCase{"TextOnDisarms", true, "yes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeysTest, UnknownIdsAreIgnored) {
    // Ids 1 and 2 are the ones in use. Calling the handler directly gets past the fake, which
    // would not report an id it does not hold.
    app.keys().hotKeyPressed(0);
    app.keys().hotKeyPressed(3);
    EXPECT_TRUE(evaluated().empty());
    EXPECT_EQ(platform.panel->keyboardTakes, 0);
}

// Does not launch in SetUp, so that a test can mark a chord as taken before the application tries
// to register it.
class HeldElsewhereTest : public fake::AppTest {};

TEST_F(HeldElsewhereTest, LaunchAndSpaceDoNotNeedControlAltB) {
    platform.keys.heldElsewhere = {kControlAltB};
    launch();
    EXPECT_TRUE(platform.keys.live().empty());
    // The timers show that launch went on to its end after the registration failed.
    EXPECT_EQ(platform.mainLoop.timers().size(), 3u);
    post({{"t", "strike"}, {"on", true}});
    EXPECT_TRUE(app.keys().strikeKeyArmed());
    EXPECT_FALSE(platform.keys.press(kControlAltB));
}

TEST_F(HeldElsewhereTest, SpaceHeldElsewhereStaysDisarmedAndIsTriedAgainNextStrike) {
    launch();
    platform.keys.heldElsewhere = {kSpace};
    post({{"t", "strike"}, {"on", true}});
    EXPECT_FALSE(app.keys().strikeKeyArmed());
    platform.keys.heldElsewhere.clear();
    // The failed attempt must not be remembered as armed, or this message would be taken for a
    // repeat and register nothing.
    post({{"t", "strike"}, {"on", true}});
    EXPECT_TRUE(app.keys().strikeKeyArmed());
}

// `ostrel --action NAME` and a second start reach the running app as these.
TEST_F(HotKeysTest, RemoteActionsDoWhatTheirKeysAndMenuItemDo) {
    // Until the page reports ready, requests are held back, and the checks right after each
    // request would find nothing.
    post({{"t", "ready"}});
    platform.web->evaluated.clear();
    EXPECT_TRUE(platform.remote.request("block"));
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});
    EXPECT_EQ(platform.panel->keyboardTakes, 1);

    platform.web->evaluated.clear();
    platform.remote.request("space");
    EXPECT_TRUE(evaluated().empty()) << "Space strikes only while armed";
    strike(true);
    platform.remote.request("space");
    EXPECT_EQ(evaluated(), std::vector<std::string>{kBlockCall});

    platform.web->evaluated.clear();
    platform.remote.request("show");
    EXPECT_TRUE(evaluated().empty()) << "a shown tavik stays as it is";
    // The menu item toggles, so it is used to hide the tavik first; "show" only goes one way.
    platform.menuBar.choose("Show / hide your tavik");
    ASSERT_TRUE(app.companion().hidden());
    platform.remote.request("show");
    EXPECT_FALSE(app.companion().hidden());
    platform.remote.request("nonsense");
}

// The bus starts Ostrel for an action when none runs: the action arrives
// while the page is still loading, and reaches it once it is ready, once.
TEST_F(HotKeysTest, RemoteActionsBeforeThePageIsReadyWaitForIt) {
    EXPECT_TRUE(platform.remote.request("block"));
    EXPECT_TRUE(evaluated().empty());
    post({{"t", "ready"}});
    // Counts the one call instead of comparing the whole list, since becoming ready may evaluate
    // other scripts too.
    EXPECT_EQ(std::count(evaluated().begin(), evaluated().end(), kBlockCall), 1);
    platform.web->evaluated.clear();
    post({{"t", "ready"}});  // a reloaded page
    EXPECT_TRUE(evaluated().empty());
}

TEST_F(HotKeysTest, RemoteActionsStopWithTheApplication) {
    // A platform of its own, because the fixture's application lives until the test ends. The
    // temporary App below is destroyed at its semicolon, and a request after that must find no
    // handler.
    fake::FakePlatform outlives;
    { App(outlives).start(); }
    EXPECT_FALSE(outlives.remote.request("block"));
}

}  // namespace
}  // namespace ostrel
