/*
 * Drives the activity sampler over a faked platform and reads back what it sends to the page. A
 * test sets what the sensors report, such as the front application, window titles, tabs, idle time
 * and scrolls, moves the fake clock, takes a sample and parses the last script call given to the
 * web view. Later groups check when a sample is withheld because the page counts a rest by itself,
 * and when the one-second timer gives way to a 30-second check. Order matters: sensors and clock
 * must be set before the sample that should see them.
 */
#include <gtest/gtest.h>

#include "base/app_identity.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using std::chrono::milliseconds;

const RunningApp kChrome{"Google Chrome", "Google-chrome", 100, 1};
const RunningApp kBrave{"Brave Browser", "brave-browser", 101, 2};
const RunningApp kFirefox{"Firefox", "firefox", 102, 3};
const RunningApp kTerminal{"Terminal", "org.gnome.Terminal", 103, 4};
// The application id is what marks this one as Ostrel's own panel; the sampler then reports the
// application seen before it.
const RunningApp kOwn{"Ostrel", kAppId, 104, 5};

class SamplerTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }

    // Sets what the tab reader will say from now on, with nullopt for a read that fails. The entry
    // is stored under the application id, so the application must have one.
    void answer(const RunningApp& browser, std::optional<BrowserTab> tab) { platform.tabs.tabs[*browser.appId] = tab; }

    // One tick of the activity timer with this application in front; the sample it sent.
    Json sampleWith(const std::optional<RunningApp>& front) {
        platform.sensed.front = front;
        return tick();
    }

    // Demands exactly one new page call, so it cannot serve where a sample should be withheld;
    // those tests call sample() directly and look at the evaluated calls themselves.
    Json tick() {
        const size_t before = platform.web->evaluated.size();
        app.sampler().sample();
        EXPECT_EQ(platform.web->evaluated.size(), before + 1) << "one page call per tick";
        return sent();
    }

    // Cuts the JSON out of the last page call: the fixed prefix goes from the front and the
    // closing parenthesis, the 1 in the length, from the end. At least one call must have been
    // made, and the last must be an activity call.
    Json sent() const {
        static const std::string prefix = "window.TAVIK&&TAVIK.activity(";
        const std::string& call = platform.web->evaluated.back();
        EXPECT_EQ(call.rfind(prefix, 0), 0u) << call;
        return Json::parse(call.substr(prefix.size(), call.size() - prefix.size() - 1));
    }

    size_t tabReads() const { return platform.tabs.reads.size(); }
    // A negative number sets the clock back, which one of the delivery cases relies on.
    void wait(int ms) { platform.fakeClock.advance(milliseconds(ms)); }
};

Json sample(const std::string& app, const std::string& appId, const std::string& url, const std::string& title,
            bool browser, int streak = 0, int idle = 0) {
    return Json{{"app", app},         {"appId", appId},         {"url", url},  {"title", title},
                {"browser", browser}, {"scrollStreak", streak}, {"idle", idle}};
}

// The first sample, from what is in front: a browser's tab when its reader knows it, else the window's
// title; nothing of Ostrel's own panel, or of no window.
struct FirstSampleCase {
    const char* what;
    std::optional<RunningApp> front;
    std::optional<BrowserTab> tab;
    const char* title;
    Json expected;
    size_t tabReads;
};

void PrintTo(const FirstSampleCase& c, std::ostream* os) { *os << c.what; }

class FirstSampleTest : public SamplerTest, public ::testing::WithParamInterface<FirstSampleCase> {};

TEST_P(FirstSampleTest, NamesWhatIsInFront) {
    const FirstSampleCase& c = GetParam();
    // Tabs are stored by application id but titles by process id, so a case without a window sets
    // neither, and one without an id could still have a title.
    if (c.front && c.front->appId) answer(*c.front, c.tab);
    if (c.front) platform.sensed.titles[c.front->pid] = c.title;
    EXPECT_EQ(sampleWith(c.front), c.expected);
    EXPECT_EQ(tabReads(), c.tabReads);
}

// In FailedTabRead the browser stays a browser: the address is empty and the window's title stands
// in for the tab's, yet the attempt still counts as one read. OtherApplication shows that the tab
// reader is not asked at all for a non-browser.
INSTANTIATE_TEST_SUITE_P(
    Fronts, FirstSampleTest,
    ::testing::Values(FirstSampleCase{"BrowserTab", kChrome, BrowserTab{"https://a.test/", "Docs"}, "Docs - Chrome",
                                      sample("Google Chrome", "Google-chrome", "https://a.test/", "Docs", true), 1},
                      FirstSampleCase{"FailedTabRead", kChrome, std::nullopt, "Docs - Chrome",
                                      sample("Google Chrome", "Google-chrome", "", "Docs - Chrome", true), 1},
                      FirstSampleCase{"OtherApplication", kTerminal, std::nullopt, "~/src",
                                      sample("Terminal", "org.gnome.Terminal", "", "~/src", false), 0},
                      FirstSampleCase{"OwnPanelBeforeAnyOther", kOwn, std::nullopt, "Ostrel",
                                      sample("", "", "", "", false), 0},
                      FirstSampleCase{"NoWindow", std::nullopt, std::nullopt, "", sample("", "", "", "", false), 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SamplerTest, SwitchingBrowsersReadsTheNewTabAtOnce) {
    answer(kChrome, BrowserTab{"https://a.test/", "A"});
    answer(kBrave, BrowserTab{"https://b.test/", "B"});
    sampleWith(kChrome);
    wait(500);
    EXPECT_EQ(sampleWith(kBrave)["url"], "https://b.test/");
    EXPECT_EQ(tabReads(), 2u);
}

// The reader answers from what it knows without waiting, so it is asked on
// every tick and given the window title, by which it finds the window's tab.
TEST_F(SamplerTest, ABrowserInFrontIsAskedOnEveryTickWithItsWindowTitle) {
    platform.sensed.titles[kChrome.pid] = "A - Chromium";
    answer(kChrome, BrowserTab{"https://a.test/", "A"});
    sampleWith(kChrome);
    answer(kChrome, BrowserTab{"https://b.test/", "B"});
    platform.sensed.titles[kChrome.pid] = "B - Chromium";
    wait(1000);
    EXPECT_EQ(tick(), sample("Google Chrome", "Google-chrome", "https://b.test/", "B", true));
    EXPECT_EQ(platform.tabs.windowTitles, (std::vector<std::string>{"A - Chromium", "B - Chromium"}));
}

TEST_F(SamplerTest, OwnPanelInFrontReportsTheBrowserLastSeenWithoutReading) {
    answer(kChrome, BrowserTab{"https://a.test/", "Docs"});
    sampleWith(kChrome);
    // Title reads are counted from here because the first sample may have made some; the sample
    // with the panel in front must add none and answer from memory, even five seconds later.
    const int titles = platform.sensed.titleReads;
    wait(5000);
    EXPECT_EQ(sampleWith(kOwn), sample("Google Chrome", "Google-chrome", "https://a.test/", "Docs", true));
    EXPECT_EQ(tabReads(), 1u);
    EXPECT_EQ(platform.sensed.titleReads, titles);
}

// A reader that learns the tab later (or loses it) changes the sample at
// once: no address is kept from an earlier answer.
TEST_F(SamplerTest, TheAddressFollowsTheReaderFromTickToTick) {
    platform.sensed.titles[kFirefox.pid] = "One — Mozilla Firefox";
    EXPECT_EQ(sampleWith(kFirefox), sample("Firefox", "firefox", "", "One — Mozilla Firefox", true));
    answer(kFirefox, BrowserTab{"https://one.test/", "One"});
    wait(1000);
    EXPECT_EQ(tick(), sample("Firefox", "firefox", "https://one.test/", "One", true));
    answer(kFirefox, std::nullopt);
    platform.sensed.titles[kFirefox.pid] = "Two — Mozilla Firefox";
    wait(1000);
    EXPECT_EQ(tick(), sample("Firefox", "firefox", "", "Two — Mozilla Firefox", true));
}

TEST_F(SamplerTest, OtherApplicationsReportTheirWindowTitleEverySecond) {
    platform.sensed.titles[kTerminal.pid] = "~/src";
    sampleWith(kTerminal);
    platform.sensed.titles[kTerminal.pid] = "make";
    wait(1000);
    EXPECT_EQ(tick()["title"], "make");
}

// The written head of the sample is kept between seconds: it must never
// outlive what it was written from, nor a title the writer refused.
TEST_F(SamplerTest, ATitleThatCannotBeWrittenSendsNothingUntilItCan) {
    platform.sensed.titles[kTerminal.pid] = "~/src";
    sampleWith(kTerminal);
    // The byte 0xFF never occurs in valid UTF-8, so this title cannot be written as JSON.
    platform.sensed.titles[kTerminal.pid] = "bad \xff";
    platform.web->evaluated.clear();
    app.sampler().sample();
    EXPECT_TRUE(platform.web->evaluated.empty());
    // Going back to the first title while only the idle time changes would expose a written head
    // left over from the refused title.
    platform.sensed.titles[kTerminal.pid] = "~/src";
    platform.sensed.idle = 3;
    EXPECT_EQ(tick(), sample("Terminal", "org.gnome.Terminal", "", "~/src", false, 0, 3));
}

TEST_F(SamplerTest, LeftToRightMarksLeaveTheNameOnlyWhileTheAppIsInFront) {
    RunningApp marked = kTerminal;
    marked.name = "\u200ETer\u200Eminal\u200E";
    // U+200E is an invisible direction mark. It is stripped from the name while the application is
    // in front, but the name remembered for the panel keeps its marks, so the second sample
    // returns the raw string.
    EXPECT_EQ(sampleWith(marked)["app"], "Terminal");
    EXPECT_EQ(sampleWith(kOwn)["app"], marked.name);
}

TEST_F(SamplerTest, AnApplicationWithoutIdIsNotTakenForOstrel) {
    EXPECT_EQ(sampleWith(RunningApp{"xclock", std::nullopt, 7, 8}), sample("xclock", "", "", "", false));
    // Getting xclock back proves that it was remembered as the last application seen, which would
    // not happen had its missing id been taken for Ostrel's.
    EXPECT_EQ(sampleWith(kOwn)["app"], "xclock");
}

TEST_F(SamplerTest, IdleTimeIsTruncatedToWholeSeconds) {
    platform.sensed.idle = 0.9;
    EXPECT_EQ(sampleWith(kTerminal)["idle"], 0);
    wait(1000);
    platform.sensed.idle = 4.99;
    EXPECT_EQ(tick()["idle"], 4);
}

TEST_F(SamplerTest, NothingIsReadOrSentDuringATakeover) {
    app.handle(msg::Takeover{true, false});
    platform.web->evaluated.clear();
    platform.sensed.front = kTerminal;
    app.sampler().sample();
    EXPECT_TRUE(platform.web->evaluated.empty());
    // Zero reads in total means that launching reads nothing either, and that the sampler turns
    // back before it touches the sensors.
    EXPECT_EQ(platform.sensed.frontReads, 0);
}

// After one sample at 10 s of rest, one second later: whether the next one
// goes to the page, which counts a settled rest on by itself.
class DeliveryTest;

// The case takes a reference to the test while the test is parameterised by the case, so the
// forward declaration above is needed to break the circle.
struct DeliveryCase {
    const char* name;
    std::function<void(DeliveryTest&)> meanwhile;
    bool sent;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

// The cases' lambdas are not members of the fixture, so the inherited names they use are made
// public here.
class DeliveryTest : public SamplerTest, public ::testing::WithParamInterface<DeliveryCase> {
public:
    using SamplerTest::app;
    using SamplerTest::platform;
    using SamplerTest::post;
    using SamplerTest::wait;
};

TEST_P(DeliveryTest, ASettledRestIsLeftToThePage) {
    platform.sensed.titles[kTerminal.pid] = "~/src";
    platform.sensed.idle = 10.2;
    sampleWith(kTerminal);
    wait(1000);
    // One second later the rest is one second longer, 10.2 to 11.2, so both samples point to the
    // same start of rest and the page can work out the new value alone.
    platform.sensed.idle = 11.2;
    GetParam().meanwhile(*this);
    // Cleared after the case's own step, so that page calls made by that step are not mistaken for
    // the sample under test.
    platform.web->evaluated.clear();
    app.sampler().sample();
    const auto calls = std::count_if(platform.web->evaluated.begin(), platform.web->evaluated.end(),
                                     [](const std::string& call) { return call.find("TAVIK.activity(") != call.npos; });
    EXPECT_EQ(calls, GetParam().sent ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DeliveryTest,
    ::testing::Values(
        DeliveryCase{"TheRestGoesOn", [](DeliveryTest&) {}, false},
        DeliveryCase{"ALateTickStillCountsAsRest",
                     [](DeliveryTest& t) {
                         // The tick comes 1000 + 1400 = 2400 ms after the first sample, so the
                         // page would have counted 10.2 + 2.4 = 12.6 s. The sensor says 12.3, and
                         // a difference of 0.3 s still passes as the same rest.
                         t.wait(1400);
                         t.platform.sensed.idle = 12.3;
                     },
                     false},
        DeliveryCase{"InputBetweenTheSamples", [](DeliveryTest& t) { t.platform.sensed.idle = 5.5; }, true},
        DeliveryCase{"ARestNotYetSettled", [](DeliveryTest& t) { t.platform.sensed.idle = 4.9; }, true},
        DeliveryCase{"ANewTitle", [](DeliveryTest& t) { t.platform.sensed.titles[kTerminal.pid] = "make"; }, true},
        DeliveryCase{"AnotherApplication", [](DeliveryTest& t) { t.platform.sensed.front = kChrome; }, true},
        DeliveryCase{"TheClockSetBack", [](DeliveryTest& t) { t.wait(-5000); }, true},
        DeliveryCase{"ThePageStartedAgain",
                     [](DeliveryTest& t) {
                         t.post({{"t", "ready"}});
                     },
                     true},
        DeliveryCase{"TheMachineSleptAndWoke",
                     [](DeliveryTest& t) {
                         t.platform.sleep.change(true);
                         t.platform.sleep.change(false);
                     },
                     true},
        DeliveryCase{"ATakeoverInBetween",
                     [](DeliveryTest& t) {
                         t.app.handle(msg::Takeover{true, false});
                         // This sample falls inside the takeover and sends nothing; the one after
                         // the takeover must go out although the rest itself went on undisturbed.
                         t.app.sampler().sample();
                         t.app.handle(msg::Takeover{false, false});
                     },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// Hours of rest cost the page nothing; the first input after them is sent.
TEST_F(SamplerTest, ALongRestSendsNothingUntilInput) {
    platform.sensed.front = kTerminal;
    platform.web->evaluated.clear();
    for (int second = 0; second < 3600; ++second) {
        platform.sensed.idle = second + 0.3;
        app.sampler().sample();
        wait(1000);
    }
    // The five are the samples at 0.3, 1.3, 2.3, 3.3 and 4.3 s; from 5.3 s on the rest counts as
    // settled and the page carries on alone.
    EXPECT_EQ(platform.web->evaluated.size(), 5u) << "the first seconds of the rest only";
    platform.sensed.idle = 0.1;
    EXPECT_EQ(tick()["idle"], 0);
}

// The sampler on the fake loop: a rest that has settled waits for the
// desktop to tell of input instead of ticking.
class RestTest : public SamplerTest {
protected:
    // Replaces the base SetUp without launching, so a test can still change the platform, as with
    // tellsChanges, before the application starts.
    void SetUp() override {
        platform.sensed.front = kTerminal;
        platform.sensed.titles[kTerminal.pid] = "~/src";
    }

    // Fired or cancelled timers can stay in the loop's list, hence the check of alive. The
    // intervals of interest are 1000 for the tick, 30000 for the check during a rest and 0 for a
    // sample asked for at once.
    int live(milliseconds interval) const {
        return int(std::count_if(platform.mainLoop.timers().begin(), platform.mainLoop.timers().end(),
                                 [&](const auto& t) { return t->alive && t->interval == interval; }));
    }
    // A second of the loop: the clock and the rest move on, the 1 s timer fires if it is there.
    void second(double idleAfter) {
        // Clock and idle time move before the timer fires, because the sample it triggers reads
        // both.
        wait(1000);
        platform.sensed.idle = idleAfter;
        platform.mainLoop.fireEvery(milliseconds(1000));
    }
    void settle() {
        // Eight seconds go past the point at which a rest settles. The assertion below ends only
        // this helper when it fails, not the test that called it.
        for (int s = 1; s <= 8; ++s) second(s);
        ASSERT_TRUE(app.sampler().resting());
    }
    int activityCalls() const {
        return int(std::count_if(platform.web->evaluated.begin(), platform.web->evaluated.end(),
                                 [](const std::string& c) { return c.find("TAVIK.activity(") != c.npos; }));
    }
};

TEST_F(RestTest, ASettledRestStopsTheTickAndInputBringsItBackAtOnce) {
    launch();
    settle();
    EXPECT_EQ(live(milliseconds(1000)), 0);
    EXPECT_EQ(live(milliseconds(30000)), 1);

    const int reads = platform.sensed.frontReads;
    platform.web->evaluated.clear();
    // These 61 seconds fire nothing, since the one-second timer is gone; the single read counted
    // below comes from the 30-second check.
    for (int s = 9; s < 70; ++s) second(s);
    platform.mainLoop.fireEvery(milliseconds(30000));
    EXPECT_EQ(platform.sensed.frontReads, reads + 1) << "a minute of rest reads once, at the check";
    EXPECT_EQ(activityCalls(), 0);

    // Told of something that changed nothing: one read, and the rest goes on.
    platform.sensed.changes.notify();
    // A notification does not sample by itself but sets a timer of zero length, which has to be
    // fired here before its effect shows.
    platform.mainLoop.fireEvery(milliseconds(0));
    EXPECT_EQ(platform.sensed.frontReads, reads + 2);
    EXPECT_TRUE(app.sampler().resting());

    platform.sensed.idle = 0;
    platform.sensed.changes.notify();
    platform.sensed.changes.notify();
    EXPECT_EQ(platform.mainLoop.fireEvery(milliseconds(0)), 1) << "one sample however often it is told";
    EXPECT_EQ(sent()["idle"], 0);
    EXPECT_FALSE(app.sampler().resting());
    EXPECT_EQ(live(milliseconds(1000)), 1);
    EXPECT_EQ(live(milliseconds(30000)), 0);
}

// What the desktop did not tell shows at the check, and what comes then
// goes out once a second again.
TEST_F(RestTest, TheCheckFindsANewTitleAndTicksAgain) {
    launch();
    settle();
    platform.sensed.titles[kTerminal.pid] = "make";
    platform.web->evaluated.clear();
    platform.mainLoop.fireEvery(milliseconds(30000));
    EXPECT_EQ(sent()["title"], "make");
    EXPECT_EQ(live(milliseconds(1000)), 1);
    platform.sensed.titles[kTerminal.pid] = "make test";
    // Fires only if the check has brought the one-second timer back; otherwise the last call would
    // still carry the title make.
    second(40);
    EXPECT_EQ(sent()["title"], "make test");
}

TEST_F(RestTest, APageStartedAgainIsSentASampleAtOnce) {
    launch();
    settle();
    platform.web->evaluated.clear();
    post({{"t", "ready"}});
    platform.mainLoop.fireEvery(milliseconds(0));
    EXPECT_EQ(activityCalls(), 1);
}

// In a block the user types: every second is read, and telling of input
// then costs nothing more.
TEST_F(RestTest, WhileInputComesEverySecondIsSampled) {
    launch();
    const int reads = platform.sensed.frontReads;
    for (int s = 0; s < 100; ++s) {
        // The idle time runs 0, 1, 2 and starts over, so the rest never settles and the tick
        // stays. The notifications must leave no zero timer behind, or the count of reads would
        // pass one per second.
        second(s % 3);
        platform.sensed.changes.notify();
    }
    EXPECT_EQ(platform.sensed.frontReads, reads + 100);
    EXPECT_FALSE(app.sampler().resting());
    EXPECT_EQ(live(milliseconds(0)), 0);
}

TEST_F(RestTest, ADesktopThatCannotTellKeepsTicking) {
    // Has to be set before launch. Without word of input a stopped tick might miss the end of a
    // rest, so the sampler goes on reading once a second, 60 times in 60 seconds.
    platform.sensed.tellsChanges = false;
    launch();
    for (int s = 1; s <= 60; ++s) second(s);
    EXPECT_FALSE(app.sampler().resting());
    EXPECT_EQ(live(milliseconds(1000)), 1);
    EXPECT_EQ(platform.sensed.frontReads, 60);
}

struct StreakCase {
    const char* name;
    std::vector<double> scrolls;  // seconds after the start
    double sampledAt;
    int expected;
};

void PrintTo(const StreakCase& c, std::ostream* os) { *os << c.name; }

class ScrollStreakTest : public SamplerTest, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(ScrollStreakTest, CountsWholeSecondsOfUnbrokenScrolling) {
    const StreakCase& c = GetParam();
    // Times in a case are offsets from this moment, and the clock is set outright each time, so no
    // rounding builds up over several steps.
    const double start = platform.fakeClock.seconds();
    for (double at : c.scrolls) {
        platform.fakeClock.setSeconds(start + at);
        platform.sensed.scroll(0, -1);
    }
    platform.fakeClock.setSeconds(start + c.sampledAt);
    EXPECT_EQ(sampleWith(kTerminal)["scrollStreak"], c.expected);
}

// A streak runs from its first scroll to its last, not to the moment of sampling: scrolls at 0 and
// 2 sampled at 5.9 give 2, and at 6, four seconds after the last, give 0. With 0, 4.001 and 6 the
// first gap is over four seconds, so the streak restarts at 4.001 and 6 - 4.001 = 1.999 is cut to
// 1.
INSTANTIATE_TEST_SUITE_P(Gaps, ScrollStreakTest,
                         ::testing::Values(StreakCase{"ThreeSecondGapsKeepOneStreak", {0, 3, 6}, 6, 6},
                                           StreakCase{"AFourSecondGapContinuesIt", {0, 4}, 4, 4},
                                           StreakCase{"ALongerGapStartsANewOne", {0, 4.001, 6}, 6, 1},
                                           StreakCase{"FourSecondsAfterTheLastScrollIsNone", {0, 2}, 6, 0},
                                           StreakCase{"JustUnderFourSecondsAfterStillCounts", {0, 2}, 5.9, 2},
                                           StreakCase{"SevenPointNineIsSeven", {0, 3, 6, 7.9}, 7.9, 7},
                                           StreakCase{"NoScrollingIsNone", {}, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SamplerTest, ScrollsBelowHalfAPointDoNotCount) {
    // The two axes count together: 0.3 + 0.3 = 0.6 reaches half a point and starts a streak here,
    // while the later 0.2 + 0.2 = 0.4 does not, or the first sample would say 2.
    platform.sensed.scroll(0.3, -0.3);
    wait(2000);
    platform.sensed.scroll(0.2, 0.2);
    EXPECT_EQ(sampleWith(kTerminal)["scrollStreak"], 0);
    wait(1000);
    platform.sensed.scroll(0, 0.5);
    // The scroll of exactly 0.5 counts and comes three seconds after the first, within the allowed
    // gap, so the streak is 3.
    EXPECT_EQ(tick()["scrollStreak"], 3);
}

}  // namespace
}  // namespace ostrel
