/*
 * Sends whole requests through orgAnswer and checks the JSON answer against what is on disk
 * afterwards. A run leaves a .json record and an .md report in the organizer folder, and a later
 * undo works from those records, so the tests that undo depend on the runs before them and on the
 * test clock. Some tests pass their own OrgMover, which lets them interfere with a move or read
 * the record just before it. The last tests come from the page's side: a message is posted, the
 * background work runs, and the main loop delivers the answer.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "fake/app_fixture.h"
#include "fake/fake_platform.h"
#include "organizer/org_runner.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real folders under a temp home and workspace; the clock stands two days
// after the files were made, so none of them counts as recent.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() { clock.at = std::chrono::system_clock::now() + 48h; }

    fs::path desk() const { return temp / "home" / "Desktop"; }
    fs::path down() const { return temp / "home" / "Downloads"; }
    fs::path work() const { return temp / "ws"; }
    fs::path organizer() const { return work() / "00_ADMIN" / "ostrel" / "organizer"; }
    fs::path docs() const { return down() / "📄 Docs"; }

    // Covers the Desktop and Downloads, in that order. Documents gets a path but is not among the
    // keys, so its files are outside the request. Without a workspace the records folder is absent
    // as well, which leaves a run nowhere to write its record.
    Json answer(const std::string& op, const OrgMover& move = orgMoveFile, bool workspace = true,
                const std::string& machine = "a1a1a1a1a1a1a1a1") {
        const auto ws = workspace ? std::optional(work()) : std::nullopt;
        const TidyRequest request{op,
                                  orgScopes({"desktop", "downloads"}, {desk(), down(), temp / "home" / "Documents"},
                                            ws),
                                  ws, workspace ? std::optional(organizer()) : std::nullopt, machine};
        return orgAnswer(request, clock, move);
    }

    // Sorted, because a directory is listed in no fixed order; for one machine the sorted names
    // are also in run order. The organizer folder has to exist, or directory_iterator throws.
    std::vector<std::string> recordNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(organizer()))
            if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    Json record(const std::string& name) const { return *readJson(*readFile(organizer() / name)); }

    // Every file under the temp folder with its text.
    std::map<std::string, std::string> tree() const {
        // Folders are entered too, so one that was made or removed by mistake shows in a
        // comparison.
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(temp.path()))
            out[e.path().string()] = e.is_regular_file() ? *readFile(e.path()) : "<folder>";
        return out;
    }

    fake::TempDir temp;
    fake::FakeClock clock;
};

TEST_F(RunnerTest, PlanChangesNothingAndCountsItsMoves) {
    fake::writeText(desk() / "a.pdf", "a");
    fake::writeText(down() / "b.jpg", "b");
    fake::writeText(down() / "c.mp3", "c");
    fs::create_directories(work());
    const auto before = tree();
    const Json a = answer("plan");
    EXPECT_EQ(a["kind"], "plan");
    // The two are a.pdf and b.jpg; c.mp3 stays and is counted under "left" instead.
    EXPECT_EQ(a["total"], 2);
    EXPECT_EQ(a["moves"].size(), 2u);
    EXPECT_EQ(a["left"], Json({{"music", 1}}));
    EXPECT_EQ(tree(), before);
}

TEST_F(RunnerTest, OnlyTheThreeOperationsAnswer) {
    // Operations are compared exactly. Another letter case or a trailing space gives an empty
    // object, without even a "kind".
    for (const char* op : {"Plan", "RUN", "undo ", ""}) EXPECT_EQ(answer(op), Json::object()) << op;
}

TEST_F(RunnerTest, ARunMovesWritesItsRecordAndReportAndAnswers) {
    fake::writeText(desk() / "a.pdf", "a");
    fake::writeText(down() / "Setup.dmg", "d");
    fake::writeText(down() / "beat.wav", "w");
    const Json a = answer("run");
    EXPECT_EQ(*readFile(docs() / "a.pdf"), "a");
    EXPECT_EQ(*readFile(down() / "🗂 To Review" / "Setup.dmg"), "d");
    EXPECT_FALSE(fs::exists(desk() / "a.pdf"));

    // Record and report share this stem and differ in their suffix. The name carries only the
    // first eight characters of the machine id; the record itself holds the whole.
    const std::string stem = "files-tidy-" + orgStamp(clock.now()) + "-a1a1a1a1";
    EXPECT_EQ(recordNames(), std::vector<std::string>{stem + ".json"});
    const Json r = record(stem + ".json");
    EXPECT_EQ(r["machine"], "a1a1a1a1a1a1a1a1");
    EXPECT_EQ(r["moved"], a["moved"]);
    EXPECT_EQ(r["failed"], Json::array());
    EXPECT_EQ(r["left"], Json({{"music", 1}}));
    EXPECT_EQ(r["undone"], false);
    EXPECT_FALSE(r.contains("pending")) << "the finished record is the plain one";
    // In the order in which the moves needed them: the Desktop's pdf comes before the dmg from
    // Downloads. Undo later uses this list to decide which folders it may take away.
    EXPECT_EQ(r["createdFolders"], Json({docs().string(), (down() / "🗂 To Review").string()}));
    // The date is kept in milliseconds.
    EXPECT_DOUBLE_EQ(r["date"].get<double>(), clock.seconds() * 1000);
    EXPECT_NE(readFile(organizer() / (stem + ".json"))->find("\n  \"moved\""), std::string::npos) << "pretty-printed";

    EXPECT_EQ(a["kind"], "run");
    EXPECT_EQ(a["report"], (organizer() / (stem + ".md")).string());
    EXPECT_EQ(a["reportPath"], a["report"]);
    EXPECT_TRUE(readFile(a["report"].get<std::string>())->starts_with("# Ostrel tidy, "));
}

TEST_F(RunnerTest, AFileThatAppearsOrASourceThatVanishesFailsOnlyItsOwnMove) {
    fake::writeText(desk() / "a.pdf", "mine");
    fake::writeText(desk() / "b.pdf", "b");
    fake::writeText(desk() / "c.pdf", "c");
    // Steps in after the plan has chosen its destinations and before the real move: a.pdf then
    // finds its destination taken and b.pdf its source gone. c.pdf shows that the run goes on
    // after two failures.
    const OrgMover meddling = [&](const fs::path& from, const fs::path& to) {
        if (from.filename() == "a.pdf") fake::writeText(to, "theirs");
        if (from.filename() == "b.pdf") fs::remove(from);
        return orgMoveFile(from, to);
    };
    const Json a = answer("run", meddling);
    ASSERT_EQ(a["failed"].size(), 2u);
    EXPECT_EQ(a["failed"][0]["name"], "a.pdf");
    EXPECT_EQ(a["failed"][0]["error"], "a file with that name appeared");
    EXPECT_EQ(a["failed"][1]["error"], "No such file or directory");
    EXPECT_EQ(*readFile(desk() / "a.pdf"), "mine");
    EXPECT_EQ(*readFile(docs() / "a.pdf"), "theirs") << "never overwritten";
    ASSERT_EQ(a["moved"].size(), 1u);
    EXPECT_EQ(a["moved"][0]["name"], "c.pdf");
    EXPECT_FALSE(a["moved"][0].contains("error"));
    EXPECT_EQ(record(recordNames()[0])["failed"], a["failed"]);
}

TEST_F(RunnerTest, AFolderThatCannotBeMadeFailsItsMoves) {
    fake::writeText(desk() / "a.pdf", "a");
    // A plain file at the folder's own path keeps the folder from being made. The wording of the
    // error is left open; it only must not be empty.
    fake::writeText(docs(), "a file where the kind folder would go");
    const Json a = answer("run");
    ASSERT_EQ(a["failed"].size(), 1u);
    EXPECT_FALSE(a["failed"][0]["error"].get<std::string>().empty());
    EXPECT_TRUE(fs::exists(desk() / "a.pdf"));
}

// What a copy cut short left goes before the plan, which reads the same
// listing; a name that only looks like one stays.
TEST_F(RunnerTest, ARunRemovesPartialCopiesAndPlansWhatIsLeft) {
    // Two files go, each with six characters after the prefix. The third has nine and stays, and
    // the folder stays although its name has the same shape as theirs.
    fake::writeText(down() / ".ostrel-partial-a1b2c3", "cut short");
    fake::writeText(docs() / ".ostrel-partial-d4e5f6", "cut short");
    fake::writeText(down() / ".ostrel-partial-long-name", "mine");
    fs::create_directories(down() / ".ostrel-partial-fold01");
    fake::writeText(down() / "a.pdf", "a");
    // Other bytes than the new a.pdf, so the new one is numbered; an identical copy would have
    // sent it to To Review.
    fake::writeText(docs() / "a.pdf", "other");
    const Json a = answer("run");
    EXPECT_FALSE(fs::exists(down() / ".ostrel-partial-a1b2c3"));
    EXPECT_FALSE(fs::exists(docs() / ".ostrel-partial-d4e5f6"));
    EXPECT_TRUE(fs::exists(down() / ".ostrel-partial-long-name"));
    EXPECT_TRUE(fs::is_directory(down() / ".ostrel-partial-fold01"));
    EXPECT_EQ(*readFile(docs() / "a (1).pdf"), "a") << "the kind folder's own file was seen in the listing";
    EXPECT_EQ(a["moved"].size(), 1u);
}

// Neither home folder exists here, so this covers missing scopes as well.
TEST_F(RunnerTest, AnEmptyRunStillWritesItsRecordAndReport) {
    const Json a = answer("run");
    EXPECT_EQ(a["moved"], Json::array());
    const Json r = record(recordNames().at(0));
    // Empty lists and an empty object rather than null or absent members, so that a reader of
    // records needs no special case.
    EXPECT_EQ(r["moved"], Json::array());
    EXPECT_EQ(r["failed"], Json::array());
    EXPECT_EQ(r["left"], Json::object());
    EXPECT_TRUE(fs::exists(a["report"].get<std::string>()));
}

// A move that no record lists could never be undone.
TEST_F(RunnerTest, ARunWhoseRecordCannotBeWrittenMovesNothingAndSaysWhy) {
    fake::writeText(desk() / "a.pdf", "a");
    const Json a = answer("run", orgMoveFile, false);
    EXPECT_EQ(a["moved"], Json::array());
    EXPECT_EQ(a["report"], "");
    EXPECT_EQ(a["reportPath"], "");
    EXPECT_EQ(a["error"],
              "Choose your CLAUDE folder first: the tidy keeps its record there, so that it can be undone.");
    EXPECT_TRUE(fs::exists(desk() / "a.pdf"));
    // Nothing may be created in a place the user has not chosen.
    EXPECT_FALSE(fs::exists(work()));
    // With no workspace there are no records, and undo answers with zeros instead of an error.
    EXPECT_EQ(answer("undo", orgMoveFile, false), Json({{"kind", "undo"}, {"restored", 0}, {"failed", 0}}));

    // A folder where the records go cannot hold them, as a full disk cannot.
    fake::writeText(work() / "00_ADMIN" / "ostrel", "a file, not a folder");
    // Now there is a workspace, but the organizer folder would lie beneath a plain file. This has
    // to come out before the first move; the "1 file" in the message is a.pdf, which stays on the
    // Desktop.
    const Json b = answer("run");
    EXPECT_EQ(b["moved"], Json::array());
    EXPECT_NE(b["error"].get<std::string>().find("stopped before moving 1 file: its record could not be written"),
              std::string::npos)
        << b["error"];
    EXPECT_TRUE(fs::exists(desk() / "a.pdf"));
}

// Two computers share the workspace, and so the records folder.
TEST_F(RunnerTest, EachComputerNamesItsRecordsAndUndoesOnlyItsOwn) {
    // The ids differ within their first eight characters, so the names differ although the clock
    // stands still between the two runs.
    const std::string mine = "a1a1a1a1a1a1a1a1", theirs = "b2b2b2b2b2b2b2b2";
    fake::writeText(desk() / "mine.pdf", "m");
    answer("run", orgMoveFile, true, mine);
    fake::writeText(desk() / "theirs.pdf", "t");
    answer("run", orgMoveFile, true, theirs);
    const auto names = recordNames();
    ASSERT_EQ(names.size(), 2u) << "the same minute, two names";
    EXPECT_NE(names[0], names[1]);
    for (const auto& name : names)
        EXPECT_TRUE(name.find("-a1a1a1a1") != std::string::npos || name.find("-b2b2b2b2") != std::string::npos) << name;
    EXPECT_EQ(record(names[0])["machine"].is_string(), true);

    // By name the b2b2b2b2 record is the later one, so this undo has to pass over it to reach its
    // own.
    EXPECT_EQ(answer("undo", orgMoveFile, true, mine)["restored"], 1);
    EXPECT_TRUE(fs::exists(desk() / "mine.pdf"));
    EXPECT_FALSE(fs::exists(desk() / "theirs.pdf"));
    EXPECT_EQ(answer("undo", orgMoveFile, true, mine)["restored"], 0) << "the other computer's run is not ours";
    EXPECT_EQ(answer("undo", orgMoveFile, true, theirs)["restored"], 1);
    EXPECT_TRUE(fs::exists(desk() / "theirs.pdf"));
}

TEST_F(RunnerTest, UndoWalksBackOneRunAtATimeNewestFirst) {
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        fake::writeText(desk() / name, name);
        answer("run");
        // Gives each run a stamp of its own, so the names alone tell the order.
        clock.advance(std::chrono::minutes(7));
    }
    ASSERT_EQ(recordNames().size(), 3u);
    // Lies on the Desktop through all the undos, none of which may touch it.
    fake::writeText(desk() / "later.pdf", "x");  // not in any record: stays put

    for (const char* name : {"three.pdf", "two.pdf", "one.pdf"}) {
        EXPECT_EQ(answer("undo"), Json({{"kind", "undo"}, {"restored", 1}, {"failed", 0}})) << name;
        EXPECT_TRUE(fs::exists(desk() / name)) << name;
        EXPECT_FALSE(fs::exists(docs() / name)) << name;
        // Only the first run made the folder, so only its undo takes it away.
        EXPECT_EQ(fs::exists(docs()), name != std::string("one.pdf")) << name;
    }
    for (const auto& name : recordNames()) EXPECT_EQ(record(name)["undone"], true) << name;
    const auto before = tree();
    // With every record closed a further undo restores nothing, and the equal trees show that it
    // writes nothing either.
    EXPECT_EQ(answer("undo")["restored"], 0);
    EXPECT_EQ(tree(), before);
}

// The three folders meet the two conditions differently: 📄 Docs was made by the run and ends up
// empty, so it goes; 📸 Images was made by the run but holds a new file, so it stays; the review
// folder ends up empty but was there before, so it stays too.
TEST_F(RunnerTest, UndoRemovesOnlyTheKindFoldersItsRunMadeAndLeftEmpty) {
    const fs::path images = down() / "📸 Images", review = down() / "🗂 To Review";
    fs::create_directories(review);  // the user's, or an earlier tidy's
    fake::writeText(desk() / "a.pdf", "a");
    fake::writeText(desk() / "b.jpg", "b");
    fake::writeText(desk() / "Setup.dmg", "s");
    answer("run");
    // Three files moved but only two folders are listed, since the review folder already existed.
    EXPECT_EQ(record(recordNames()[0])["createdFolders"], Json({docs().string(), images.string()}));
    fake::writeText(images / "since.txt", "put there after the run");

    EXPECT_EQ(answer("undo")["restored"], 3);
    EXPECT_FALSE(fs::exists(docs()));
    EXPECT_EQ(*readFile(images / "since.txt"), "put there after the run");
    EXPECT_TRUE(fs::is_directory(review)) << "empty, but there before the run";
}

// A run cut short by a crash is undone from the record as it stood, so a
// folder has to be listed before the first file moves into it.
TEST_F(RunnerTest, AFolderIsOnRecordBeforeAnyFileMovesIntoIt) {
    fake::writeText(desk() / "a.pdf", "a");
    fake::writeText(desk() / "b.jpg", "b");
    std::vector<std::string> unlisted;
    // May take strings although movers are given paths, because fs::path converts to its string
    // type by itself.
    const OrgMover checking = [&](const std::string& from, const std::string& to) {
        // Reads the record from disk in the middle of the run, just as an undo after a crash would
        // find it. If no record had been written before the first move, at(0) would throw.
        const Json r = record(recordNames().at(0));
        const std::string folder = fs::path(to).parent_path().string();
        const auto& listed = r["createdFolders"];
        if (std::find(listed.begin(), listed.end(), folder) == listed.end()) unlisted.push_back(folder);
        return orgMoveFile(from, to);
    };
    EXPECT_EQ(answer("run", checking)["moved"].size(), 2u);
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// The clock does not advance, so both runs get the same stamp and the second name needs something
// more that sorts after the first. If it sorted before, the first undo would bring back first.pdf.
TEST_F(RunnerTest, TwoRunsInOneMinuteGetNamesThatSortInRunOrder) {
    fake::writeText(desk() / "first.pdf", "1");
    const Json one = answer("run");
    fake::writeText(desk() / "second.pdf", "2");
    const Json two = answer("run");
    const auto names = recordNames();
    ASSERT_EQ(names.size(), 2u);
    // The later name in sorted order has to belong to the second run, and its report has to carry
    // the same stem.
    EXPECT_EQ(two["report"].get<std::string>(), (organizer() / fs::path(names[1]).replace_extension(".md")).string());
    EXPECT_NE(one["report"], two["report"]);
    EXPECT_TRUE(fs::exists(one["report"].get<std::string>()));

    answer("undo");
    EXPECT_TRUE(fs::exists(desk() / "second.pdf"));
    EXPECT_FALSE(fs::exists(desk() / "first.pdf"));
    answer("undo");
    EXPECT_TRUE(fs::exists(desk() / "first.pdf"));
}

TEST_F(RunnerTest, UndoSkipsWhatTheUserMovedSinceAndStillClosesTheRecord) {
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) fake::writeText(desk() / name, name);
    answer("run");
    // After this b.pdf is missing at its recorded destination, and the line below takes the old
    // place of c.pdf. Only a.pdf can go back, hence a count of 1.
    fs::rename(docs() / "b.pdf", docs() / "renamed.pdf");
    fake::writeText(desk() / "c.pdf", "a new c");
    EXPECT_EQ(answer("undo")["restored"], 1);
    EXPECT_EQ(*readFile(desk() / "a.pdf"), "a.pdf");
    EXPECT_EQ(*readFile(desk() / "c.pdf"), "a new c");
    EXPECT_TRUE(fs::exists(docs() / "c.pdf"));
    // Closed although two of the three files did not return. Left open, it would be met again by
    // the next undo, which could then not get to an earlier run.
    EXPECT_EQ(record(recordNames()[0])["undone"], true);
}

TEST_F(RunnerTest, UndoPassesOverFilesThatAreNotRecords) {
    fake::writeText(desk() / "a.pdf", "a");
    answer("run");
    // All of these sort after the real record, so undo meets them first.
    fake::writeText(organizer() / "files-tidy-notes.json", "[1, 2]");
    fake::writeText(organizer() / "files-tidy-x1.json", R"({"moved": "no"})");
    fake::writeText(organizer() / "files-tidy-x2.json", R"({"moved": [1]})");
    fake::writeText(organizer() / "files-tidy-x3.json", "{not json");
    fake::writeText(organizer() / "files-tidy-x4.json", R"({"moved": [], "undone": true})");
    EXPECT_EQ(answer("undo")["restored"], 1);
    EXPECT_TRUE(fs::exists(desk() / "a.pdf"));
    // A file that is passed over keeps its bytes; undo does not mark it as undone.
    EXPECT_EQ(*readFile(organizer() / "files-tidy-notes.json"), "[1, 2]");
    EXPECT_EQ(*readFile(organizer() / "files-tidy-x1.json"), R"({"moved": "no"})");
}

TEST_F(RunnerTest, UndoTakesAHandWrittenRecordWithAnUnusualUndone) {
    fake::writeText(docs() / "a.pdf", "a");
    fs::create_directories(desk());
    // Has no machine id and no list of folders, and is accepted all the same. The text "yes" is
    // not the value true, so the record still counts as open, and the entry with a number as its
    // source does not stop the other from going back.
    const Json hand{{"moved",
                     {{{"from", (desk() / "a.pdf").string()}, {"dest", (docs() / "a.pdf").string()}}, {{"from", 3}}}},
                    {"undone", "yes"}};
    fake::writeText(organizer() / "files-tidy-2020-01-01-0000.json", hand.dump());
    EXPECT_EQ(answer("undo")["restored"], 1);
    EXPECT_TRUE(fs::exists(desk() / "a.pdf"));
    // Undo replaces the odd value with a plain true.
    EXPECT_EQ(record("files-tidy-2020-01-01-0000.json")["undone"], true);
    EXPECT_TRUE(fs::is_directory(docs())) << "a record from before folders were listed removes none";
}

// The records folder is open to other tools: a planted record must not
// steer undo into moving files anywhere.
TEST_F(RunnerTest, UndoTrustsOnlyRecordsAndMovesTheTidyCouldHaveMade) {
    fake::writeText(desk() / "a.pdf", "a");
    answer("run");
    const fs::path autostart = temp / "home" / ".config" / "autostart";
    fs::create_directories(autostart);
    fake::writeText(down() / "invoice.desktop", "[Desktop Entry]");
    fake::writeText(docs() / "c.pdf", "c");
    // Empty folders it must not take away: outside the scopes, a kind
    // folder that is a link (and where it leads), a kind folder of a scope
    // this undo does not cover, and a scope's own top.
    const fs::path elsewhere = temp / "elsewhere", video = down() / "🎬 Video";
    const fs::path otherScope = temp / "home" / "Documents" / "📸 Images";
    for (const auto& folder : {elsewhere, otherScope}) fs::create_directories(folder);
    fs::create_directory_symlink(elsewhere, video);
    // Only one of the three moves may be undone. The first would put a file outside the scopes and
    // the second into a folder below 📄 Docs; the third leads back to the Desktop, and its
    // destination is docs()/c.pdf once the ".." is resolved. That gives 1 restored and 2 failed.
    const Json planted{
        {"moved",
         {{{"from", (autostart / "invoice.desktop").string()}, {"dest", (down() / "invoice.desktop").string()}},
          {{"from", (docs() / "deeper" / "c.pdf").string()}, {"dest", (docs() / "c.pdf").string()}},
          {{"from", (desk() / "c.pdf").string()}, {"dest", (docs() / ".." / "📄 Docs" / "c.pdf").string()}}}},
        {"createdFolders",
         {autostart.string(), video.string(), elsewhere.string(), otherScope.string(),
          (video / ".." / "🎬 Video").string(), desk().string(), "📄 Docs", 7}}};
    fake::writeText(organizer() / "files-tidy-2099-01-01-0000.json", planted.dump());  // newest by name, but not yet
    // Has no time in its name, so undo does not take it for a record of a run.
    fake::writeText(organizer() / "files-tidy-latest.json", planted.dump());
    // Sorts after the real run of the same stamp, because "_" (0x5F) comes after "-" (0x2D), so
    // undo meets this record first.
    const std::string stem = "files-tidy-" + orgStamp(clock.now()) + "_007";
    fake::writeText(organizer() / (stem + ".json"), planted.dump());
    // Undo adds the moves it refused to the report with the record's stem, which the checks below
    // read back.
    fake::writeText(organizer() / (stem + ".md"), "# report\n");

    EXPECT_EQ(answer("undo"), Json({{"kind", "undo"}, {"restored", 1}, {"failed", 2}}));
    EXPECT_EQ(*readFile(down() / "invoice.desktop"), "[Desktop Entry]");
    EXPECT_TRUE(fs::is_empty(autostart));
    EXPECT_EQ(*readFile(desk() / "c.pdf"), "c") << "a move the tidy makes, spelled another way";
    const std::string report = *readFile(organizer() / (stem + ".md"));
    EXPECT_NE(report.find("## Not put back"), std::string::npos);
    EXPECT_NE(report.find("invoice.desktop"), std::string::npos);
    // The planted text has no such member, so the default shows that undo did not close this
    // record.
    EXPECT_EQ(record("files-tidy-2099-01-01-0000.json").value("undone", false), false);
    for (const auto& folder : {autostart, elsewhere, otherScope, desk()})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::is_symlink(video));

    EXPECT_EQ(answer("undo")["restored"], 1);  // then the real run
    EXPECT_EQ(*readFile(desk() / "a.pdf"), "a");
}

// The page's side: a "files" message is answered through TAVIK.files once
// the background work and the main loop have run.
class FilesMessageTest : public fake::AppTest {};

TEST_F(FilesMessageTest, AMessageWithoutMembersPlansDesktopAndDownloads) {
    platform.fakeClock.at = std::chrono::system_clock::now() + 48h;
    fake::writeText(platform.home.desktop / "a.pdf", "a");
    fake::writeText(platform.home.downloads / "b.pdf", "b");
    fake::writeText(platform.home.documents / "c.pdf", "c");
    launch();
    // Names neither an operation nor folders. The answer has to be a plan, and c.pdf in Documents
    // must not appear in it.
    post({{"t", "files"}});
    // Each call runs one stage and returns how many jobs it ran: first the planning in the
    // background, then the delivery on the main loop.
    EXPECT_EQ(platform.mainLoop.runBackground(), 1);
    // Drops what the launch had evaluated, so the one call counted afterwards is the answer.
    platform.web->evaluated.clear();
    EXPECT_EQ(platform.mainLoop.runPosted(), 1);
    ASSERT_EQ(platform.web->evaluated.size(), 1u);
    const std::string& call = platform.web->evaluated[0];
    // Compared only up to the total of a.pdf and b.pdf, since what follows holds paths in a temp
    // folder that change from run to run.
    ASSERT_TRUE(call.starts_with("window.TAVIK&&TAVIK.files({\"kind\":\"plan\",\"total\":2,")) << call;
    EXPECT_EQ(call.find("c.pdf"), std::string::npos);
}

TEST_F(FilesMessageTest, AnAnswerForAnAppThatIsGoneIsDropped) {
    auto other = std::make_unique<App>(platform);
    other->tidy().request("plan", {});
    // The App goes while its request is still queued. The background job runs all the same, hence
    // the 1, but nothing is left to run on the main loop, so no answer reaches an object that is
    // gone.
    other.reset();
    EXPECT_EQ(platform.mainLoop.runBackground(), 1);
    EXPECT_EQ(platform.mainLoop.runPosted(), 0);
}

}  // namespace
}  // namespace ostrel
