// Files that other programs or people left in Ostrel's way: FIFOs that would
// wait for a writer, links, read-only and oversized files. Each case checks
// that nothing waits and that the user's file is as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "fake/app_fixture.h"
#include "fake/fake_platform.h"
#include "platform/geometry.h"
#include "workspace_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// ASSERT_EQ returns only from this helper, so a failed mkfifo marks the test as failed while its
// body runs on. Opening a FIFO for reading blocks until a writer comes, so a wrong read hangs the
// test instead of failing an expectation.
void makeFifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

class HostileFileTest : public ::testing::Test {
protected:
    fake::TempDir dir;
};

TEST_F(HostileFileTest, ReadTakesOnlyRegularFilesWithinTheLimit) {
    makeFifo(dir / "fifo");
    fs::create_directories(dir / "folder");
    // 101 bytes sit on both sides of the limit below: maxBytes 100 refuses the file, 101 reads it
    // whole. The limit is inclusive, and an oversized file gives nothing rather than its first
    // part.
    fake::writeText(dir / "big", std::string(101, 'x'));
    fake::writeText(dir / "real", "real");
    fs::create_symlink(dir / "real", dir / "link");
    struct Case {
        const char* name;
        ReadLimits limits;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"fifo", {}, std::nullopt},
        {"folder", {}, std::nullopt},
        {"big", {.maxBytes = 100}, std::nullopt},
        {"big", {.maxBytes = 101}, std::string(101, 'x')},
        {"link", {}, "real"},
        {"link", {.followLinks = false}, std::nullopt},
        {"missing", {}, std::nullopt},
    };
    // Refused and missing files both come back as nullopt, so a caller can't tell them apart from
    // this result alone.
    for (const Case& c : cases) EXPECT_EQ(readFile(dir / c.name, c.limits), c.read) << c.name;
    // existsUnreadable separates the two: true when something is there that readFile refuses under
    // the same limits, false when nothing is there or the file reads normally.
    EXPECT_TRUE(existsUnreadable(dir / "fifo"));
    EXPECT_TRUE(existsUnreadable(dir / "big", {.maxBytes = 100}));
    EXPECT_FALSE(existsUnreadable(dir / "missing"));
    EXPECT_FALSE(existsUnreadable(dir / "real"));
}

TEST_F(HostileFileTest, WritingALinkReplacesItsTargetAndKeepsTheLink) {
    fake::writeText(dir / "shared" / "log.json", "old");
    fs::create_directories(dir / "mine");
    // A relative target counts from the folder that holds the link, here mine/, not from the
    // working directory.
    fs::create_symlink("../shared/log.json", dir / "mine" / "log.json");
    ASSERT_TRUE(writeFileAtomically(dir / "mine" / "log.json", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "mine" / "log.json"));
    EXPECT_EQ(readFile(dir / "shared" / "log.json"), "new");

    // Resolved once only: a chain of links, or one to a folder, is refused.
    fs::create_symlink(dir / "mine" / "log.json", dir / "chain");
    fs::create_symlink(dir / "shared", dir / "to-folder");
    for (const char* name : {"chain", "to-folder"}) {
        EXPECT_FALSE(writeFileAtomically(dir / name, "x")) << name;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(readFile(dir / "shared" / "log.json"), "new");
}

TEST_F(HostileFileTest, AReadOnlyFileOrLinkToOneIsNotReplaced) {
    fake::writeText(dir / "ro.json", "keep");
    ::chmod((dir / "ro.json").c_str(), 0444);
    fs::create_symlink(dir / "ro.json", dir / "link.json");
    // Renaming a new file over an old one needs write permission on the folder, not on the file,
    // so mode 0444 alone would not stop a replacement. The write has to be refused both by name
    // and through the link.
    for (const char* name : {"ro.json", "link.json"}) EXPECT_FALSE(writeFileAtomically(dir / name, "x")) << name;
    EXPECT_EQ(readFile(dir / "ro.json"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
}

// The page's numbers are clamped to the panel before they become pixels.
TEST(HitPixels, StayInsideThePanelForAnyNumber) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Rect rect;
        PixelRect pixels;
    };
    // Each row is clipped to a panel of 200 by 100. In the second, x runs from 10.2 to 40.2, which
    // holds the whole positions 11 to 40, so 30 pixels. In the last, the far edges 250 and 190 are
    // cut to 200 and 100, which leaves 50 by 10.
    const Case cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{10.2, 20.5, 30, 40}, {11, 21, 30, 40}},  // pixels whose position lies inside
        {{40, 60, -30, -40}, {10, 20, 30, 40}},    // negative sizes count from the far edge
        {{1e20, 0, 10, 10}, {200, 0, 0, 10}},
        {{-1e20, -1e20, 2e20, 2e20}, {0, 0, 200, 100}},
        {{0, 0, inf, inf}, {0, 0, 200, 100}},
        {{-inf, 0, inf, 10}, {0, 0, 0, 10}},  // -inf + inf is NaN: nothing wide
        {{nan, nan, 10, 10}, {0, 0, 0, 0}},
        {{150, 90, 100, 100}, {150, 90, 50, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitPixels(c.rect, 200, 100), c.pixels)
            << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height;
    }
}

// The app with hostile files where its own and the user's files go.
class HostileAppTest : public fake::WorkspaceTest {};

TEST_F(HostileAppTest, AStateFileThatCannotBeReadIsNeverSavedOver) {
    // The FIFO must be in place before launch, so that loading the state meets it first and the
    // later save has something to spare.
    makeFifo(platform.stateFile());
    launch();
    post({{"t", "save"}, {"state", {{"belt", "white"}}}});
    struct stat st {};
    ASSERT_EQ(::lstat(platform.stateFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "replaced by the save";
}

TEST_F(HostileAppTest, AStateTooLargeToLoadIsNotTakenFromThePageEither) {
    launch();
    post({{"t", "save"}, {"state", {{"kept", true}}}});
    // The message is built as text, with 17 MiB of x in one string. The small state saved just
    // before must still be in the file afterwards.
    platform.web->postMessage(R"({"t":"save","state":{"big":")" + std::string(17 << 20, 'x') + "\"}}");
    EXPECT_EQ(readFile(platform.stateFile()), R"({"kept":true})");
}

TEST_F(HostileAppTest, TheInboxNoteStaysOneLineAndAFifoInboxIsLeftAlone) {
    const fs::path inbox = folder() / "TASK-INBOX.md";
    fake::writeText(inbox, "# Inbox\n");
    launch();
    post({{"t", "hqdone"}, {"id", "t1\n- [ ] injected"}, {"title", "\r\n# Heading\u2028x\t"}});
    platform.mainLoop.runBackground();
    const auto text = readFile(inbox);
    ASSERT_TRUE(text);
    // One newline comes from the seed text and two were added after it. The breaks inside the id
    // and the title would have made it five.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 3) << *text;
    // Each control character or line separator becomes one space: the carriage return and newline
    // add two after the dash's own space, and the tab adds one before the space ahead of the
    // bracket.
    EXPECT_NE(text->find("DONE t1 - [ ] injected \u2014   # Heading x  ("), std::string::npos) << *text;

    fs::remove(inbox);
    makeFifo(inbox);
    post({{"t", "hqdone"}, {"id", "t2"}, {"title", "x"}});  // would wait for a reader
    post({{"t", "hqdone"}, {"id", "t3"}, {"title", "x"}});
    // Posting only queues the notes, so both are still waiting here. A write that blocked on the
    // first would keep the second from running, and the count of 2 shows that both ended.
    EXPECT_EQ(platform.mainLoop.runBackground(), 2);
    EXPECT_TRUE(fs::is_fifo(inbox));
}

}  // namespace
}  // namespace ostrel
