/*
 * Drives the workspace through fake platform parts and checks the task digest sent to the page and
 * the done notes appended to the inbox. Tests write a dashboard or inbox into the fixture's
 * folder, then ask for the digest directly or post a page message. Refreshes and notes do their
 * file work off the main loop, so a test runs the background jobs first and the posted results
 * after them, before it looks at the page. The fake clock and a pinned time zone keep the
 * timestamps fixed.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "fake/zone_scope.h"
#include "workspace_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class HQTest : public fake::WorkspaceTest {
protected:
    fs::path inbox() const { return folder() / "TASK-INBOX.md"; }
    void dashboard(const std::string& text) { fake::writeText(folder() / "dashboards" / "command-center.html", text); }
    // The note for t12 at a local time given in UTC.
    void note(const std::string& title, int64_t utcSeconds) {
        // The clock has to be set before the message is posted, because the note carries the
        // clock's time. One message must queue exactly one background job.
        platform.fakeClock.setSeconds(double(utcSeconds));
        postFromPage({{"t", "hqdone"}, {"id", "t12"}, {"title", title}});
        EXPECT_EQ(platform.mainLoop.runBackground(), 1);
        platform.mainLoop.runPosted();
    }

    // Pins local time to UTC, so expected times can be read straight from the seconds; a test that
    // needs another zone opens a scope on top.
    fake::ZoneScope zone{"UTC"};
};

// asOf is in milliseconds: the fake clock stands at 1772442000 seconds until a test sets it, times
// 1000.
const std::string kEmptyDigest = R"({"asOf":1772442000000.0,"focus":[],"todo":[]})";

TEST_F(HQTest, WithoutAFolderOrADashboardTheDigestIsEmpty) {
    EXPECT_EQ(app.workspace().hqDigestJson(), kEmptyDigest) << "no dashboard";
    dashboard("{\"id\":\"t1\",\"title\":\"\xff\",\"focus\":true}\n");
    EXPECT_EQ(app.workspace().hqDigestJson(), kEmptyDigest) << "not UTF-8";
    platform.fakeSettings.setUser("claudeFolder", (platform.temp / "gone").string());
    EXPECT_EQ(app.workspace().hqDigestJson(), kEmptyDigest) << "no folder";
}

TEST_F(HQTest, DigestTextIsTheWritersOwn) {
    // The escaped quote is decoded and written back as \", while U+2028 and the closing script tag
    // come out unescaped. The unknown field is dropped and absent ones become empty strings.
    dashboard("  {\"id\":\"t1\",\"title\":\"a\\u0022b\\u2028</script>\",\"focus\":true,\"extra\":1e2},\n");
    EXPECT_EQ(
        app.workspace().hqDigestJson(),
        "{\"asOf\":1772442000000.0,\"focus\":[{\"id\":\"t1\",\"title\":\"a\\\"b\u2028</script>\",\"project\":\"\","
        "\"priority\":\"\",\"due\":\"\",\"projectName\":\"\"}],\"todo\":[]}");
}

TEST_F(HQTest, RefreshSendsAFreshDigestOnceThereIsAPage) {
    app.workspace().refreshTasks();  // no web view yet: nothing to send to, nothing fails
    platform.mainLoop.runBackground();
    platform.mainLoop.runPosted();
    launch();
    dashboard("{\"id\":\"t1\",\"title\":\"A\",\"priority\":\"high\"}\n");
    platform.mainLoop.fireEvery(std::chrono::minutes(10));
    EXPECT_TRUE(platform.web->evaluated.empty()) << "read off the main loop";
    EXPECT_EQ(platform.mainLoop.runBackground(), 3) << "the digest, the time log's fold and its configuration";
    platform.mainLoop.runPosted();
    ASSERT_EQ(platform.web->evaluated.size(), 1u);
    EXPECT_EQ(platform.web->evaluated[0], "window.TAVIK&&TAVIK.hq(" + app.workspace().hqDigestJson() + ")");
    EXPECT_NE(platform.web->evaluated[0].find("\"todo\":[{\"id\":\"t1\""), std::string::npos);
}

TEST_F(HQTest, ReadyRefreshesThenResendsTheSweep) {
    fake::writeText(*app.workspace().organizerPath() / "inbox-sweep-1.json", "{\"n\":1}");
    launch();
    for (int load = 0; load < 2; ++load) {
        const size_t before = platform.web->evaluated.size();
        post({{"t", "ready"}});
        EXPECT_EQ(platform.web->evaluated.size(), before) << "read off the main loop";
        // Finished background work can post to the main loop and posted work can queue more, so
        // both are drained until a whole pass runs nothing.
        while (platform.mainLoop.runBackground() + platform.mainLoop.runPosted() > 0) {
        }
    }
    const std::vector<std::string> once = {"window.TAVIK&&TAVIK.hq(" + kEmptyDigest + ")",
                                           "window.TAVIK&&TAVIK.sweep({\"n\":1},false)"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(platform.web->evaluated, twice);
}

TEST_F(HQTest, NoteIsAppendedWithTheLocalTime) {
    fake::writeText(inbox(), "# Inbox\n");
    note("Send invoice", 1714554300);  // 2024-05-01 09:05 UTC
    note("", 1714599000);              // 2024-05-01 21:30 UTC
    // The line break must become a space, or one note would spread over two lines of the list.
    note("Two\nlines", 1714599000);
    EXPECT_EQ(readFile(inbox()), "# Inbox\n"
                                 "\n- Ostrel: DONE t12 \u2014 Send invoice (2024-05-01 09:05)\n"
                                 "\n- Ostrel: DONE t12 \u2014  (2024-05-01 21:30)\n"
                                 "\n- Ostrel: DONE t12 \u2014 Two lines (2024-05-01 21:30)\n");
}

TEST_F(HQTest, NoteInTheUsersZone) {
    // Overrides the fixture's UTC until the test ends; Auckland is 12 hours ahead in May, so 09:05
    // becomes 21:05.
    fake::ZoneScope auckland("Pacific/Auckland");
    fake::writeText(inbox(), "");
    note("Late", 1714554300);  // 21:05 in Auckland
    EXPECT_EQ(readFile(inbox()), "\n- Ostrel: DONE t12 \u2014 Late (2024-05-01 21:05)\n");
}

TEST_F(HQTest, NoteNeverCreatesTheInbox) {
    note("Send invoice", 1714554300);
    EXPECT_FALSE(fs::exists(inbox()));
    std::vector<fs::path> made;
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        if (entry.is_regular_file()) made.push_back(fs::relative(entry.path(), folder()));
    EXPECT_EQ(made, std::vector<fs::path>{"00_ADMIN/ostrel/journal-a1a1a1a1a1a1a1a1.jsonl"}) << "only the journal";
}

TEST_F(HQTest, NoteDoesNotChangeTheDigest) {
    fake::writeText(inbox(), "");
    dashboard("{\"id\":\"t12\",\"title\":\"A\",\"focus\":true}\n");
    const auto before = app.workspace().hqDigestJson();
    // This is the time the clock already shows, so asOf stays equal and a difference could only
    // come from the note itself.
    note("A", 1772442000);
    EXPECT_EQ(app.workspace().hqDigestJson(), before);
}

}  // namespace
}  // namespace ostrel
