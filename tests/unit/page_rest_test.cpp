// The page away while only the tavik rests: when its web process is ended,
// what brings it back, the calls held meanwhile, and a planned end told
// apart from a crash.
#include <gtest/gtest.h>

#include "bridge/page_rest.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

struct AwayCase {
    const char* name;
    PageRest rest;
    milliseconds sinceTouch;
    std::optional<milliseconds> expected;
};

constexpr milliseconds kNow{1'000'000};

TEST(AwayInTest, OnlyAQuietPageWithNothingDueSoonGoes) {
    const AwayCase cases[] = {
        {"busy", {false, std::nullopt}, 0ms, std::nullopt},
        {"just touched", {true, std::nullopt}, 0ms, kPageAwayAfter},
        {"touched a while ago", {true, std::nullopt}, 10s, kPageAwayAfter - 10s},
        {"untouched for long", {true, std::nullopt}, 1h, 0ms},
        {"due long after", {true, kNow + kPageAwayAfter + kShortestAway}, 0ms, kPageAwayAfter},
        {"due too soon after the end", {true, kNow + kPageAwayAfter + kShortestAway - 1ms}, 0ms, std::nullopt},
        {"due in the past", {true, kNow - 1s}, 1h, std::nullopt},
    };
    for (const AwayCase& c : cases) EXPECT_EQ(awayIn(c.rest, kNow, c.sinceTouch), c.expected) << c.name;
}

TEST(AwayInTest, ThePageIsBackALittleBeforeItIsDue) {
    EXPECT_EQ(backIn(std::nullopt, kNow), std::nullopt);
    EXPECT_EQ(backIn(kNow + 10min, kNow), 10min - kBackBeforeDue);
    EXPECT_EQ(backIn(kNow, kNow), 0ms);
}

TEST(CallWhileAwayTest, OnlyNewsForTheUserBringsThePageBack) {
    for (const char* kept : {"TAVIK.activity", "TAVIK.hq", "TAVIK.time", "TAVIK.sleep", "TAVIK.inPanel"}) {
        EXPECT_EQ(callWhileAway(kept), CallAway::Keep) << kept;
    }
    for (const char* wakes : {"TAVIK.menu", "TAVIK.hotkey", "TAVIK.sweep", "TAVIK.notificationAction", "TAVIK.files",
                              "TAVIK.stateProblem", "TAVIK.timeLogNotice", "TAVIK.folder"}) {
        EXPECT_EQ(callWhileAway(wakes), CallAway::Wake) << wakes;
    }
}

class PageAwayTest : public fake::AppTest {
protected:
    void SetUp() override {
        fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
        launch();
        post({{"t", "ready"}});
    }

    // The newest live timer of this interval, fired; false when there is none.
    bool fire(milliseconds interval) {
        const auto& timers = platform.mainLoop.timers();
        for (size_t i = timers.size(); i-- > 0;) {
            if (timers[i]->alive && timers[i]->interval == interval) return platform.mainLoop.fire(i);
        }
        return false;
    }

    bool asked() const {
        const auto& evaluated = platform.web->evaluated;
        return !evaluated.empty() && evaluated.back() == "window.TAVIK&&TAVIK.away()";
    }

    // Quiet, asked after its time, and agreeing.
    void goAway(const Json& due = nullptr) {
        post({{"t", "rest"}, {"quiet", true}, {"due", due}});
        ASSERT_TRUE(fire(kPageAwayAfter));
        ASSERT_TRUE(asked());
        post({{"t", "away"}, {"due", due}});
        ASSERT_TRUE(app.page().away());
        platform.log.clear();
        platform.web->evaluated.clear();
    }

    size_t loads() const { return platform.web->loaded.size(); }
};

TEST_F(PageAwayTest, AQuietPageIsAskedAfterItsTimeAndEndedWithoutACrashReload) {
    post({{"t", "rest"}, {"quiet", true}, {"due", nullptr}});
    EXPECT_FALSE(asked());
    const size_t before = loads();
    ASSERT_TRUE(fire(kPageAwayAfter));
    EXPECT_TRUE(asked());
    EXPECT_EQ(platform.web->ends, 0) << "nothing ends before the page saved";

    post({{"t", "away"}, {"due", nullptr}});
    EXPECT_EQ(platform.web->ends, 1);
    EXPECT_TRUE(platform.web->picture);
    EXPECT_TRUE(app.page().away());
    EXPECT_EQ(loads(), before) << "a planned end is not reloaded like a crash";
}

TEST_F(PageAwayTest, ABusyOrTouchedPageStays) {
    post({{"t", "rest"}, {"quiet", true}, {"due", nullptr}});
    post({{"t", "rest"}, {"quiet", false}, {"due", nullptr}});
    EXPECT_FALSE(fire(kPageAwayAfter)) << "a page that became busy is not asked";

    // Touched between the question and the answer: the answer comes too late.
    post({{"t", "rest"}, {"quiet", true}, {"due", nullptr}});
    ASSERT_TRUE(fire(kPageAwayAfter));
    post({{"t", "corner"}, {"c", "bl"}});
    post({{"t", "away"}, {"due", nullptr}});
    EXPECT_EQ(platform.web->ends, 0);
    EXPECT_FALSE(app.page().away());
    EXPECT_TRUE(fire(kPageAwayAfter)) << "asked again once the touch is as old";

    // Nothing on screen to keep a picture of: the page stays.
    platform.web->nothingShown = true;
    post({{"t", "away"}, {"due", nullptr}});
    EXPECT_FALSE(app.page().away());
}

TEST_F(PageAwayTest, APageDueSoonStaysAndOneDueLaterIsBackBeforeItsTime) {
    const auto now = platform.fakeClock.monotonic();
    post({{"t", "rest"}, {"quiet", true}, {"due", (now + kPageAwayAfter + 1s).count()}});
    EXPECT_FALSE(fire(kPageAwayAfter));

    const auto due = now + kPageAwayAfter + 10min;
    goAway(due.count());
    const size_t before = loads();
    ASSERT_TRUE(fire(due - kBackBeforeDue - now));
    EXPECT_EQ(loads(), before + 1);
    EXPECT_FALSE(app.page().away());
}

// In order, the newest sample alone, before the answers to "ready".
TEST_F(PageAwayTest, CallsWhileAwayAreHeldAndTheFirstNewsBringsThePageBack) {
    goAway();
    app.page().call("TAVIK.activity", Json{{"app", "Files"}});
    app.page().call("TAVIK.hq", Json::object());
    app.page().call("TAVIK.activity", Json{{"app", "Editor"}});
    EXPECT_EQ(loads(), 1u) << "a sample does not bring the page back";
    EXPECT_TRUE(platform.web->evaluated.empty());

    app.page().call("TAVIK.menu", Json("open"));
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(platform.log, (fake::EventLog{"setBootScript", "loadFile ostrel.html"}));
    app.page().call("TAVIK.hotkey", Json("block"));
    EXPECT_TRUE(platform.web->evaluated.empty()) << "nothing reaches a page still loading";

    post({{"t", "ready"}});
    const std::vector<std::string> held{
        "window.TAVIK&&TAVIK.hq({})",
        "window.TAVIK&&TAVIK.activity({\"app\":\"Editor\"})",
        "window.TAVIK&&TAVIK.menu(\"open\")",
        "window.TAVIK&&TAVIK.hotkey(\"block\")",
    };
    ASSERT_GE(platform.web->evaluated.size(), held.size());
    EXPECT_EQ(std::vector<std::string>(platform.web->evaluated.begin(), platform.web->evaluated.begin() + 4), held);
    EXPECT_FALSE(platform.web->picture) << "the picture gives way to the page";
    EXPECT_FALSE(app.page().away());
}

// KWin gives the picture the keyboard for a click it keeps from it: the page
// comes back and opens what the frog opens, unless the press came too.
TEST_F(PageAwayTest, APictureGivenTheKeyboardOpensWhatTheFrogOpens) {
    const std::string open = "window.TAVIK&&TAVIK.menu(\"open\")";
    for (bool pressed : {false, true}) {
        goAway();
        platform.web->touchPicture(Touch::Near);
        platform.web->touchPicture(Touch::Focused);
        if (pressed) platform.web->touchPicture(Touch::Pressed);
        post({{"t", "ready"}});
        const auto& evaluated = platform.web->evaluated;
        EXPECT_EQ(std::count(evaluated.begin(), evaluated.end(), open), pressed ? 0 : 1) << pressed;
    }
}

TEST_F(PageAwayTest, AClickOnThePictureAndTheTraysReloadBringThePageBack) {
    goAway();
    platform.web->touchPicture();
    EXPECT_EQ(platform.log, (fake::EventLog{"setBootScript", "loadFile ostrel.html"}));
    platform.web->touchPicture();
    EXPECT_EQ(loads(), 2u) << "loaded once however often the picture is clicked";
    post({{"t", "ready"}});
    EXPECT_FALSE(platform.web->picture);

    goAway();
    app.page().reload();
    EXPECT_EQ(loads(), 3u);
    post({{"t", "ready"}});
    EXPECT_FALSE(platform.web->picture);
}

// The panel ends the web process itself when the compositor stops; that end,
// and any crash, loads the page again at once, as before.
TEST_F(PageAwayTest, EndsNotAskedForAreReloadedAsCrashes) {
    for (ProcessEnd why : {ProcessEnd::Ended, ProcessEnd::Crashed, ProcessEnd::OutOfMemory}) {
        platform.fakeClock.advance(1min);
        const size_t before = loads();
        platform.web->terminateProcess(why);
        EXPECT_EQ(loads(), before + 1);
        post({{"t", "ready"}});
    }
    // A crash while the page comes back: it still comes back, picture and held calls alike.
    goAway();
    platform.web->touchPicture();
    app.page().call("TAVIK.menu", Json("open"));
    platform.fakeClock.advance(1min);
    platform.web->terminateProcess(ProcessEnd::Crashed);
    EXPECT_EQ(loads(), 6u);
    post({{"t", "ready"}});
    EXPECT_FALSE(platform.web->picture);
    EXPECT_EQ(platform.web->evaluated.front(), "window.TAVIK&&TAVIK.menu(\"open\")");
}

}  // namespace
}  // namespace ostrel
