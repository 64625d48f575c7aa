#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "base/file_settings.h"
#include "base/files.h"
#include "fake/fake_platform.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class WriteFileTest : public ::testing::Test {
protected:
    fake::TempDir dir;
};

TEST_F(WriteFileTest, ReplacesTheWholeFileAndLeavesNothingBeside) {
    const fs::path file = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(file, "a much longer first version"));
    ASSERT_TRUE(writeFileAtomically(file, std::string("v2\0x", 4)));
    EXPECT_EQ(readFile(file), std::string("v2\0x", 4));
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST_F(WriteFileTest, KeepsTheModeOfTheFileItReplaces) {
    const fs::path file = dir / "defaults.json";
    ASSERT_TRUE(writeFileAtomically(file, "{}"));
    EXPECT_EQ(modeOf(file), 0644u);
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(file, "{\"a\":1}"));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(WriteFileTest, FailureLeavesWhatWasThere) {
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "state.json", "{}"));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    fake::writeText(dir / "taken" / "inside", "old");
    EXPECT_FALSE(writeFileAtomically(dir / "taken", "{}"));
    EXPECT_EQ(readFile(dir / "taken" / "inside"), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST_F(WriteFileTest, ReadingAMissingFileGivesNone) { EXPECT_EQ(readFile(dir / "nothing"), std::nullopt); }

class FileSettingsTest : public ::testing::Test {
protected:
    fake::TempDir dir;
    SettingsPaths paths{dir / "info.json", dir / "config" / "ostrel" / "defaults.json", dir / "data" / "ostrel",
                        dir / "share"};
    FileSettings settings{paths};
};

TEST_F(FileSettingsTest, ReadsTheFilesAfreshAndOnlyTextValues) {
    EXPECT_EQ(settings.packageString("TavikWebFile"), std::nullopt);
    fake::writeText(paths.package, R"({"TavikWebFile":"/a.html","TavikClaudeFolder":7})");
    EXPECT_EQ(settings.packageString("TavikWebFile"), "/a.html");
    EXPECT_EQ(settings.packageString("TavikClaudeFolder"), std::nullopt);
    fake::writeText(paths.package, R"({"TavikWebFile":"/b.html"})");
    EXPECT_EQ(settings.packageString("TavikWebFile"), "/b.html");
    fake::writeText(paths.package, R"(["TavikWebFile"])");
    EXPECT_EQ(settings.packageString("TavikWebFile"), std::nullopt);

    fake::writeText(paths.user, R"({"claudeFolder":"/w"})");
    EXPECT_EQ(settings.userString("claudeFolder"), "/w");
    fake::writeText(paths.user, R"({"claudeFolder":"/w",})");
    EXPECT_EQ(settings.userString("claudeFolder"), std::nullopt);
}

TEST_F(FileSettingsTest, StoringAUserSettingKeepsEveryOtherKey) {
    ASSERT_TRUE(settings.setUserString("claudeFolder", "/first"));  // creates the folders
    fake::writeText(paths.user, R"({"lastSweepSeen":1700000000000,"claudeFolder":"/old","x":{"y":[1]}})");
    ASSERT_TRUE(settings.setUserString("claudeFolder", "/new"));
    EXPECT_EQ(readJson(*readFile(paths.user)),
              readJson(R"({"lastSweepSeen":1700000000000,"claudeFolder":"/new","x":{"y":[1]}})"));
    EXPECT_EQ(settings.userString("claudeFolder"), "/new");
}

TEST_F(FileSettingsTest, NeverOverwritesASettingsFileItCannotRead) {
    for (const char* text : {"[1]", "not json", "{\"a\":1", ""}) {
        fake::writeText(paths.user, text);
        EXPECT_FALSE(settings.setUserString("claudeFolder", "/w")) << text;
        EXPECT_EQ(readFile(paths.user), text);
    }
}

// A settings path that cannot even be looked at (here a link to itself) is
// treated like one that cannot be read: a refusal, not an exception.
TEST_F(FileSettingsTest, SettingsPathThatCannotBeExaminedIsRefused) {
    fs::create_directories(paths.user.parent_path());
    fs::create_symlink(paths.user.filename(), paths.user);
    EXPECT_EQ(settings.userString("claudeFolder"), std::nullopt);
    EXPECT_FALSE(settings.setUserString("claudeFolder", "/w"));
    EXPECT_TRUE(fs::is_symlink(paths.user));
}

TEST_F(FileSettingsTest, WritersOnTwoThreadsLoseNothing) {
    auto writer = [this](char prefix) {
        for (int i = 0; i < 20; ++i) settings.setUserString(prefix + std::to_string(i), "v");
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    for (char prefix : {'a', 'b'}) {
        for (int i = 0; i < 20; ++i) EXPECT_EQ(settings.userString(prefix + std::to_string(i)), "v");
    }
}

TEST_F(FileSettingsTest, DataFolderIsCreatedWhenAskedFor) {
    EXPECT_EQ(settings.dataPath(), paths.data);
    EXPECT_TRUE(fs::is_directory(paths.data));
}

}  // namespace
}  // namespace ostrel
