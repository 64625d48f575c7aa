/*
 * Checks which records hqDigest picks out of a dashboard's text, in what order, and with which
 * fields. The text is read line by line; a line that is one strict JSON object with a task id goes
 * to the focus list, to the ranked to-do list or to neither. A large table of cases compares only
 * the joined ids, which shows choice and order at once, and the tests after it cover the limit,
 * the copied fields, the timestamp and the date cutoff. The moment is passed in and the time zone
 * is set by the tests where the cutoff matters, since it depends on both.
 */
#include "workspace/hq_digest.h"

#include <gtest/gtest.h>

#include "fake/zone_scope.h"

namespace ostrel {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-03-02 09:00 UTC. Three days earlier is 2026-02-27, the due cutoff.
const system_clock::time_point kNow{seconds(1772442000)};

// A record line as the dashboard writes it: compact, "id" first, one comma.
std::string record(const Json& members) { return members.dump() + ","; }

// Members of `more` are merged in after id and title. The line must open with the id to be read at
// all, so this relies on Json keeping insertion order; sorted names would put "column" first. A
// member that repeats id or title replaces its value.
std::string task(const std::string& id, Json more = Json::object()) {
    Json t = {{"id", id}, {"title", "Task " + id}};
    t.update(more);
    return record(t);
}

// Puts the records inside a small page, one to a line. The markup and script lines around them
// must be passed over without a trace in the result.
std::string lines(std::initializer_list<std::string> each) {
    std::string text = "<html>\n<script>\nconst board = [\n";
    for (const auto& l : each) text += l + "\n";
    return text + "];\n</script>\n</html>\n";
}

// The ids of one list, joined by commas.
std::string ids(const Json& list) {
    std::string out;
    for (const auto& t : list) out += (out.empty() ? "" : ",") + t["id"].get<std::string>();
    return out;
}

// Both expected lists are ids joined by commas, in the order the digest must give them; an empty
// string stands for an empty list.
struct DigestCase {
    const char* name;
    std::string dashboard;
    std::string focus;
    std::string todo;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

// The cutoff is a local date, so the zone is pinned for each case. At 09:00 UTC it is still the
// day before in a zone ten hours behind, and the cutoff would move from 27 to 26 February.
class DigestListsTest : public ::testing::TestWithParam<DigestCase> {
    fake::ZoneScope zone{"UTC"};
};

// A task that is done or parked is in neither list. Otherwise a focus flag of true, 1 or 1.0 puts
// it in the focus list alone, whatever its priority or due date; 2 and "true" are no flags. The
// remaining tasks need a reason to be in the to-do list and must not be due before the cutoff.
TEST_P(DigestListsTest, PicksAndRanksTheRecords) {
    const Json digest = hqDigest(GetParam().dashboard, kNow);
    EXPECT_EQ(ids(digest["focus"]), GetParam().focus);
    EXPECT_EQ(ids(digest["todo"]), GetParam().todo);
}

// These are the three reasons for the to-do list. They also set its order: critical first, then
// high, then doing. The match is exact, so "High" is no reason.
const Json doing = {{"column", "doing"}};
const Json high = {{"priority", "high"}};
const Json critical = {{"priority", "critical"}};

// Fourteen critical tasks due on one day: a list no task of lower rank enters.
std::string fullOfCritical() {
    // With the list full, a newcomer gets in only by ranking before its last entry. In the case
    // that uses this, t22 and t23 are critical and due earlier, so they push out t112 and t113.
    // The high t20, the undated t24 and t25, due a day later, stay out. Ids start at 100 to keep
    // clear of those.
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += task("t" + std::to_string(100 + i), {{"priority", "critical"}, {"due", "2026-03-10"}}) + "\n";
    return text;
}

// Within one rank, tasks with a due text come first, ordered by that text, and ties keep file
// order. So the high tasks run t4, t8 (both 5 March), t2 (10 March), t5 (undated). Dates are
// compared as text: "soon" and "later" sort after any digits and pass the cutoff, while a numeric
// due counts as none. Trailing commas are dropped only at the very end of a line. A carriage
// return after one keeps it in place, so the line is no longer a single object and is skipped;
// without a comma the carriage return is harmless JSON whitespace.
INSTANTIATE_TEST_SUITE_P(
    Dashboards, DigestListsTest,
    ::testing::Values(
        DigestCase{"Empty", "", "", ""},
        DigestCase{"IndentedWithOneOrManyCommas",
                   R"(  	{"id":"t1","title":"A","column":"doing"},
	{"id":"t2","title":"B","column":"doing"},,,
{"id":"t3","title":"C","column":"doing"})",
                   "", "t1,t2,t3"},
        DigestCase{"UnicodeSpaceSeparatorsAreTrimmed",
                   "\u00a0\u3000{\"id\":\"t1\",\"title\":\"A\",\"column\":\"doing\"},\u2003\u202f\n", "", "t1"},
        DigestCase{"OtherBreaksAreNotTrimmed",
                   "{\"id\":\"t1\",\"title\":\"A\",\"column\":\"doing\"},\u2028\n"
                   "\v{\"id\":\"t2\",\"title\":\"B\",\"column\":\"doing\"}\n",
                   "", ""},
        DigestCase{
            "OpeningMustBeExact",
            lines({R"({"title":"A","id":"t1","column":"doing"},)", R"({ "id":"t2","title":"B","column":"doing"},)",
                   R"({"id" :"t3","title":"C","column":"doing"},)", R"({"id": "t4","title":"D","column":"doing"},)",
                   R"({'id':"t5","title":"E","column":"doing"},)", R"({"id":"t6","title":"F","column":"doing"},)"}),
            "", "t6"},
        DigestCase{"CarriageReturnKeepsTheCommaInside",
                   "{\"id\":\"t1\",\"title\":\"A\",\"column\":\"doing\"},\r\n"
                   "{\"id\":\"t2\",\"title\":\"B\",\"column\":\"doing\"}\r\n",
                   "", "t2"},
        DigestCase{"LinesThatAreNotOneStrictObject",
                   lines({R"({"id":"t1","title":"A","column":"doing"} {"x":1},)",
                          R"({"id":"t2","title":"B","column":"doing",},)",
                          R"({"id":"t3","title":"B","column":"doing"}; alert(1),)", R"({"id":"t4","title":"D" // x)",
                          R"({"id":"t5","title":"E","column":"doing"},)"}),
                   "", "t5"},
        DigestCase{"IdsThatAreNeitherTaskNorProject",
                   lines({task("x1", doing), task("T2", doing), task("", doing), task("proj", doing),
                          task("t3", doing)}),
                   "", "t3"},
        DigestCase{"TaskNeedsAStringTitle",
                   lines({record({{"id", "t1"}, {"column", "doing"}}),
                          record({{"id", "t2"}, {"title", 7}, {"column", "doing"}}),
                          record({{"id", "t3"}, {"title", ""}, {"column", "doing"}})}),
                   "", "t3"},
        DigestCase{"DoneAndParkedAreInNoList",
                   lines({task("t1", {{"column", "done"}, {"focus", true}, {"priority", "critical"}}),
                          task("t2", {{"column", "parked"}, {"focus", true}}),
                          task("t3", {{"column", "Done"}, {"focus", true}})}),
                   "t3", ""},
        DigestCase{"FocusWinsOverEveryCandidateReason",
                   lines({task("t1", {{"focus", true}, {"priority", "critical"}, {"column", "doing"}}),
                          task("t2", high)}),
                   "t1", "t2"},
        DigestCase{"WhatCountsAsAFocusFlag",
                   lines({task("t1", {{"focus", 1}}), task("t2", {{"focus", "true"}}), task("t3", {{"focus", 2}}),
                          task("t4", {{"focus", false}}), task("t5", {{"focus", 1.0}}), task("t6", {{"focus", true}})}),
                   "t1,t5,t6", ""},
        DigestCase{"NoReasonNoList",
                   lines({task("t1", {{"column", "todo"}, {"priority", "medium"}}), task("t2", {{"priority", "High"}}),
                          task("t3", {{"priority", 1}}), task("t4", {{"column", "doing"}, {"priority", 1}})}),
                   "", "t4"},
        DigestCase{"DueCutoffThreeDaysBack",
                   lines({task("t1", {{"column", "doing"}, {"due", "2026-02-26"}}),
                          task("t2", {{"column", "doing"}, {"due", "2026-02-27"}}), task("t3", doing),
                          task("t4", {{"column", "doing"}, {"due", "soon"}}),
                          task("t5", {{"column", "doing"}, {"due", 20260101}}),
                          task("t6", {{"focus", true}, {"due", "2020-01-01"}})}),
                   "t6", "t2,t4,t3,t5"},
        DigestCase{"RankThenDatedThenDateThenFileOrder",
                   lines({task("t1", doing), task("t2", {{"priority", "high"}, {"due", "2026-03-10"}}),
                          task("t3", critical), task("t4", {{"priority", "high"}, {"due", "2026-03-05"}}),
                          task("t5", high), task("t6", {{"priority", "critical"}, {"due", "2026-03-20"}}),
                          task("t7", {{"column", "doing"}, {"due", "2026-03-05"}}),
                          task("t8", {{"priority", "high"}, {"due", "2026-03-05"}}), task("t9", doing),
                          task("t10", {{"column", "doing"}, {"due", "later"}})}),
                   "", "t6,t3,t4,t8,t2,t5,t7,t10,t1,t9"},
        DigestCase{"LaterMemberOfOneNameCounts",
                   lines({R"({"id":"t1","title":"A","column":"doing","column":"done"},)",
                          R"({"id":"t2","title":5,"title":"B","priority":"high"},)",
                          R"({"id":"t3","title":"C","priority":"high","id":7},)",
                          R"({"id":"t4","title":"D","focus":true,"focus":"yes"},)"}),
                   "", "t2"},
        DigestCase{"EscapesSpellNamesAndValues",
                   lines({R"({"id":"t1","title":"A","column":"do\u0069ng"},)",
                          R"({"id":"t2","title":"B","\u0066ocus":true},)",
                          R"({"id":"t3","title":"C","priority":"\u0063ritical"},)",
                          R"({"id":"\u00744","title":"D","column":"doing"},)",
                          R"({"id":"t5","title":"E","column":"doing\u0020"},)"}),
                   "t2", "t3,t1,t4"},
        DigestCase{"LaterIdMakesATask",
                   lines({R"({"id":"x1","title":"A","column":"doing","id":"t1"},)",
                          R"({"id":"proj-2","title":"B","priority":"high","id":"t2"},)",
                          R"({"id":"t3","title":"C","focus":true,"id":"x3"},)"}),
                   "", "t2,t1"},
        DigestCase{"SpaceAroundColonsAndFlagsAsNumbers",
                   lines({R"({"id":"t1","title":"A","focus" : 1},)",
                          R"({"id":"t2","title":"B","priority" :	"high"},)",
                          R"({"id":"t3","title":"C", "column"  :"doing" },)"}),
                   "t1", "t2,t3"},
        DigestCase{"AFullListStillTakesWhatRanksBeforeItsLast",
                   fullOfCritical() +
                       lines({task("t20", high), task("t21", {{"focus", true}}),
                              R"({"id":"t22","title":"V","priority" : "critical","due":"2026-03-01"},)",
                              R"({"id":"t23","title":"W","priority":"\u0063ritical","due":"2026-03-02"},)",
                              R"({"id":"x24","title":"X","priority":"critical","id":"t24"},)",
                              task("t25", {{"priority", "critical"}, {"due", "2026-03-11"}})}),
                   "t21", "t22,t23,t100,t101,t102,t103,t104,t105,t106,t107,t108,t109,t110,t111"},
        DigestCase{"NumbersOfAnySize",
                   lines({R"({"id":"t1","title":"A","column":"doing","n":100000000000000000000},)",
                          R"({"id":"t2","title":"B","column":"doing","n":-1.5e300,"m":[1e-400]},)",
                          R"({"id":"t3","title":"C","column":"doing","n":01},)"}),
                   "", "t1,t2"},
        DigestCase{"ALineThatRunsIntoTheNextSpoilsOnlyItself",
                   lines({R"({"id":"t1","title":"A","column":"doing","x":)",
                          R"({"id":"t2","title":"B","column":"doing"}})", R"({"id":"t3","title":"C","title":)",
                          task("t4", doing),
                          R"({"id":"t5","title":"E","column":"doing"},{"id":"t6","title":"F","column":"doing"})",
                          R"({"id":"t7","title":"G","column":"doing"} {"id":"t8"})", task("t9", doing)}),
                   "", "t4,t9"},
        DigestCase{"AStringThatRunsOnSpoilsOnlyItsLine",
                   lines({R"({"id":"t1","title":"A","note":"unclosed)", task("t2", doing),
                          "{\"id\":\"t3\",\"title\":\"raw\ttab\",\"column\":\"doing\"}", task("t4", doing)}),
                   "", "t2,t4"},
        DigestCase{"LastLineCutShort", lines({task("t1", doing)}) + R"({"id":"t2","title":"B","column":"doing")", "",
                   "t1"},
        DigestCase{"LastLineWithABrokenTail", task("t1", doing) + "\n" + R"({"id":"t2","title":"B"} {"x":1,})", "",
                   "t1"},
        DigestCase{"NulOutsideARecord", std::string("<p>\0</p>\n", 9) + task("t1", doing) + "\n", "", "t1"},
        DigestCase{"NotUTF8", lines({task("t1", doing), "<p>\xff</p>"}), "", ""},
        DigestCase{"TwoRecordsWithOneIdBothAppear",
                   lines({task("t1", {{"focus", true}}), task("t1", {{"focus", true}}), task("t2", high),
                          task("t2", high)}),
                   "t1,t1", "t2,t2"}),
    [](const auto& info) { return std::string(info.param.name); });

// All tasks are undated, so rank and then file order decide. Only t7 is high, which puts it last
// although it stands eighth in the text.
std::string candidates(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += task("t" + std::to_string(i), {{"priority", i == 7 ? "high" : "critical"}}) + "\n";
    return text;
}

TEST(HQDigest, KeepsAtMostFourteenAfterRanking) {
    EXPECT_EQ(ids(hqDigest(candidates(14), kNow)["todo"]), "t0,t1,t2,t3,t4,t5,t6,t8,t9,t10,t11,t12,t13,t7");
    // Cutting to fourteen before ranking would keep t7 and lose t14. The expected list has t14 in
    // it, so the cut has to come last.
    EXPECT_EQ(ids(hqDigest(candidates(15), kNow)["todo"]), "t0,t1,t2,t3,t4,t5,t6,t8,t9,t10,t11,t12,t13,t14")
        << "the one ranked last is left out";
}

// Far more lines than the reader takes at once, with malformed ones among
// them and one record larger than all the rest: each line counts as it would
// alone, wherever it falls.
TEST(HQDigest, ALargeBoardCountsEachLineAsItWouldAlone) {
    std::string text;
    std::string expected;
    // 997 divides seven of the indexes and 1499 four more (0 is taken by the first test), so 11
    // lines are malformed and 5989 ids are expected. The focus list therefore has no limit of
    // fourteen.
    for (int i = 0; i < 6000; ++i) {
        const std::string id = "t" + std::to_string(i);
        const Json focus = {{"focus", true}};
        if (i % 997 == 0) {
            // The title's string is left open. It has to end with its line, or it would swallow
            // the good record that follows.
            text += R"({"id":")" + id + R"(","title":"cut)" + "\n";
            continue;
        }
        if (i % 1499 == 0) {
            // 1e999 is too large for a double, which spoils the whole record. Numbers too small
            // for one, such as 1e-400 in the table above, do not.
            text += R"({"id":")" + id + R"(","title":"A","focus":true,"n":1e999},)" + "\n";
            continue;
        }
        // Index 3000 is a multiple of neither number, so the huge record is a good one and its id
        // must appear in its place.
        text += (i == 3000 ? task(id, {{"focus", true}, {"note", std::string(300'000, 'x')}}) : task(id, focus)) + "\n";
        expected += (expected.empty() ? "" : ",") + id;
    }
    EXPECT_EQ(ids(hqDigest(text, kNow)["focus"]), expected);
}

TEST(HQDigest, TasksCarryTheirFieldsAndFocusTasksTheirProjectName) {
    // The project records stand after the tasks that name them, so names can be filled in only
    // once the whole text has been read. There are two records for proj-a, and the later one gives
    // the name.
    const std::string dashboard = lines({
        record({{"id", "t1"},
                {"title", "Ship"},
                {"focus", true},
                {"project", "proj-a"},
                {"short", "S"},
                {"priority", "low"},
                {"due", "2026-04-01"},
                {"extra", [] { return Json::array({1}); }()}}),
        record({{"id", "t2"}, {"title", "Plan"}, {"focus", true}, {"project", "proj-b"}, {"short", 5}}),
        record({{"id", "t3"}, {"title", "Draft"}, {"focus", true}, {"project", "proj-none"}}),
        record({{"id", "t4"}, {"title", "Call"}, {"focus", true}}),
        record({{"id", "t5"}, {"title", "Fix"}, {"priority", "high"}, {"project", "proj-a"}, {"short", "F"}}),
        record({{"id", "proj-a"}, {"name", "Old name"}}),
        record({{"id", "proj-b"}, {"name", 12}}),
        record({{"id", "proj-a"}, {"name", "Alpha"}}),
    });
    const Json digest = hqDigest(dashboard, kNow);
    // Missing project, priority and due become empty strings, but "short" is left out unless it is
    // a string, and "extra" is not copied. The project name falls back in two ways: proj-b has a
    // record whose name is not a string, so its id is used; proj-none has no record, so the name
    // is empty.
    EXPECT_EQ(digest["focus"], Json::parse(R"([
        {"id":"t1","title":"Ship","project":"proj-a","priority":"low","due":"2026-04-01","short":"S","projectName":"Alpha"},
        {"id":"t2","title":"Plan","project":"proj-b","priority":"","due":"","projectName":"proj-b"},
        {"id":"t3","title":"Draft","project":"proj-none","priority":"","due":"","projectName":""},
        {"id":"t4","title":"Call","project":"","priority":"","due":"","projectName":""}])"));
    EXPECT_EQ(digest["todo"],
              Json::parse(R"([{"id":"t5","title":"Fix","project":"proj-a","priority":"high","due":"","short":"F"}])"))
        << "no projectName in the to-do list";
}

TEST(HQDigest, AsOfIsTheMomentInMillisecondsWithItsFraction) {
    const Json digest = hqDigest("", kNow + std::chrono::microseconds(1500));
    // An integer here would drop the half millisecond.
    ASSERT_TRUE(digest["asOf"].is_number_float());
    // 1772442000 seconds are 1772442000000 milliseconds, and 1500 microseconds add 1.5.
    EXPECT_DOUBLE_EQ(digest["asOf"].get<double>(), 1772442000001.5);
    EXPECT_EQ(digest.size(), 3u);
}

TEST(HQDigest, CutoffDateIsTheUsersLocalDate) {
    // 2026-03-02 05:00 UTC is still 1 March in Los Angeles: the cutoff is 26 February there, 27 in UTC.
    const auto early = system_clock::time_point(seconds(1772427600));
    // Due exactly on the Los Angeles cutoff, which still counts, and one day before the UTC one,
    // which does not.
    const std::string dashboard = task("t1", {{"column", "doing"}, {"due", "2026-02-26"}});
    {
        // The braces end this zone before the next one is set, so the two do not overlap.
        fake::ZoneScope zone("America/Los_Angeles");
        EXPECT_EQ(ids(hqDigest(dashboard, early)["todo"]), "t1");
    }
    fake::ZoneScope zone("UTC");
    EXPECT_EQ(ids(hqDigest(dashboard, early)["todo"]), "");
}

// Space separators take two or three bytes in UTF-8, so whole characters have to be compared:
// U+2009, which is trimmed, and U+2028, which is not, share their first two bytes. Blanks inside
// the text stay. Carriage returns are kept as well, which is what decides the carriage return case
// in the table above.
TEST(TrimBlanks, TrimsTabsAndSpaceSeparatorsOnly) {
    EXPECT_EQ(trimBlanks(" \t\u00a0x y\u3000\t "), "x y");
    EXPECT_EQ(trimBlanks("\u2009"), "");
    EXPECT_EQ(trimBlanks("\rx\r"), "\rx\r");
    EXPECT_EQ(trimBlanks("\u2028x\u00e9"), "\u2028x\u00e9");
    EXPECT_EQ(trimBlanks(""), "");
}

}  // namespace
}  // namespace ostrel
