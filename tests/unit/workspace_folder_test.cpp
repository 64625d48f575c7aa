#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/file_settings.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class WorkspaceFolderTest : public fake::AppTest {
protected:
    fs::path chosen() const { return platform.temp / "chosen"; }
    fs::path shipped() const { return platform.temp / "shipped"; }
    void choose(const Json& v) { platform.fakeSettings.setUser("claudeFolder", v); }
    void ship(const Json& v) { platform.fakeSettings.setPackage("TavikClaudeFolder", v); }
};

TEST_F(WorkspaceFolderTest, StoredChoiceWinsOverTheShippedDefault) {
    fs::create_directories(chosen());
    fs::create_directories(shipped());
    choose(chosen().string());
    ship(shipped().string());
    EXPECT_EQ(app.workspace().folderPath(), chosen());
    EXPECT_EQ(app.workspace().organizerPath(), chosen() / "00_ADMIN" / "ostrel" / "organizer");
}

TEST_F(WorkspaceFolderTest, ResolvedAfreshAtEveryUse) {
    fs::create_directories(chosen());
    fs::create_directories(shipped());
    choose(chosen().string());
    ship(shipped().string());

    fs::remove(chosen());
    EXPECT_EQ(app.workspace().folderPath(), shipped()) << "deleted choice falls back";
    fs::remove(shipped());
    EXPECT_EQ(app.workspace().folderPath(), std::nullopt);
    EXPECT_EQ(app.workspace().organizerPath(), std::nullopt);
    EXPECT_EQ(platform.settings().userString("claudeFolder"), chosen().string()) << "stale path kept";

    fs::create_directories(chosen());
    EXPECT_EQ(app.workspace().folderPath(), chosen()) << "path that reappears is used again";
}

TEST_F(WorkspaceFolderTest, OnlyExistenceIsTested) {
    fake::writeText(chosen(), "a plain file");
    choose(chosen().string());
    EXPECT_EQ(app.workspace().folderPath(), chosen());
}

TEST_F(WorkspaceFolderTest, UnusableValuesAreSkipped) {
    fs::create_directories(shipped());
    ship(shipped().string());
    for (const Json& stored : {Json(""), Json(42), Json(nullptr), Json({chosen().string()})}) {
        choose(stored);
        EXPECT_EQ(app.workspace().folderPath(), shipped()) << stored.dump();
    }
    choose("");
    for (const Json& info : {Json(""), Json(true)}) {
        ship(info);
        EXPECT_EQ(app.workspace().folderPath(), std::nullopt) << info.dump();
    }
}

// A tidy resolves the folder on its own thread while the user may be choosing
// a new one: every read must see one whole choice or the other.
TEST_F(WorkspaceFolderTest, ReadsDuringAChoiceSeeOneWholeValue) {
    FileSettings files({platform.temp / "info.json", platform.temp / "config" / "defaults.json", platform.dataPath(),
                        platform.resourcePath()});
    Workspace workspace(platform.mainLoop, platform.fakeClock, files, platform.modal, app.page());
    fs::create_directories(chosen());
    fs::create_directories(shipped());
    ASSERT_TRUE(files.setUserString("claudeFolder", chosen().string()));

    std::atomic<bool> done = false;
    int unresolved = 0;
    std::thread reader([&] {
        while (!done) {
            if (!workspace.folderPath()) ++unresolved;
        }
    });
    for (int i = 0; i < 40; ++i) files.setUserString("claudeFolder", (i % 2 ? chosen() : shipped()).string());
    done = true;
    reader.join();
    EXPECT_EQ(unresolved, 0);
    EXPECT_EQ(workspace.folderPath(), chosen()) << "the last choice";
}

}  // namespace
}  // namespace ostrel
