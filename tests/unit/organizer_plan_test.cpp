/*
 * Lays out real folders, asks for a plan and compares the moves it lists and the counts of what
 * stays; no move is carried out. The fixture keeps one moment for the whole test: files are
 * backdated against it and orgPlan gets the same one, so ages do not depend on how long a test
 * takes. A second plan in the same test therefore sees the same folders, apart from what the test
 * itself wrote in between. The last test stands outside the fixture and compares a move's text
 * with its JSON.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "fake/fake_platform.h"
#include "organizer/org_plan.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real folders under a temp home; files are two days old unless a test says otherwise.
class PlanTest : public ::testing::Test {
protected:
    fs::path desk() const { return temp / "Desktop"; }
    fs::path down() const { return temp / "Downloads"; }
    fs::path docs() const { return temp / "Documents"; }
    fs::path work() const { return temp / "ws"; }

    // Folders above the path come into being with the file, so a scope a test never writes to is
    // simply missing.
    fs::path file(const fs::path& path, const std::string& text = "x", std::chrono::hours age = 48h) const {
        fake::writeText(path, text);
        age_(path, age);
        return path;
    }
    // Changes a link itself and not its target. Whole seconds are fine, as the ages used nearest
    // to the 24-hour border are 23 and 25 hours.
    void age_(const fs::path& path, std::chrono::hours age) const {
        const auto at = std::chrono::system_clock::to_time_t(now - age);
        const struct timespec times[2] = {{at, 0}, {at, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    // All the folders are passed whatever the keys, so a test chooses its scopes by key alone.
    // With an empty ref no file counts as linked.
    OrgPlan plan(const std::vector<std::string>& keys, const std::string& ref = "") const {
        return orgPlan(orgScopes(keys, {desk(), down(), docs()}, work()), ref, now);
    }

    // Reads through the JSON form of each move, so the member names are checked along with the
    // values. The key has to name a text member, or get throws.
    static std::vector<std::string> member(const OrgPlan& p, const char* key) {
        std::vector<std::string> out;
        for (const auto& m : p.moves) out.push_back(m.json()[key].get<std::string>());
        return out;
    }

    fake::TempDir temp;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

TEST_F(PlanTest, SameNameFromTwoScopesGetsNumberedWhetherOrNotIdentical) {
    // The scope named first gets the plain name. Two files that both still wait to be moved are
    // numbered even when their bytes agree; only a copy already filed sends a file to review.
    for (const char* text : {"same", "other"}) {
        file(desk() / "a.pdf", "same");
        file(down() / "a.pdf", text);
        const auto p = plan({"desktop", "downloads"});
        ASSERT_EQ(p.moves.size(), 2u) << text;
        EXPECT_EQ(p.moves[0].dest, (down() / "📄 Docs" / "a.pdf").string());
        EXPECT_EQ(p.moves[0].fromLabel, "Desktop");
        EXPECT_EQ(p.moves[1].dest, (down() / "📄 Docs" / "a (1).pdf").string());
        EXPECT_EQ(member(p, "to"), (std::vector<std::string>{"Downloads/📄 Docs", "Downloads/📄 Docs"}));
        EXPECT_EQ(member(p, "note"), (std::vector<std::string>{"", ""}));
    }
}

TEST_F(PlanTest, AnIdenticalFiledCopySendsTheFileToReviewADifferentOneNumbersIt) {
    file(down() / "a.pdf", "pdf bytes");
    file(down() / "📄 Docs" / "a.pdf", "pdf bytes");
    auto p = plan({"downloads"});
    ASSERT_EQ(p.moves.size(), 1u);
    EXPECT_EQ(p.moves[0].dest, (down() / "🗂 To Review" / "a.pdf").string());
    EXPECT_EQ(p.moves[0].to, "Downloads/🗂 To Review");
    EXPECT_EQ(p.moves[0].note, "same as the copy already in 📄 Docs");
    // The folder counted is 📄 Docs itself. The review folder is only planned and does not exist
    // yet.
    EXPECT_EQ(p.left, (std::map<std::string, int>{{"folders", 1}}));

    // As long as "pdf bytes", so the size cannot settle it and the contents have to be compared.
    file(down() / "📄 Docs" / "a.pdf", "pdf bytez");
    EXPECT_EQ(plan({"downloads"}).moves[0].dest, (down() / "📄 Docs" / "a (1).pdf").string());
    file(down() / "📄 Docs" / "a (1).pdf", "other");
    p = plan({"downloads"});
    EXPECT_EQ(p.moves[0].dest, (down() / "📄 Docs" / "a (2).pdf").string());
    EXPECT_EQ(p.moves[0].note, "");
}

TEST_F(PlanTest, ANameWithoutExtensionIsNumberedWithoutADot) {
    file(docs() / "README", "new");
    file(docs() / "🗂 To Review" / "README", "old");
    const auto p = plan({"documents"});
    ASSERT_EQ(p.moves.size(), 1u);
    EXPECT_EQ(p.moves[0].dest, (docs() / "🗂 To Review" / "README (1)").string());
    EXPECT_EQ(p.moves[0].note, "no file type");
}

TEST_F(PlanTest, FoldersCountLinksAndHiddenNamesDoNotRecentFilesStay) {
    fs::create_directories(down() / "project");
    fs::create_directories(down() / "Tool.app");
    fs::create_directories(down() / "📸 Images" / "inside.jpg");
    file(down() / "target.pdf", "t", 1h);  // recent, and the link's target
    fs::create_symlink(down() / "target.pdf", down() / "link.pdf");
    fs::create_symlink(down() / "gone", down() / "dangling.pdf");
    file(down() / ".secret.pdf");
    file(down() / "listed.pdf");
    file(down() / "also listed.jpg");
    // One name on each line. The second line ends in CR LF, and the CR must not be taken as part
    // of the name.
    file(down() / ".hidden", "listed.pdf\nalso listed.jpg\r\n");
    file(down() / "fresh.mp3", "m", 23h);
    file(down() / "old.mp3", "m", 25h);
    file(down() / "keep.pdf");

    const auto p = plan({"downloads"});
    EXPECT_EQ(member(p, "name"), (std::vector<std::string>{"keep.pdf"}));
    // The folders are project, Tool.app and 📸 Images; the recent files are target.pdf and
    // fresh.mp3. At 23 hours an mp3 counts as recent and at 25 hours as music, so age is decided
    // before class. Links, dot names and listed names appear nowhere.
    EXPECT_EQ(p.left, (std::map<std::string, int>{{"folders", 3}, {"music", 1}, {"recent", 2}}));
}

TEST_F(PlanTest, NamesAreTakenInScalarOrderOfTheComposedForm) {
    // "Z" before "a"; a decomposed "é" sorts as the composed one, after "z".
    for (const char* name : {"b.pdf", "e\xcc\x81t\xc3\xa9.pdf", "a.pdf", "Z.pdf", "z.pdf", "B.pdf"})
        file(docs() / name);
    // Composing serves the order only: the name comes back in its stored spelling. As stored it
    // begins with a plain e and would fall between b.pdf and z.pdf; composed it begins with
    // U+00E9, above z at U+007A.
    EXPECT_EQ(member(plan({"documents"}), "name"),
              (std::vector<std::string>{"B.pdf", "Z.pdf", "a.pdf", "b.pdf", "z.pdf", "e\xcc\x81t\xc3\xa9.pdf"}));
}

TEST_F(PlanTest, TheMoveLimitStopsAScopeAndLetsEachLaterOneAddOne) {
    fs::create_directories(down());
    for (int i = 0; i < 3005; ++i) {
        char name[32];
        // The padding with zeros makes the order by name equal the order by number, which the
        // check on move 2999 depends on.
        std::snprintf(name, sizeof name, "f%05d.pdf", i);
        file(down() / name);
    }
    file(desk() / "d1.jpg");
    file(desk() / "d2.jpg");
    file(docs() / "c1.txt");
    const auto p = plan({"downloads", "desktop", "documents"});
    // Downloads stops after 3000 of its 3005 files, then the Desktop and Documents get one each:
    // 3000 + 1 + 1. So d2.jpg is not planned.
    ASSERT_EQ(p.moves.size(), 3002u);
    EXPECT_EQ(p.moves[2999].name, "f02999.pdf");
    EXPECT_EQ(p.moves[3000].name, "d1.jpg");
    EXPECT_EQ(p.moves[3001].name, "c1.txt");
}

TEST_F(PlanTest, AKeyListedTwiceFindsItsOwnDestinationsClaimed) {
    file(down() / "a.pdf");
    file(down() / "b");
    // Planning moves nothing, so the second pass meets the same two files again and treats the
    // destinations of the first pass as taken.
    const auto p = plan({"downloads", "downloads"});
    EXPECT_EQ(member(p, "dest"), (std::vector<std::string>{(down() / "📄 Docs" / "a.pdf").string(),
                                                           (down() / "🗂 To Review" / "b").string(),
                                                           (down() / "📄 Docs" / "a (1).pdf").string(),
                                                           (down() / "🗂 To Review" / "b (1)").string()}));
    EXPECT_EQ(member(p, "from")[0], member(p, "from")[2]);
}

TEST_F(PlanTest, TheWorkspaceKeepsItsOwnFilesAndLabelsEveryMoveAsTheWorkspace) {
    file(work() / "CLAUDE.md", "see plan.pdf");
    file(work() / "plan.pdf");
    file(work() / "clip.mov");
    file(work() / "tool.py");
    fs::create_directories(work() / "00_ADMIN");
    const auto p = orgPlan(orgScopes({"workspace"}, {}, work()), orgRefText(work()), now);
    EXPECT_EQ(member(p, "to"), (std::vector<std::string>{"CLAUDE/🎬 Videos"}));
    EXPECT_EQ(p.moves[0].fromLabel, "CLAUDE workspace");
    // The two under "workspace" are CLAUDE.md and tool.py. CLAUDE.md is not linked here, because
    // the reference text is its own text, which names only plan.pdf.
    EXPECT_EQ(p.left, (std::map<std::string, int>{{"folders", 1}, {"linked", 1}, {"workspace", 2}}));
}

// The order is fixed as dashboard, CLAUDE.md, inbox, whichever was written first, with nothing put
// between them; the space in the last result belongs to the file. A file that is missing or not
// UTF-8 drops out without affecting the others.
TEST_F(PlanTest, TheReferenceTextJoinsThreeFilesAndSkipsWhatIsNotText) {
    file(work() / "dashboards" / "command-center.html", "<b>dash</b>");
    file(work() / "TASK-INBOX.md", "inbox");
    EXPECT_EQ(orgRefText(work()), "<b>dash</b>inbox");
    file(work() / "CLAUDE.md", "bad \xff bytes");
    EXPECT_EQ(orgRefText(work()), "<b>dash</b>inbox");
    file(work() / "CLAUDE.md", "claude ");
    EXPECT_EQ(orgRefText(work()), "<b>dash</b>claude inbox");
    EXPECT_EQ(orgRefText(std::nullopt), "");
}

TEST_F(PlanTest, MissingFoldersAndNamesThatAreNotUTF8AddNothing) {
    file(docs() / "bad\xff.pdf");
    file(temp / "Caf\xe9" / "a.pdf");
    const auto p = plan({"documents", "desktop", "workspace"});
    EXPECT_TRUE(p.moves.empty());
    // A name that is not UTF-8 is not even counted as left, and a missing folder is no error.
    EXPECT_TRUE(p.left.empty());
    const auto latin1 = orgPlan(orgScopes({"workspace"}, {}, temp / "Caf\xe9"), "", now);
    EXPECT_TRUE(latin1.moves.empty()) << "a folder whose path is not UTF-8 could not be recorded";
}

TEST(OrgMove, ItsTextIsItsJSON) {
    // The name holds what JSON has to escape: quotes, a backslash, a tab and a control character.
    // One wrong escape and the text would parse to something else or not at all.
    const OrgMove m{
        "a \"quoted\" \\ name\t\x01.pdf", "/h/Down/é", "Downloads", "/h/Down/📄 Docs/x", "Downloads/📄 Docs", ""};
    EXPECT_EQ(*readJson(m.text()), m.json());
}

}  // namespace
}  // namespace ostrel
