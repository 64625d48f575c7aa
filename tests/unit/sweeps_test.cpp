#include <gtest/gtest.h>

#include <algorithm>

#include "workspace_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class SweepsTest : public fake::WorkspaceTest {
protected:
    SweepsTest() { launch(); }
    fs::path organizer() { return *app.workspace().organizerPath(); }
    void sweep(const std::string& name, const std::string& text) { fake::writeText(organizer() / name, text); }
    std::optional<std::string> lastSeen() const { return platform.fakeSettings.userString("lastSweepSeen"); }
    void tick() {
        platform.mainLoop.fireEvery(std::chrono::seconds(60));
        platform.mainLoop.runBackground();
        platform.mainLoop.runPosted();
    }
    // The page calls since the last look.
    std::vector<std::string> sent() {
        auto calls = std::move(platform.web->evaluated);
        platform.web->evaluated.clear();
        return calls;
    }
    using Calls = std::vector<std::string>;
};

TEST_F(SweepsTest, NothingWithoutAFolderOrASweep) {
    tick();
    sweep("files-tidy-2024-05-01-0900.json", "{}");
    sweep("Inbox-sweep-2024-05-03.json", "{}");
    sweep("inbox-sweep-2024-05-04.JSON", "{}");
    sweep("inbox-sweep-.json.bak", "{}");
    sweep("old/inbox-sweep-2024-05-05.json", "{}");
    tick();
    platform.fakeSettings.setUser("claudeFolder", "");
    tick();
    EXPECT_EQ(sent(), Calls{});
    EXPECT_EQ(lastSeen(), std::nullopt);
}

TEST_F(SweepsTest, FirstSweepEverIsNotNewAndIsSentOnce) {
    sweep("inbox-sweep-2024-05-01.json", R"({ "title" : "May",
        "items": [1, 2.5, "x"] })");
    sweep("inbox-sweep-2024-05-02.json", R"({"title":"Second"})");
    tick();
    tick();
    EXPECT_EQ(sent(), Calls{R"(window.TAVIK&&TAVIK.sweep({"title":"Second"},false))"});
    EXPECT_EQ(lastSeen(), "inbox-sweep-2024-05-02.json");
}

TEST_F(SweepsTest, NewerSweepIsNewAndPageLoadsResendTheCurrentOne) {
    sweep("inbox-sweep-a.json", "[1]");
    tick();
    sweep("inbox-sweep-b.json", "[2]");
    tick();
    tick();
    EXPECT_EQ(sent(), (Calls{"window.TAVIK&&TAVIK.sweep([1],false)", "window.TAVIK&&TAVIK.sweep([2],true)"}));

    post({{"t", "ready"}});
    platform.mainLoop.runBackground();
    platform.mainLoop.runPosted();
    EXPECT_EQ(sent().back(), "window.TAVIK&&TAVIK.sweep([2],false)");
    tick();
    EXPECT_EQ(sent(), Calls{});
}

// A page that loads while a timed check is still reading gets the sweep once,
// whichever of the two reads answers first.
TEST_F(SweepsTest, APageLoadDuringACheckGetsTheSweepOnce) {
    sweep("inbox-sweep-a.json", "[1]");
    tick();
    sent();
    for (bool checkFirst : {true, false}) {
        platform.mainLoop.fireEvery(std::chrono::seconds(60));
        post({{"t", "ready"}});
        if (checkFirst) {
            platform.mainLoop.runBackground();
        } else {
            while (platform.mainLoop.runNewestBackground()) {
            }
        }
        platform.mainLoop.runPosted();
        const Calls calls = sent();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "window.TAVIK&&TAVIK.sweep([1],false)"), 1)
            << "check answered " << (checkFirst ? "first" : "last");
    }
}

TEST_F(SweepsTest, StoredNameSurvivesARestartAndADeletedNewest) {
    platform.fakeSettings.setUser("lastSweepSeen", "inbox-sweep-b.json");
    sweep("inbox-sweep-a.json", "[1]");
    sweep("inbox-sweep-b.json", "[2]");
    tick();
    EXPECT_EQ(sent(), Calls{"window.TAVIK&&TAVIK.sweep([2],false)"}) << "sent once per launch";
    fs::remove(organizer() / "inbox-sweep-b.json");
    tick();
    EXPECT_EQ(sent(), Calls{"window.TAVIK&&TAVIK.sweep([1],true)"}) << "an older one is another name";
    EXPECT_EQ(lastSeen(), "inbox-sweep-a.json");
}

TEST_F(SweepsTest, AnInvalidNewestBlocksUntilItIsFixed) {
    sweep("inbox-sweep-a.json", "[1]");
    for (const char* text : {"42", "\"text\"", "{\"a\":1,}", "{\"a\":\"\xff\"}", "{\"a\":1e999}", ""}) {
        sweep("inbox-sweep-b.json", text);
        tick();
        EXPECT_EQ(sent(), Calls{}) << text;
    }
    EXPECT_EQ(lastSeen(), std::nullopt);
    sweep("inbox-sweep-b.json", "{\"ok\":true}");
    tick();
    EXPECT_EQ(sent(), Calls{"window.TAVIK&&TAVIK.sweep({\"ok\":true},false)"});
}

TEST_F(SweepsTest, ContentIsPassedOnAsTheWriterWritesIt) {
    sweep("inbox-sweep-x.json", "{\"t\":\"</script>\\u2028\",\"n\":-0.5}  \n");
    tick();
    EXPECT_EQ(sent(), Calls{"window.TAVIK&&TAVIK.sweep({\"t\":\"</script>\u2028\",\"n\":-0.5},false)"});
}

}  // namespace
}  // namespace ostrel
