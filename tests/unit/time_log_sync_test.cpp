// The time log and the inbox shared with other computers and other tools:
// conflict copies, this computer's journal, and writers that do not lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "base/machine_id.h"
#include "fake/zone_scope.h"
#include "timelog/conflict_copies.h"
#include "timelog/journal.h"
#include "timelog/time_log_merge.h"
#include "timelog/time_log_splice.h"
#include "workspace_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr double kNowMs = 1772442000000.0;  // the fake clock

TEST(ConflictCopies, EachToolsNamesAndNothingElse) {
    struct Case {
        const char* original;
        const char* name;
        bool copy;
    } cases[] = {
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-20260302-091500-ABCDE27.json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-20260302-091500.json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (conflicted copy 2026-03-02 091500).json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (conflicted copy kim 2026-03-02 091500).json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (laptop's conflicted copy 2026-03-02).json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (laptop's conflicted copy 2026-03-02 (1)).json", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (laptop\u2019s conflicted copy 2026-03-02).json", true},
        {"corvant-hq-time-log.json",
         "corvant-hq-time-log.sync-conflict-20260302-091500-ABCDE27.sync-conflict-20260302-101500-XYZ2345.json", true},
        {"TASK-INBOX.md", "TASK-INBOX.sync-conflict-20260302-091500-ABCDE27.md", true},
        {"TASK-INBOX.md", "TASK-INBOX (conflicted copy 2026-03-02 091500).md", true},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.json", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.json.lock", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-20260302-091500-ABCDE27.json.tmp", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-2026-03-02-091500.json", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-20260302-091500-abcde27.json", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (copy).json", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log (conflicted copy).json", false},
        {"corvant-hq-time-log.json", "other-log.sync-conflict-20260302-091500-ABCDE27.json", false},
        {"corvant-hq-time-log.json", "corvant-hq-time-log.sync-conflict-20260302-091500-ABCDE27.md", false},
        {"TASK-INBOX.md", "TASK-INBOX.sync-conflict-20260302-091500-ABCDE27.json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isConflictCopy(c.original, c.name), c.copy) << c.name;
}

SortedJson session(const std::string& json) { return SortedJson::parse(json); }

std::vector<std::string> idsIn(const std::string& log) {
    std::vector<std::string> ids;
    const auto parsed = SortedJson::parse(log);
    for (const auto& s : parsed["sessions"]) ids.push_back(sessionKey(s));
    return ids;
}

// Both computers fold the other's records into their own log: whichever
// order, the same log comes out, and folding again changes nothing.
TEST(FoldSessions, TheUnionByIdInTheSameOrderWhoeverFolds) {
    const std::string a = R"({"v":1,"sessions":[{"id":"qx1","s":1},{"id":"qx3","s":3},{"s":5,"p":"x"}]})";
    const std::string b =
        R"({"v":1,"sessions":[{"id":"qx2","s":2},{"id":"qx3","s":3,"note":"theirs"},{"p":"x","s":5}]})";
    const auto fromA = foldSessions(a, *sessionsOf(b), kNowMs);
    const auto fromB = foldSessions(b, *sessionsOf(a), kNowMs);
    ASSERT_TRUE(fromA && fromA->text && fromB && fromB->text);
    EXPECT_EQ(fromA->added, std::vector<std::string>{"id:qx2"}) << "an id on both sides, and a record without an id "
                                                                   "that is the same record, are there already";
    EXPECT_EQ(fromB->added, std::vector<std::string>{"id:qx1"});
    EXPECT_EQ(idsIn(*fromA->text), (std::vector<std::string>{"id:qx1", "id:qx3", R"(json:{"p":"x","s":5})", "id:qx2"}));
    EXPECT_EQ(foldSessions(*fromA->text, *sessionsOf(b), kNowMs)->text, std::nullopt) << "idempotent";
    EXPECT_EQ(SortedJson::parse(*fromA->text)["sessions"][1]["note"], nullptr) << "the log's own version of qx3 stays";
}

TEST(FoldSessions, TheMainLogsMembersStayAndACopysOwnAreNotTaken) {
    const std::string log = R"({"v":2,"projects":{"o":"Ostrel"},"running":{"p":"o"},"theirs":[1],"sessions":[]})";
    const std::string copy = R"({"v":9,"projects":{},"running":null,"other":true,"sessions":[{"id":"qx7","s":7}]})";
    const auto folded = foldSessions(log, *sessionsOf(copy), kNowMs);
    ASSERT_TRUE(folded && folded->text);
    const auto out = SortedJson::parse(*folded->text);
    EXPECT_EQ(out["v"], 2);
    EXPECT_EQ(out["projects"], SortedJson::parse(R"({"o":"Ostrel"})"));
    EXPECT_EQ(out["running"], SortedJson::parse(R"({"p":"o"})"));
    EXPECT_EQ(out["theirs"], SortedJson::parse("[1]"));
    EXPECT_FALSE(out.contains("other"));
    EXPECT_EQ(out["updated"], kNowMs);
    EXPECT_EQ(out["sessions"].size(), 1u);
}

TEST(FoldSessions, WhatIsNotALogIsNoCopyToTakeFromNorALogToWrite) {
    for (const char* text : {"", "[]", "{\"sessions\":{}}", "{\"sessions\":[1]", "\xff"}) {
        EXPECT_EQ(sessionsOf(text), std::nullopt) << text;
        EXPECT_EQ(foldSessions(std::string_view(text), {session(R"({"id":"qx1"})")}, kNowMs), std::nullopt) << text;
    }
}

// A big log is spliced into, not merged whole; for a log in the layout
// Ostrel writes, the bytes must be the same either way.
TEST(SpliceSessions, TheSameBytesAsTheWholeMerge) {
    const char* logs[] = {
        R"({"sessions":[]})",
        R"({"v":1,"sessions":[{"id":"qx1","s":1}]})",
        R"({"projects":{"o":"O"},"running":{"p":"o","s":1},"sessions":[{"id":"qx1","s":1},
            {"id":"qx2","s":2,"x":[1,{"y":[]}]}],"updated":5.5,"v":1,"zeta":{"a":[1,2]}})",
        R"({"sessions":[{"id":"qx1","s":1}],"tags":[1],"v":2})",
        R"({"alpha":"\u00e9\"","sessions":[{"id":"qx1","note":"a\nb","s":1}]})",
        R"({"sessions":[{"id":"qx1","s":1}],"updated":1})",
    };
    const std::vector<std::vector<SortedJson>> batches = {
        {session(R"({"id":"qx9","p":"o","s":9.5,"e":70000.0,"note":"n\"x","src":"tavik"})")},
        {session(R"({"id":"qx1","s":1})")},
        {session(R"({"id":"qx8","s":8})"), session(R"({"id":"qx1","s":1})"), session(R"({"id":"qx7","s":7})")},
        {session(R"({"id":"late","s":"yesterday"})"), session(R"({"id":"qx6","s":6})")},  // another tool's odd start
    };
    for (const char* log : logs) {
        const std::string text = *writeSortedJson(SortedJson::parse(log), 2);
        for (const auto& records : batches) {
            const auto whole = foldSessions(text, records, kNowMs);
            auto scan = scanLog(text);
            ASSERT_TRUE(scan) << log;
            const auto spliced = spliceSessions(text, *scan, records, kNowMs, true);
            ASSERT_TRUE(spliced) << log;
            EXPECT_EQ(spliced->text, whole->text) << log;
            EXPECT_EQ(spliced->added, whole->added) << log;
            if (!spliced->text) continue;
            // The next append finds its places again without a parse.
            scan->added(spliced->added);
            ASSERT_TRUE(locateIn(*spliced->text, *scan)) << log;
            const std::vector<SortedJson> next = {session(R"({"id":"qx10","s":10})")};
            EXPECT_EQ(spliceSessions(*spliced->text, *scan, next, kNowMs + 1, false)->text,
                      foldSessions(*spliced->text, next, kNowMs + 1)->text)
                << log;
        }
    }
    auto scan = scanLog(*writeSortedJson(SortedJson::parse(logs[2]), 2));
    EXPECT_EQ(scan->running, "o");
}

TEST(SpliceSessions, OtherLayoutsAreLeftToTheWholeMerge) {
    for (const std::string& text : {
             std::string(R"({"sessions":[{"id":"qx1"}],"v":1})"),               // compact
             std::string("{\n  \"sessions\": [\n    {\"s\": 1}\n  ]\n}"),       // a session without an id
             std::string("{\n  \"sessions\": [],\n  \"updated\": \"now\"\n}"),  // not a number
             std::string("{\n  \"sessions\": {}\n}"),
             std::string("{\n  \"sessions\": []\n} x"),
         })
        EXPECT_EQ(scanLog(text), std::nullopt) << text;
    // The closing of a list inside the last session sits where the sessions' own would.
    const std::string fooled = "{\n  \"sessions\": [\n{\"id\": \"qx1\", \"x\": [1\n  ]}\n],\n  \"v\": 1\n}";
    auto scan = scanLog(fooled);
    ASSERT_TRUE(scan);
    EXPECT_EQ(spliceSessions(fooled, *scan, {session(R"({"id":"qx2"})")}, kNowMs, true), std::nullopt);
}

// Both computers' pages count from the log: Ostrel's own blocks of a
// minute or more, by local day and by project.
TEST(TimeConfigOf, TalliesOstrelsBlocksByDayAndProject) {
    fake::ZoneScope zone{"UTC"};
    const std::string log = R"({"projects":{"o":"O"},"running":null,"sessions":[
        {"id":"qx1","p":"o","s":1772400000000,"e":1772401500000,"src":"tavik"},
        {"id":"qx2","p":"o","s":1772486400000,"e":1772487000000.5,"src":"tavik"},
        {"id":"qx3","p":"w","s":1772486400000,"e":1772486459999,"src":"tavik"},
        {"id":"cli1","p":"o","s":1772400000000,"e":1772403600000,"src":"cli"},
        {"id":"qx4","s":1772486500000,"e":1772486600000,"src":"tavik"}, 7]})";
    const auto config = timeConfigOf(log);
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["projects"], Json::parse(R"({"o":"O"})"));
    EXPECT_FALSE(config->contains("running"));
    EXPECT_EQ((*config)["tally"], Json::parse(R"({"blocks":3,"focused":2200000.5,
        "projects":{"":100000.0,"o":2100000.5},"days":{"2026-03-01":1,"2026-03-02":2},
        "dayMs":{"2026-03-01":1500000.0,"2026-03-02":700000.5}})"));
    EXPECT_FALSE(timeConfigOf(R"({"sessions":[{"src":"cli","s":0,"e":600000}]})")->contains("tally"))
        << "no block of Ostrel's: the page counts from its own";
    EXPECT_EQ(timeConfigOf("[1]"), std::nullopt);
}

TEST(FoldInbox, OstrelsDoneLinesComeAcrossInTimeOrderAndNothingElse) {
    const std::string inbox = "# Inbox\n\n- Ostrel: DONE t1 \u2014 A (2026-03-02 09:00)\n";
    struct Case {
        const char* name;
        std::string copy;
        std::string append;
        bool otherLines;
    } cases[] = {
        {"the same", inbox, "", false},
        {"older", "# Inbox\n", "", false},
        {"two of its own, out of order",
         inbox + "\n- Ostrel: DONE t3 \u2014 C (2026-03-02 11:00)\n\n- Ostrel: DONE t2 \u2014 B (2026-03-02 10:00)\r\n",
         "\n- Ostrel: DONE t2 \u2014 B (2026-03-02 10:00)\n\n- Ostrel: DONE t3 \u2014 C (2026-03-02 11:00)\n", false},
        {"the user's line too", inbox + "- [ ] call the bank\n\n- Ostrel: DONE t2 \u2014 B (2026-03-02 10:00)\n",
         "\n- Ostrel: DONE t2 \u2014 B (2026-03-02 10:00)\n", true},
    };
    for (const auto& c : cases) {
        const FoldedInbox folded = foldInboxCopy(inbox, c.copy);
        EXPECT_EQ(folded.append, c.append) << c.name;
        EXPECT_EQ(folded.otherLines, c.otherLines) << c.name;
    }
}

TEST(Journal, EntriesAndATornLastLine) {
    const std::string text = journalSession(session(R"({"id":"qx1"})")) + journalDone("- Ostrel: DONE a", 5) +
                             journalDone("- Ostrel: DONE b", 6) + journalNoted("- Ostrel: DONE a") + "{\"sess";
    const JournalEntries entries = readJournal(text);
    ASSERT_EQ(entries.sessions.size(), 1u);
    EXPECT_EQ(entries.sessions[0]["id"], "qx1");
    ASSERT_EQ(entries.notes.size(), 2u);
    EXPECT_EQ(entries.notes[0].line, "- Ostrel: DONE a");
    EXPECT_TRUE(entries.notes[0].noted);
    EXPECT_EQ(entries.notes[1].at, 6);
    EXPECT_FALSE(entries.notes[1].noted);
}

TEST(MachineId, AStableKeyedHashNeverTheIdItself) {
    fake::TempDir dir;
    const std::string raw = "0123456789abcdef0123456789abcdef";
    fake::writeText(dir / "machine-id", raw + "\n");
    fake::writeText(dir / "other-id", "fedcba9876543210fedcba9876543210\n");
    const std::string id = appMachineId({dir / "machine-id"}, dir / "kept");
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(raw.find(id.substr(0, 8)), std::string::npos);
    EXPECT_EQ(appMachineId({dir / "missing", dir / "machine-id"}, dir / "kept"), id);
    EXPECT_NE(appMachineId({dir / "other-id"}, dir / "kept"), id);
    EXPECT_FALSE(fs::exists(dir / "kept"));

    fake::writeText(dir / "bad-id", "not an id\n");
    const std::string made = appMachineId({dir / "bad-id"}, dir / "kept");
    EXPECT_EQ(appMachineId({}, dir / "kept"), made) << "a made id is kept for the next start";
}

TEST(SharedFiles, AReplaceLosesToAWriterWhoCameBetween) {
    fake::TempDir dir;
    const fs::path file = dir / "log.json";
    fake::writeText(file, "one");
    std::optional<FileIdentity> seen;
    ASSERT_EQ(readFile(file, {}, &seen), "one");
    fake::writeText(dir / "theirs", "two");
    fs::rename(dir / "theirs", file);  // another tool's atomic write
    EXPECT_EQ(replaceFileIfUnchanged(file, "mine", seen), Replaced::changed);
    EXPECT_EQ(readFile(file, {}, &seen), "two");
    EXPECT_EQ(replaceFileIfUnchanged(file, "merged", seen), Replaced::done);
    EXPECT_EQ(readFile(file), "merged");
    EXPECT_EQ(replaceFileIfUnchanged(dir / "new.json", "x", std::nullopt), Replaced::done);
    EXPECT_EQ(replaceFileIfUnchanged(dir / "new.json", "y", std::nullopt), Replaced::changed) << "made meanwhile";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary left";
}

TEST(SharedFiles, OneLockHolderAtATime) {
    fake::TempDir dir;
    auto first = FileLock::take(dir / "log.lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(FileLock::take(dir / "log.lock", std::chrono::milliseconds(50)));
    first.reset();
    EXPECT_TRUE(FileLock::take(dir / "log.lock", std::chrono::milliseconds(0)));
    EXPECT_FALSE(FileLock::take(dir / "no-folder" / "log.lock", std::chrono::milliseconds(0)));
}

class SharedLogTest : public fake::WorkspaceTest {
protected:
    fs::path logFile() const { return folder() / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json"; }
    fs::path journal() const { return folder() / "00_ADMIN" / "ostrel" / "journal-a1a1a1a1a1a1a1a1.jsonl"; }
    fs::path inbox() const { return folder() / "TASK-INBOX.md"; }
    fs::path besideLog(const std::string& name) const { return logFile().parent_path() / name; }
    void settle() {
        while (platform.mainLoop.runBackground() + platform.mainLoop.runPosted() > 0) {
        }
    }
    void block(double start, const std::string& p = "ostrel") {
        postFromPage({{"t", "timelog"}, {"entry", {{"p", p}, {"s", start}, {"e", start + 60000}}}});
        settle();
    }
    void refresh() {
        postFromPage({{"t", "ready"}});
        settle();
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        const Json log = Json::parse(*readFile(logFile()));
        for (const auto& s : log["sessions"]) out.push_back(s.value("id", "?"));
        return out;
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const auto& e : platform.web->evaluated)
            if (e.find("timeLogNotice") != std::string::npos) out.push_back(e);
        return out;
    }
};

TEST_F(SharedLogTest, AfterEachWriteThePageGetsTheTallyAfresh) {
    block(1772400000000.0);
    std::vector<std::string> calls;
    for (const auto& e : platform.web->evaluated)
        if (e.starts_with("window.TAVIK&&TAVIK.time(")) calls.push_back(e);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("\"tally\":{\"blocks\":1,\"focused\":60000.0"), std::string::npos) << calls[0];
    block(1772400000000.0);
    EXPECT_EQ(std::count_if(platform.web->evaluated.begin(), platform.web->evaluated.end(),
                            [](const auto& e) { return e.starts_with("window.TAVIK&&TAVIK.time("); }),
              1)
        << "nothing written, nothing sent";
}

TEST_F(SharedLogTest, AnotherComputersCopyIsMergedOnceAndGoes) {
    fake::writeText(logFile(), R"({"v":1,"sessions":[{"id":"qx1000","s":1000}],"keep":"x"})");
    const fs::path copy = besideLog("corvant-hq-time-log.sync-conflict-20260302-091500-ABCDE27.json");
    fake::writeText(copy, R"({"v":1,"sessions":[{"id":"qx1000","s":1000},{"id":"qx2000","s":2000,"src":"tavik"}]})");
    const fs::path broken = besideLog("corvant-hq-time-log (conflicted copy 2026-03-02 091500).json");
    fake::writeText(broken, R"({"sessions":)");
    block(3000);
    EXPECT_EQ(ids(), (std::vector<std::string>{"qx1000", "qx2000", "qx3000"}));
    EXPECT_EQ(Json::parse(*readFile(logFile()))["keep"], "x");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(readFile(broken), R"({"sessions":)") << "not a log: left for the user";
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0], "window.TAVIK&&TAVIK.timeLogNotice({\"added\":1,\"pending\":0,\"attention\":\"The time "
                            "log's conflict copy corvant-hq-time-log (conflicted copy 2026-03-02 091500).json is not "
                            "a time log Ostrel can read; it was left in place.\"})");
    refresh();
    EXPECT_EQ(notices().size(), 1u) << "nothing new to tell";
}

// A tool that rewrote the log from an old copy (or a sync tool's eleventh
// conflict) dropped a record: this computer's journal puts it back.
TEST_F(SharedLogTest, TheJournalResuppliesALostRecord) {
    block(1000);
    block(2000);
    fake::writeText(logFile(), R"({"v":1,"sessions":[{"id":"qx2000","s":2000},{"id":"theirs"}]})");
    refresh();
    EXPECT_EQ(ids(), (std::vector<std::string>{"qx2000", "theirs", "qx1000"}));
    EXPECT_EQ(readJournal(*readFile(journal())).sessions.size(), 2u);
}

TEST_F(SharedLogTest, ABlockThatCannotBeWrittenWaitsAndIsToldOnce) {
    fake::writeText(logFile(), R"({"v":1,"sessions":[]})");
    ::chmod(logFile().c_str(), 0444);
    block(1000);
    block(2000);
    EXPECT_EQ(ids(), std::vector<std::string>{});
    EXPECT_EQ(notices(), (std::vector<std::string>{
                             "window.TAVIK&&TAVIK.timeLogNotice({\"added\":0,\"pending\":1,\"attention\":null})",
                             "window.TAVIK&&TAVIK.timeLogNotice({\"added\":0,\"pending\":2,\"attention\":null})"}));
    ::chmod(logFile().c_str(), 0644);
    EXPECT_EQ(platform.mainLoop.fireEvery(std::chrono::seconds(30)), 1) << "one retry armed";
    settle();
    EXPECT_EQ(ids(), (std::vector<std::string>{"qx1000", "qx2000"}));
    EXPECT_EQ(notices().back(), "window.TAVIK&&TAVIK.timeLogNotice({\"added\":0,\"pending\":0,\"attention\":null})");
    EXPECT_EQ(platform.mainLoop.fireEvery(std::chrono::seconds(30)), 0) << "nothing waits: no retry";
}

// The workspace's disk is gone (unplugged, or its mount stalled): the block
// waits outside it and reaches the log when the folder is back.
TEST_F(SharedLogTest, ABlockWaitsOutsideAWorkspaceThatIsAway) {
    const fs::path away = platform.temp / "away";
    fs::rename(folder(), away);
    block(1000);
    EXPECT_TRUE(fs::exists(platform.dataPath() / "waiting-records.jsonl"));
    EXPECT_EQ(notices().back(), "window.TAVIK&&TAVIK.timeLogNotice({\"added\":0,\"pending\":1,\"attention\":null})");
    fs::rename(away, folder());
    platform.mainLoop.fireEvery(std::chrono::seconds(30));
    settle();
    EXPECT_EQ(ids(), std::vector<std::string>{"qx1000"});
    EXPECT_FALSE(fs::exists(platform.dataPath() / "waiting-records.jsonl"));
    EXPECT_EQ(readJournal(*readFile(journal())).sessions.size(), 1u);
}

TEST_F(SharedLogTest, ALogThatIsNoLogKeepsItsBytesAndTheBlockWaits) {
    fake::writeText(logFile(), "{\"sessions\":{}}");
    block(1000);
    EXPECT_EQ(readFile(logFile()), "{\"sessions\":{}}");
    EXPECT_EQ(
        notices().back(),
        "window.TAVIK&&TAVIK.timeLogNotice({\"added\":0,\"pending\":1,\"attention\":\"The time log "
        "corvant-hq-time-log.json is not a time log Ostrel can add to; your blocks wait in Ostrel's journal.\"})");
    fake::writeText(logFile(), "{\"sessions\":[]}");
    platform.mainLoop.fireEvery(std::chrono::seconds(30));
    settle();
    EXPECT_EQ(ids(), std::vector<std::string>{"qx1000"});
}

TEST_F(SharedLogTest, InboxCopiesAndNotesThatCouldNotBeWritten) {
    fake::writeText(inbox(), "# Inbox\n");
    const fs::path mine = folder() / "TASK-INBOX.sync-conflict-20260302-091500-ABCDE27.md";
    fake::writeText(mine, "# Inbox\n\n- Ostrel: DONE t9 \u2014 Theirs (2026-03-01 08:00)\n");
    const fs::path userEdited = folder() / "TASK-INBOX (laptop's conflicted copy 2026-03-02).md";
    fake::writeText(userEdited, "# Inbox\n- [ ] new idea\n");
    postFromPage({{"t", "hqdone"}, {"id", "t1"}, {"title", "Ship"}});
    settle();
    const auto text = *readFile(inbox());
    EXPECT_TRUE(text.starts_with("# Inbox\n\n- Ostrel: DONE t1 \u2014 Ship ("));
    EXPECT_TRUE(text.ends_with("\n\n- Ostrel: DONE t9 \u2014 Theirs (2026-03-01 08:00)\n")) << text;
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(userEdited));
    EXPECT_NE(notices().back().find("left for you to merge"), std::string::npos);

    // Something that is no file stands where the inbox was, for a while.
    fs::remove(inbox());
    fs::create_directory(inbox());
    postFromPage({{"t", "hqdone"}, {"id", "t2"}, {"title", "Later"}});
    settle();
    EXPECT_NE(notices().back().find("\"pending\":1"), std::string::npos);
    fs::remove(inbox());
    fake::writeText(inbox(), text);
    refresh();
    refresh();
    const auto after = *readFile(inbox());
    EXPECT_EQ(after.find("DONE t2"), after.rfind("DONE t2")) << "written once";
    EXPECT_NE(after.find("DONE t2"), std::string::npos);
}

// A sync tool that replaced the inbox just as the note was appended dropped
// it: written again that day; a day on, a line the user cleared stays cleared.
TEST_F(SharedLogTest, ANoteLostSoonAfterIsWrittenAgainButNotOnceItIsOld) {
    fake::writeText(inbox(), "# Inbox\n");
    postFromPage({{"t", "hqdone"}, {"id", "t1"}, {"title", "Ship"}});
    settle();
    ASSERT_NE(readFile(inbox())->find("DONE t1"), std::string::npos);
    fake::writeText(inbox(), "# Inbox\n- [ ] theirs\n");
    refresh();
    const auto again = *readFile(inbox());
    EXPECT_TRUE(again.starts_with("# Inbox\n- [ ] theirs\n\n- Ostrel: DONE t1")) << again;
    EXPECT_EQ(again.find("DONE t1"), again.rfind("DONE t1"));

    platform.fakeClock.advance(std::chrono::hours(25));
    fake::writeText(inbox(), "# Inbox\n");
    refresh();
    EXPECT_EQ(readFile(inbox()), "# Inbox\n");
}

}  // namespace
}  // namespace ostrel
