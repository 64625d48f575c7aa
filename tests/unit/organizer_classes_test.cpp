/*
 * Checks the decisions the organizer takes from names, keys and paths alone: how a file is
 * classed, how its name is lowered, which scopes a request gives and where the home folders lie.
 * One table drives the classing: each row goes through orgClassify with the same reference text,
 * and a null folder in the row selects which half of the result is compared. The remaining tests
 * call one function each with small inputs. The locale test changes process-wide state and has to
 * put it back for the tests after it.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <clocale>
#include <cstdlib>

#include "fake/fake_platform.h"
#include "organizer/org_classes.h"
#include "organizer/org_text.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// One row of the table. With a folder set, noteOrLeft is the expected note; with a null folder it
// is the key under which the file is counted as staying.
struct ClassCase {
    const char* name;
    bool workspace;
    const char* folder;  // null when the file stays
    const char* noteOrLeft;
};

// gtest prints a parameter through this operator, so a failing row reads as "notes.md in the
// workspace" rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const ClassCase& c) {
    return out << c.name << (c.workspace ? " in the workspace" : " at home");
}

// The linked rows depend on these spellings: plan.pdf in lower case, Board.key behind a folder,
// CLAUDE.md before a comma and a composed é. "Plan" with a capital stands here too, but without
// its extension, so Plan.pdf is not linked.
const char* kRef = "<a href=\"plan.pdf\">Plan</a> see Notes/Board.key and CLAUDE.md, café.txt";

class ClassifyTable : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyTable, DecidesByNameAlone) {
    const auto& c = GetParam();
    const OrgClass got = orgClassify(c.name, c.workspace, *orgNFC(kRef));
    // A file that moves has a folder and perhaps a note; one that stays has a left key and an
    // empty note. The two never come together.
    if (c.folder) {
        EXPECT_EQ(got.folder, c.folder);
        EXPECT_EQ(got.note, c.noteOrLeft);
        EXPECT_EQ(got.left, std::nullopt);
    } else {
        EXPECT_EQ(got.folder, std::nullopt);
        EXPECT_EQ(got.note, "");
        EXPECT_EQ(got.left, c.noteOrLeft);
    }
}

// Many rows differ from a neighbour in one thing, such as home against workspace or the letter
// case, so a failure points at one rule. The split literals in the last row end a hex escape
// before a C, which would otherwise be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Organizer, ClassifyTable,
    ::testing::Values(
        // music beats video through the suffix of the lower-cased name
        ClassCase{"Track.STEM.MP4", false, nullptr, "music"}, ClassCase{"Track.mp4", false, "🎬 Video", ""},
        ClassCase{"Track.mp4", true, "🎬 Videos", ""}, ClassCase{"set.FLAC", false, nullptr, "music"},
        ClassCase{"Live.als", true, nullptr, "music"}, ClassCase{"Photo.JPG", false, "📸 Images", ""},
        ClassCase{"Photo.JPG", true, "📸 Photos", ""}, ClassCase{"notes.md", false, "📄 Docs", ""},
        ClassCase{"notes.md", true, nullptr, "workspace"}, ClassCase{"_scratch.pdf", true, nullptr, "workspace"},
        ClassCase{"_scratch.pdf", false, "📄 Docs", ""},
        ClassCase{"CLAUDE.md", true, nullptr, "linked"},  // named in the reference text, which comes first
        ClassCase{"run.sh", true, nullptr, "workspace"}, ClassCase{"report.pdf", true, "📄 Documents", ""},
        // linked only in the workspace, only in the same letter case
        ClassCase{"plan.pdf", true, nullptr, "linked"}, ClassCase{"plan.pdf", false, "📄 Docs", ""},
        ClassCase{"Plan.pdf", true, "📄 Documents", ""}, ClassCase{"PLAN.PDF", true, "📄 Documents", ""},
        ClassCase{"Board.key", true, nullptr, "linked"},
        // a decomposed é still finds the composed one in the reference text
        ClassCase{"cafe\xcc\x81.txt", true, nullptr, "linked"}, ClassCase{"backup.tar.gz", false, nullptr, "archive"},
        ClassCase{"movie.mp4.part", false, nullptr, "inprogress"}, ClassCase{"a.ZIP", true, nullptr, "archive"},
        ClassCase{"get.crdownload", true, nullptr, "inprogress"},
        ClassCase{"Setup.DMG", false, "🗂 To Review", "installer"},
        // the Linux package and bundle formats, whatever their letter case
        ClassCase{"tool_1.2_amd64.deb", false, "🗂 To Review", "installer"},
        ClassCase{"tool-1.2.x86_64.RPM", false, "🗂 To Review", "installer"},
        ClassCase{"Tool-x86_64.AppImage", false, "🗂 To Review", "installer"},
        ClassCase{"Tool-x86_64.APPIMAGE", true, "🗂 To Review", "installer"},
        ClassCase{"org.example.Tool.flatpakref", false, "🗂 To Review", "installer"},
        ClassCase{"tool.Flatpak", true, "🗂 To Review", "installer"},
        ClassCase{"tool_1.2.snap", false, "🗂 To Review", "installer"},
        ClassCase{"data.xyz", false, "🗂 To Review", ".xyz file"},
        ClassCase{"DATA.XYZ", true, "🗂 To Review", ".xyz file"},
        ClassCase{"README", false, "🗂 To Review", "no file type"},
        ClassCase{"trailing.", false, "🗂 To Review", "no file type"},
        ClassCase{"scan.TIFF", false, "📸 Images", ""},
        // U+0130 lowers to i + U+0307 by the default mapping, so this is no icon
        ClassCase{"logo.\xc4\xb0"
                  "CO",
                  false, "🗂 To Review",
                  ".i\xcc\x87"
                  "co file"}));

// The mapping depends on context and can lengthen the text: a Σ that ends a word becomes ς, and
// U+0130 grows from two bytes to three. A byte that is not UTF-8 passes through as it is while the
// letters around it are still lowered.
TEST(OrgLower, IsTheUnicodeDefaultMapping) {
    EXPECT_EQ(orgLower("TIFF.JPG"), "tiff.jpg");
    EXPECT_EQ(orgLower("ΟΔΟΣ"), "οδος") << "final sigma";
    EXPECT_EQ(orgLower("\xc4\xb0"), "i\xcc\x87");
    EXPECT_EQ(orgLower("bad\xff"
                       "NAME"),
              "bad\xff"
              "name");
}

// The old locale name is copied into a string at once, because a later setlocale call may
// overwrite the buffer it came in.
TEST(OrgLower, IgnoresATurkishLocale) {
    // Under a Turkish locale g_utf8_strdown would give "tıff"; ours must not.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    fake::TempDir locales;
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) {
        // Most machines have the locale's sources but not the compiled locale.
        const std::string target = (locales / "tr_TR.UTF-8").string();
        const char* argv[] = {"localedef", "-i", "tr_TR", "-f", "UTF-8", target.c_str(), nullptr};
        // The outcome is not looked at here; the second setlocale shows whether it worked, so a
        // missing localedef ends in a skip and not in a failure.
        g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
        // glibc searches this folder for a subfolder named like the locale, which is why the
        // target above carries the locale's full name.
        setenv("LOCPATH", locales.path().c_str(), 1);
    }
    // Serves both the installed and the freshly compiled locale. A failed setlocale changes
    // nothing, so the skip below has nothing to restore.
    const bool turkish = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    if (!turkish) GTEST_SKIP() << "no Turkish locale on this machine";
    EXPECT_EQ(orgLower("SCAN.TIFF"), "scan.tiff");
    // Classing relies on the lowered suffix: with a dotless ı the type would be unknown and the
    // file would go to To Review.
    EXPECT_EQ(orgClassify("SCAN.TIFF", false, "").folder, "📸 Images");
    std::setlocale(LC_ALL, before.c_str());
}

// Seven keys give five scopes. "Desktop" with a capital and "bogus" match nothing and drop out
// silently; the others keep the order of the request.
TEST(OrgScopes, FollowTheRequestAndGatherTheDesktopIntoDownloads) {
    const HomeFolders home{"/h/Desk", "/h/Down", "/h/Docs"};
    const auto scopes = orgScopes({"documents", "desktop", "Desktop", "workspace", "bogus", "desktop", "claude"}, home,
                                  fs::path("/w"));
    ASSERT_EQ(scopes.size(), 5u);
    EXPECT_EQ(scopes[0].label, "Documents");
    EXPECT_EQ(scopes[0].dest, "/h/Docs");
    EXPECT_EQ(scopes[1].label, "Desktop");
    EXPECT_EQ(scopes[1].src, "/h/Desk");
    EXPECT_EQ(scopes[1].dest, "/h/Down");
    EXPECT_EQ(scopes[2].key, "workspace");
    EXPECT_EQ(scopes[2].label, "CLAUDE workspace");
    EXPECT_TRUE(scopes[2].workspace);
    EXPECT_EQ(scopes[2].dest, "/w");
    EXPECT_EQ(scopes[3].key, "desktop") << "a key named twice is scanned twice";
    EXPECT_EQ(scopes[4].key, "workspace") << "an earlier page's name for the workspace";

    // Without a workspace path the key gives no scope at all, rather than one with an empty path.
    EXPECT_TRUE(orgScopes({"workspace"}, home, std::nullopt).empty());
}

TEST(HomeFolders, FallBackForUnsetRelativeOrSwitchedOffFolders) {
    const fs::path home = "/home/u";
    // Each folder falls back for its own reason: not set, equal to home, relative. The trailing
    // slash must not hide that the second is home, since the two paths differ when compared as
    // written.
    const auto folders = homeFoldersFrom(home, std::nullopt, fs::path("/home/u/"), fs::path("Docs"));
    EXPECT_EQ(folders.desktop, "/home/u/Desktop");
    EXPECT_EQ(folders.downloads, "/home/u/Downloads") << "xdg-user-dirs switches a folder off by naming home";
    EXPECT_EQ(folders.documents, "/home/u/Documents");
    const auto own = homeFoldersFrom(home, fs::path("/home/u/Schreibtisch"), fs::path("/data/dl"),
                                     fs::path("/home/u/Dok"));
    EXPECT_EQ(own.desktop, "/home/u/Schreibtisch");
    EXPECT_EQ(own.downloads, "/data/dl");
    EXPECT_EQ(own.documents, "/home/u/Dok");
}

}  // namespace
}  // namespace ostrel
