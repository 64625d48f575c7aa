/*
 * Compares the Markdown report of a tidy with the text expected, mostly in full, so that spacing,
 * order and wording are fixed together. The tests build records with move(), hand them to
 * orgReport with the failures, the counts of what stayed and one fixed time, and put the expected
 * text together from head() and the sections. The title shows local time, so the fixture sets the
 * zone to UTC.
 */
#include <gtest/gtest.h>

#include "fake/zone_scope.h"
#include "organizer/org_report.h"

namespace ostrel {
namespace {

// 2024-03-09 14:05 UTC.
const auto kAt = std::chrono::system_clock::time_point(std::chrono::seconds(1709993100));

// The paths /x and /y are fillers: the report shows labels and never these paths.
Json move(const char* name, const char* from, const char* to, const char* note = "") {
    return {{"name", name}, {"from", "/x"}, {"fromLabel", from}, {"dest", "/y"}, {"to", to}, {"note", note}};
}

// Stands in the report even when nothing was moved.
const char* kSummaryEnd =
    ". Nothing was deleted. Music, samples, stems, Ableton/Traktor/DAW files, zips, folders, files from the last 24 "
    "hours and files your HQ links to were not touched.\n\n";

class ReportTest : public ::testing::Test {
protected:
    // Zero takes the plural too: head(0) reads "Moved **0** files".
    std::string head(int moved, const char* plural = "s") const {
        return std::string("# Ostrel tidy, 2024-03-09 14:05\n\nMoved **") + std::to_string(moved) + "** file" + plural +
               kSummaryEnd + "To put everything back: Ostrel › Tidy › Undo this tidy.\n\n## Where things went\n";
    }
    fake::ZoneScope zone{"UTC"};
};

TEST_F(ReportTest, TheWorkedExample) {
    // The counts are passed with music first but printed by key, so folders come before music.
    const auto text = orgReport({move("a.pdf", "Desktop", "Downloads/📄 Docs"),
                                 move("Setup.dmg", "Downloads", "Downloads/🗂 To Review", "installer")},
                                {}, {{"music", 2}, {"folders", 1}}, kAt);
    EXPECT_EQ(text, head(2) + "\n### Downloads/📄 Docs (1)\n- a.pdf (from Desktop)\n"
                              "\n### Downloads/🗂 To Review (1)\n- Setup.dmg (from Downloads) · installer\n"
                              "\n## Left alone\n- Folders (never moved): 1\n- Music / DJ / DAW files: 2\n");
}

TEST_F(ReportTest, NothingMovedNothingFailedNothingLeft) {
    // A section without entries loses its heading as well, which leaves the head alone.
    EXPECT_EQ(orgReport({}, {}, {}, kAt), head(0));
    EXPECT_EQ(orgReport({}, {}, {{"recent", 0}}, kAt), head(0)) << "a zero count is not printed";
}

TEST_F(ReportTest, OneFileIsSingularAndTheTitleFollowsTheLocalZone) {
    // Replaces UTC for this test. Auckland is 13 hours ahead on this date, so 14:05 on the 9th
    // becomes 03:05 on the 10th and the day changes too.
    fake::ZoneScope auckland("Pacific/Auckland");
    const auto text = orgReport({move("a.mov", "Desktop", "Downloads/🎬 Video")}, {}, {}, kAt);
    EXPECT_TRUE(text.starts_with("# Ostrel tidy, 2024-03-10 03:05\n\nMoved **1** file. Nothing")) << text;
}

TEST_F(ReportTest, GroupsInScalarOrderRecordsInRunOrderFailuresAndLeftByKey) {
    Json noTo = move("lost", "Desktop", "");
    // A record without this member is grouped under "?".
    noTo.erase("to");
    Json failed = move("b.pdf", "Desktop", "Downloads/📄 Docs");
    failed["error"] = "a file with that name appeared";
    // A failure without a name still gets its line, with nothing before the colon.
    Json unnamed = Json::object();
    unnamed["error"] = "Permission denied";
    const auto text = orgReport({move("z.mov", "Downloads", "Downloads/🎬 Video"),
                                 move("p.pdf", "Documents", "Documents/📄 Docs"),
                                 move("n.pdf", "CLAUDE workspace", "CLAUDE/📄 Documents"),
                                 move("a.mov", "Desktop", "Downloads/🎬 Video"), noTo},
                                {failed, unnamed}, {{"recent", 3}, {"archive", 1}, {"odd", 2}}, kAt);
    // Headings go by scalar value, so "?" (U+003F) comes before "C" (U+0043), while files under
    // one heading keep the run's order: z.mov before a.mov. The last section follows the keys
    // archive, odd, recent and not the printed words, and a key without wording of its own is
    // printed as it is. The 5 counts the moved records, not the two failures.
    EXPECT_EQ(text, head(5) + "\n### ? (1)\n- lost (from Desktop)\n"
                              "\n### CLAUDE/📄 Documents (1)\n- n.pdf (from CLAUDE workspace)\n"
                              "\n### Documents/📄 Docs (1)\n- p.pdf (from Documents)\n"
                              "\n### Downloads/🎬 Video (2)\n- z.mov (from Downloads)\n- a.mov (from Desktop)\n"
                              "\n## Couldn't move (2)\n- b.pdf: a file with that name appeared\n- : Permission denied\n"
                              "\n## Left alone\n- Zips and archives: 1\n- odd: 2\n- From the last 24 hours: 3\n");
}

}  // namespace
}  // namespace ostrel
