/*
 * Puts the file mover through its failures on real folders: a name already taken, a copy that
 * breaks at a chosen step, a second file system and a process killed outright. The smaller tests
 * call the mover directly and compare text, mode and times. The larger ones go through orgAnswer,
 * so that cleaning up and undo are checked along with the move. Where a sudden death is needed, a
 * forked child does the work and is killed, and the parent then judges only by what is on disk.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "base/files.h"
#include "fake/fake_platform.h"
#include "organizer/move_file.h"
#include "organizer/org_runner.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// When stat fails, the zeroed struct comes back, so a missing file shows as mode 0 and size 0 and
// not as an error.
struct stat statOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

// A file with an unusual mode and an old, exact modification time.
fs::path oldFile(const fs::path& path, const std::string& text) {
    fake::writeText(path, text);
    ::chmod(path.c_str(), 0640);
    // Access time first, then modification time; they are set last because writing would renew
    // them. The nanoseconds are not round, so a copy that kept only microseconds would be caught:
    // 987654321 would come back as 987654000.
    const struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

void expectSameFile(const struct stat& was, const fs::path& now) {
    const struct stat st = statOf(now);
    // The mask takes the permission bits with setuid, setgid and sticky, and leaves out the file
    // type. The access time is not compared at all, since reading a file can renew it.
    EXPECT_EQ(st.st_mode & 07777, was.st_mode & 07777);
    EXPECT_EQ(st.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(st.st_size, was.st_size);
}

// A folder on another file system than the temp folder, when the machine has one.
class OtherFileSystem {
public:
    OtherFileSystem() {
        // mkdtemp writes the real name over the X's in this string. If it fails, path_ stays
        // empty, differsFrom answers false and the destructor removes nothing.
        std::string tmpl = "/dev/shm/ostrel-test-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return;
        path_ = tmpl;
    }
    ~OtherFileSystem() {
        // With an error_code a failed removal is ignored instead of being thrown out of the
        // destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // Compares device numbers, not paths: if the temp folder is itself on this file system, a move
    // between the two would not need a copy.
    bool differsFrom(const fs::path& other) const {
        return !path_.empty() && statOf(path_).st_dev != statOf(other).st_dev;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Covers the three kinds of result: kOrgAppeared for a taken name, the system's own message for
// another failure, and no value for success. A refused move leaves its source intact, so "a" can
// still go to "c" afterwards.
TEST(MoveFile, NeverReplacesAndReportsTheFileThatAppeared) {
    fake::TempDir temp;
    fake::writeText(temp / "a", "mine");
    fake::writeText(temp / "b", "theirs");
    EXPECT_EQ(orgMoveFile(temp / "a", temp / "b"), kOrgAppeared);
    EXPECT_EQ(*readFile(temp / "a"), "mine");
    EXPECT_EQ(*readFile(temp / "b"), "theirs");
    EXPECT_EQ(orgMoveFile(temp / "missing", temp / "c"), "No such file or directory");
    EXPECT_EQ(orgMoveFile(temp / "a", temp / "c"), std::nullopt);
    EXPECT_EQ(*readFile(temp / "c"), "mine");
}

// Calls the copying path directly, so it is covered on a machine with a single file system too.
TEST(MoveFile, TheCopyKeepsModeAndTimesAndTheSourceGoesOnlyAfter) {
    fake::TempDir temp;
    const auto was = statOf(oldFile(temp / "a", std::string(200000, 'x')));
    EXPECT_EQ(orgCopyThenRemove(temp / "a", temp / "b"), std::nullopt);
    EXPECT_FALSE(fs::exists(temp / "a"));
    expectSameFile(was, temp / "b");
    EXPECT_EQ(*readFile(temp / "b"), std::string(200000, 'x'));
}

TEST(MoveFile, AFailedCopyLeavesTheSourceAndNoPartialCopy) {
    // At "remove source" the copy is already complete, and yet it has to go again: otherwise a
    // move reported as failed would leave the file in two places.
    for (const char* step : {"copy", "sync", "remove source"}) {
        fake::TempDir temp;
        oldFile(temp / "a", "data");
        // The hook is given the name of a step; answering true makes that step fail with an
        // input/output error.
        const auto error = orgCopyThenRemove(temp / "a", temp / "b",
                                             [&](const char* at) { return std::string(at) == step; });
        EXPECT_EQ(error, "Input/output error") << step;
        EXPECT_EQ(*readFile(temp / "a"), "data") << step;
        EXPECT_FALSE(fs::exists(temp / "b")) << step;
        // Only "a" may remain. The iterator also lists hidden names, so a leftover temporary file
        // would make this 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1) << "nothing hidden";
    }
    fake::TempDir temp;
    fake::writeText(temp / "a", "mine");
    fake::writeText(temp / "b", "theirs");
    EXPECT_EQ(orgCopyThenRemove(temp / "a", temp / "b"), kOrgAppeared);
    EXPECT_EQ(*readFile(temp / "b"), "theirs") << "someone else's file is never removed";
    EXPECT_EQ(*readFile(temp / "a"), "mine");
}

TEST(MoveFile, AcrossFileSystemsForReal) {
    fake::TempDir temp;
    OtherFileSystem other;
    if (!other.differsFrom(temp.path())) GTEST_SKIP() << "no second file system (the fault tests above cover the copy)";
    const auto was = statOf(oldFile(other.path() / "a.pdf", "across"));
    EXPECT_EQ(orgMoveFile(other.path() / "a.pdf", temp / "a.pdf"), std::nullopt);
    EXPECT_FALSE(fs::exists(other.path() / "a.pdf"));
    expectSameFile(was, temp / "a.pdf");
    // The destination is taken by now, so the second move has to be refused across file systems as
    // well, and the first copy keeps its text.
    fake::writeText(other.path() / "a.pdf", "another");
    EXPECT_EQ(orgMoveFile(other.path() / "a.pdf", temp / "a.pdf"), kOrgAppeared);
    EXPECT_EQ(*readFile(temp / "a.pdf"), "across");
}

// A copy killed part way leaves the real name free and the original in
// place; the next run removes the hidden remains.
TEST(MoveFile, AKilledCopyLeavesOnlyAHiddenFileThatTheNextRunRemoves) {
    fake::TempDir temp;
    const fs::path desk = temp / "Desktop", docs = temp / "Downloads" / "📄 Docs";
    oldFile(desk / "a.pdf", std::string(100000, 'a'));
    fs::create_directories(docs);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into gtest, or it would go on running tests beside the parent;
    // _exit ends it should the kill not happen.
    if (child == 0) {
        orgCopyThenRemove(desk / "a.pdf", docs / "a.pdf", [](const char* step) {
            // At this step the copy exists only under its hidden name. SIGKILL cannot be caught,
            // so no cleanup in the child can run.
            if (std::string(step) == "sync") ::kill(::getpid(), SIGKILL);
            return false;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(*readFile(desk / "a.pdf"), std::string(100000, 'a'));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(docs)) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(kOrgPartialPrefix)) << left[0];

    fake::FakeClock clock;
    clock.at = std::chrono::system_clock::now() + 48h;
    const TidyRequest run{"run", orgScopes({"desktop"}, {desk, temp / "Downloads", temp / "Documents"}, temp.path()),
                          temp.path(), temp / "org", "a1a1a1a1a1a1a1a1"};
    // The hidden remains never held the real name, so this run files the original as a.pdf and not
    // as a (1).pdf.
    EXPECT_EQ(orgAnswer(run, clock)["moved"].size(), 1u);
    left.clear();
    for (const auto& e : fs::directory_iterator(docs)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"a.pdf"});
    EXPECT_EQ(*readFile(docs / "a.pdf"), std::string(100000, 'a'));
}

// A Desktop on one file system, Downloads on another: run, then undo.
TEST(MoveFile, ATidyAcrossFileSystemsIsUndone) {
    fake::TempDir temp;
    OtherFileSystem other;
    if (!other.differsFrom(temp.path())) GTEST_SKIP() << "no second file system";
    fake::FakeClock clock;
    clock.at = std::chrono::system_clock::now() + 48h;
    // Desktop files are gathered into Downloads, so this one scope crosses the file systems on the
    // run and back again on undo.
    const fs::path desk = other.path() / "Desktop", down = temp / "Downloads";
    oldFile(desk / "a.pdf", "a");
    const TidyRequest run{"run", orgScopes({"desktop"}, {desk, down, temp / "Documents"}, temp.path()), temp.path(),
                          temp / "org", "a1a1a1a1a1a1a1a1"};
    EXPECT_EQ(orgAnswer(run, clock)["moved"].size(), 1u);
    EXPECT_EQ(*readFile(down / "📄 Docs" / "a.pdf"), "a");
    TidyRequest undo = run;
    undo.op = "undo";
    EXPECT_EQ(orgAnswer(undo, clock)["restored"], 1);
    EXPECT_EQ(*readFile(desk / "a.pdf"), "a");
    EXPECT_FALSE(fs::exists(down / "📄 Docs" / "a.pdf"));
}

// A real run in its own process, killed without warning part way through:
// the record it kept while going must let undo bring every file back.
TEST(KilledRun, UndoBringsBackEveryFileThatMoved) {
    fake::TempDir temp;
    const fs::path desk = temp / "Desktop", docs = temp / "Downloads" / "📄 Docs";
    // At a millisecond or more for each file the run lasts at least 0.6 seconds, and the kill is
    // aimed at about 200 moved files, well before the end.
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i) fake::writeText(desk / ("f" + std::to_string(i) + ".pdf"), std::to_string(i));
    fake::FakeClock clock;
    clock.at = std::chrono::system_clock::now() + 48h;
    const TidyRequest run{"run", orgScopes({"desktop"}, {desk, temp / "Downloads", temp / "Documents"}, temp.path()),
                          temp.path(), temp / "org", "a1a1a1a1a1a1a1a1"};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Sleeps after the move, so the kill most likely falls when a file is already in its new
        // place but the run has not yet been told.
        const OrgMover slow = [](const fs::path& from, const fs::path& to) {
            auto result = orgMoveFile(from, to);
            std::this_thread::sleep_for(1ms);
            return result;
        };
        orgAnswer(run, clock, slow);
        ::_exit(0);
    }
    // Counts from outside what has arrived. Until the run has made the folder, opening it fails
    // and that counts as 0.
    auto moved = [&] {
        std::error_code ec;
        auto it = fs::directory_iterator(docs, ec);
        return ec ? 0 : int(std::distance(it, fs::directory_iterator()));
    };
    // Keeps a stalled child from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (moved() < 200 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before it could be killed";
    const int movedBefore = moved();
    // At 0 there would be nothing to undo, and at 600 the run would not have been cut short;
    // either would prove nothing.
    ASSERT_GT(movedBefore, 0);
    ASSERT_LT(movedBefore, kFiles);

    TidyRequest undo = run;
    undo.op = "undo";
    EXPECT_EQ(orgAnswer(undo, clock)["restored"], movedBefore);
    EXPECT_EQ(moved(), 0);
    // Each file holds its own number, so contents swapped between two names would show.
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(*readFile(desk / ("f" + std::to_string(i) + ".pdf")), std::to_string(i));
}

}  // namespace
}  // namespace ostrel
