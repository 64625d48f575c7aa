#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "timelog/time_log_merge.h"
#include "workspace_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr double kNowMs = 1772442000000.0;  // the fake clock
const double kStart = 1772400000000.0;

Json entry(const std::string& p, const Json& s, const Json& e) { return {{"p", p}, {"s", s}, {"e", e}}; }
Json block(const std::string& p = "ostrel", double ms = 60000) { return entry(p, kStart, kStart + ms); }

// The sessions of a merge into this log text, or "unchanged" when nothing is to be written.
std::string sessionsAfter(std::optional<std::string_view> log, const Json& e) {
    auto text = mergeTimeLog(log, e, kNowMs);
    return text ? Json::parse(*text)["sessions"].dump() : "unchanged";
}

struct EntryCase {
    const char* name;
    Json entry;
    std::string sessions;  // after merging into an empty log
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class TimeEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TimeEntryTest, MergesIntoAnEmptyLog) {
    EXPECT_EQ(sessionsAfter(R"({"sessions":[]})", GetParam().entry), GetParam().sessions);
}

const std::string kMinute =
    R"([{"e":1772400060000.0,"id":"qx1772400000000","note":"","p":"ostrel","s":1772400000000.0,"src":"tavik"}])";

INSTANTIATE_TEST_SUITE_P(
    Entries, TimeEntryTest,
    ::testing::Values(
        EntryCase{"ExactlyAMinute", block(), kMinute},
        EntryCase{"AMillisecondShort", block("ostrel", 59999), "unchanged"},
        EntryCase{"EndBeforeStart", block("ostrel", -60000), "unchanged"},
        EntryCase{
            "NoteKept",
            [] {
                auto e = block();
                e["note"] = "Draft \"x\"";
                return e;
            }(),
            R"([{"e":1772400060000.0,"id":"qx1772400000000","note":"Draft \"x\"","p":"ostrel","s":1772400000000.0,"src":"tavik"}])"},
        EntryCase{"NoteNotTextIsEmpty",
                  [] {
                      auto e = block();
                      e["note"] = 5;
                      return e;
                  }(),
                  kMinute},
        EntryCase{"OtherMembersIgnored",
                  [] {
                      auto e = block();
                      e["src"] = "me";
                      e["id"] = "x";
                      return e;
                  }(),
                  kMinute},
        EntryCase{"IntegersStayIntegers", entry("a", 1005, 61005),
                  R"([{"e":61005,"id":"qx1005","note":"","p":"a","s":1005,"src":"tavik"}])"},
        EntryCase{"IdTruncatesTowardZero", entry("a", 1005.5, 70000),
                  R"([{"e":70000,"id":"qx1005","note":"","p":"a","s":1005.5,"src":"tavik"}])"},
        EntryCase{"NegativeStart", entry("a", -1005.5, 70000),
                  R"([{"e":70000,"id":"qx-1005","note":"","p":"a","s":-1005.5,"src":"tavik"}])"},
        EntryCase{
            "LargestStart", entry("a", 9223372036854775807, 1e19),
            R"([{"e":1e+19,"id":"qx9223372036854775807","note":"","p":"a","s":9223372036854775807,"src":"tavik"}])"},
        EntryCase{"StartBeyondInt64", entry("a", 9223372036854775808.0, 1e20), "unchanged"},
        EntryCase{"StartBelowInt64", entry("a", -1e19, 0), "unchanged"},
        EntryCase{"UnsignedStartBeyondInt64", entry("a", 18446744073709551615u, 1e20), "unchanged"},
        EntryCase{"InfiniteStart", entry("a", -std::numeric_limits<double>::infinity(), 0), "unchanged"},
        EntryCase{"InfiniteEnd", entry("a", 0, std::numeric_limits<double>::infinity()), "unchanged"},
        EntryCase{"EmptyProject", block(""), "unchanged"},
        EntryCase{"ProjectNotText", Json{{"p", 3}, {"s", kStart}, {"e", kStart + 60000}}, "unchanged"},
        EntryCase{"NoProject", Json{{"s", kStart}, {"e", kStart + 60000}}, "unchanged"},
        EntryCase{"StartNotANumber", entry("a", "1772400000000", kStart + 60000), "unchanged"},
        EntryCase{"NoEnd", Json{{"p", "a"}, {"s", kStart}}, "unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeLogMerge, WhatIsAlreadyThereDecides) {
    const Json b = block("ostrel");
    struct Case {
        const char* log;
        bool recorded;
    } cases[] = {
        {R"({"sessions":[{"id":"qx1772400000000","p":"other"}]})", false},  // same start, other project
        {R"({"sessions":[{"id":1772400000000}, "qx1772400000000", {"ID":"qx1772400000000"}]})", true},
        {R"({"running":{"p":"ostrel","s":1}})", false},
        {R"({"running":{"p":"other"}})", true},
        {R"({"running":null})", true},
        {R"({"running":"ostrel"})", true},
        {R"({"running":{"p":["ostrel"]}})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(mergeTimeLog(c.log, b, kNowMs).has_value(), c.recorded) << c.log;
}

TEST(TimeLogMerge, LogsThatAreNotOursToReplaceAreRefused) {
    for (const char* log : {"", "{", "[]", "[{\"sessions\":[]}]", "42", "\"log\"", "{\"sessions\":[]} x",
                            "{\"sessions\":{}}", "{\"sessions\":null}", "{\"sessions\":\"\"}", "{\"a\":\"\xff\"}",
                            "{\"sessions\":[],}", "{\"sessions\":[]} // kept"}) {
        EXPECT_EQ(mergeTimeLog(log, block(), kNowMs), std::nullopt) << log;
    }
}

TEST(TimeLogMerge, KeepsEveryMemberAndSortsEveryObject) {
    const std::string log = R"({"zeta":{"b":[{"y":1,"x":2}],"a":2.5},"v":3,"projects":{"o":"Ostrel"},
        "sessions":[{"src":"other","id":"w1","when":"yesterday"},7],"running":null,"updated":1.5,"alpha":"é"})";
    const auto text = mergeTimeLog(log, block(), kNowMs);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({
  "alpha": "é",
  "projects": {
    "o": "Ostrel"
  },
  "running": null,
  "sessions": [
    {
      "id": "w1",
      "src": "other",
      "when": "yesterday"
    },
    7,
    {
      "e": 1772400060000.0,
      "id": "qx1772400000000",
      "note": "",
      "p": "ostrel",
      "s": 1772400000000.0,
      "src": "tavik"
    }
  ],
  "updated": 1772442000000.0,
  "v": 3,
  "zeta": {
    "a": 2.5,
    "b": [
      {
        "x": 2,
        "y": 1
      }
    ]
  }
})");
}

TEST(TimeLogMerge, NoFileStartsAVersionOneLog) {
    EXPECT_EQ(Json::parse(*mergeTimeLog(std::nullopt, block(), kNowMs)),
              Json::parse(R"({"sessions":)" + kMinute + R"(,"updated":1772442000000.0,"v":1})"));
    EXPECT_EQ(sessionsAfter(R"({"v":2})", block()), kMinute) << "no sessions yet";
}

TEST(TimeConfig, OnlyProjectsAndARealRunningBlock) {
    EXPECT_EQ(timeConfig(Json::parse(R"({"v":1,"sessions":[1],"updated":2,"projects":null,"running":null})")),
              Json::parse(R"({"projects":null})"));
    EXPECT_EQ(timeConfig(Json::parse(R"({"projects":["a"],"running":{"p":"a","s":1}})")),
              Json::parse(R"({"projects":["a"],"running":{"p":"a","s":1}})"));
    EXPECT_EQ(timeConfig(Json::parse(R"({"running":0})")), Json::parse(R"({"running":0})"));
    EXPECT_EQ(timeConfig(Json::object()), Json::object());
}

class TimeLogTest : public fake::WorkspaceTest {
protected:
    fs::path logFile() const { return folder() / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json"; }
    // Posts the block and lets the background work it started finish; how much there was.
    int append(const Json& e) {
        postFromPage({{"t", "timelog"}, {"entry", e}});
        const int ran = platform.mainLoop.runBackground();
        platform.mainLoop.runPosted();
        return ran;
    }
};

TEST_F(TimeLogTest, FirstBlockCreatesTheFoldersAndTheLog) {
    EXPECT_EQ(append(block()), 1) << "written off the main loop";
    ASSERT_TRUE(fs::exists(logFile()));
    const Json log = Json::parse(*readFile(logFile()));
    EXPECT_EQ(log["v"], 1);
    EXPECT_EQ(log["updated"], kNowMs);
    EXPECT_EQ(log["sessions"].dump(), kMinute);
    EXPECT_EQ(app.timeLog().path(), logFile());
}

TEST_F(TimeLogTest, ARepeatedPostLeavesTheFileAlone) {
    append(block());
    const auto first = readFile(logFile());
    platform.fakeClock.advance(std::chrono::minutes(5));
    append(block());
    EXPECT_EQ(readFile(logFile()), first) << "\"updated\" included";
    append(block("other"));
    EXPECT_EQ(readFile(logFile()), first) << "the id is the start time alone";
}

TEST_F(TimeLogTest, WhatIsNotALogIsLeftByteForByte) {
    for (const std::string original : {"", "{\"sessions\":[]", "[{\"v\":1}]", "{\"v\":1,\"sessions\":{\"a\":1}}",
                                       "{\"sessions\":null}", "not json \xff", "{\"sessions\":[]} trailing"}) {
        fake::writeText(logFile(), original);
        append(block());
        EXPECT_EQ(readFile(logFile()), original);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(logFile().parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"corvant-hq-time-log.json", "corvant-hq-time-log.json.lock"}))
            << "nothing half-written beside it";
    }
}

TEST_F(TimeLogTest, ALogThatCannotBeReadIsLeftAlone) {
    fake::writeText(logFile() / "inside", "x");  // a folder where the log should be
    append(block());
    EXPECT_TRUE(fs::is_directory(logFile()));
    EXPECT_EQ(readFile(logFile() / "inside"), "x");
}

// The log is shared with other tools: a link to it stays a link, and a log
// made read-only stays as it is.
TEST_F(TimeLogTest, ALinkedLogIsWrittenThroughAndAReadOnlyOneIsKept) {
    const fs::path shared = platform.temp / "elsewhere" / "log.json";
    fake::writeText(shared, R"({"v":1,"sessions":[],"theirs":true})");
    fs::create_directories(logFile().parent_path());
    fs::create_symlink(shared, logFile());
    append(block());
    EXPECT_TRUE(fs::is_symlink(logFile()));
    const Json log = Json::parse(*readFile(shared));
    EXPECT_EQ(log["sessions"].size(), 1u);
    EXPECT_EQ(log["theirs"], true);

    const std::string before = *readFile(shared);
    ::chmod(shared.c_str(), 0444);
    append(entry("ostrel", kStart + 3'600'000, kStart + 3'660'000));
    EXPECT_EQ(readFile(shared), before);
    EXPECT_TRUE(fs::is_symlink(logFile()));
}

TEST_F(TimeLogTest, NothingWithoutAFolderOrAValidBlock) {
    EXPECT_EQ(append(block("ostrel", 59999)), 0);
    EXPECT_EQ(append(Json{{"p", "ostrel"}}), 0);
    EXPECT_TRUE(fs::is_empty(folder()));
    platform.fakeSettings.setUser("claudeFolder", "");
    append(block());
    EXPECT_TRUE(fs::is_empty(folder()));
    EXPECT_FALSE(fs::exists(platform.dataPath() / "waiting-records.jsonl")) << "no workspace: nothing is kept";
    platform.fakeSettings.setUser("claudeFolder", (platform.temp / "gone").string());
    append(block());
    EXPECT_FALSE(fs::exists(platform.temp / "gone"));
    EXPECT_EQ(app.timeLog().path(), std::nullopt);
}

TEST_F(TimeLogTest, ConfigurationForThePage) {
    EXPECT_EQ(app.timeLog().configJson(), "{}") << "no log";
    fake::writeText(logFile(), R"({"running":null,"projects":[{"key":"a","name":"</script>"}],"sessions":[1]})");
    EXPECT_EQ(app.timeLog().configJson(), R"({"projects":[{"key":"a","name":"</script>"}]})");
    fake::writeText(logFile(), R"({"running":{"p":"a"},"updated":5})");
    EXPECT_EQ(app.timeLog().configJson(), R"({"running":{"p":"a"}})");
    for (const char* notALog : {"[1]", "{\"projects\":[1]};alert(1)", "{\"projects\":[1]"}) {
        fake::writeText(logFile(), notALog);
        EXPECT_EQ(app.timeLog().configJson(), "{}") << notALog;
    }
    platform.fakeSettings.setUser("claudeFolder", "");
    EXPECT_EQ(app.timeLog().configJson(), "{}");
}

TEST_F(TimeLogTest, BootScriptCarriesTheConfiguration) {
    fake::writeText(logFile(), R"({"projects":["a"]})");
    EXPECT_NE(app.page().bootScript().find("window.TAVIK_TIME={\"projects\":[\"a\"]};\n"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
