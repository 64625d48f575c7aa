// Desktop notifications asked for by the page, and Do Not Disturb during
// blocks: the user's own setting saved before it is touched and put back at
// every way a block or the app can end.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using NotifierTest = fake::AppTest;

TEST_F(NotifierTest, PageNotificationsReachTheServiceAndPickedActionsComeBack) {
    launch();
    post({{"t", "notify"},
          {"id", "block-end"},
          {"title", "Block done"},
          {"body", "25 minutes"},
          {"actions", {{{"id", "break"}, {"label", "Take a break"}}}}});
    post({{"t", "withdrawNotification"}, {"id", "block-end"}});
    ASSERT_EQ(platform.notices.shown.size(), 1u);
    EXPECT_EQ(platform.notices.shown[0],
              (Notification{"block-end", "Block done", "25 minutes", {{"break", "Take a break"}}}));
    EXPECT_EQ(platform.notices.withdrawn, std::vector<std::string>{"block-end"});

    // Picking an action goes the other way, from the desktop to the page, and carries both ids so
    // that the page can tell which notice was answered.
    platform.notices.pick("block-end", "break");
    ASSERT_FALSE(platform.web->evaluated.empty());
    EXPECT_EQ(platform.web->evaluated.back(),
              R"(window.TAVIK&&TAVIK.notificationAction({"id":"block-end","action":"break"}))");
}

class QuietBlocksTest : public fake::AppTest {
protected:
    fs::path savedFile() const { return platform.dataPath() / "do-not-disturb.json"; }
    fake::FakeDoNotDisturb& quiet() { return platform.quiet; }
    // Hands the message straight to the app, so a block can start and end without a page or a
    // launch.
    void block(bool on) { app.handle(msg::DoNotDisturb{on}); }
    std::vector<std::string>& log() { return platform.quiet.log; }
};

TEST_F(QuietBlocksTest, TheSettingIsSavedBeforeTheBlockSilencesAndComesBackAtItsEnd) {
    launch();
    std::optional<std::string> savedAtSilence;
    // The hook runs at the moment of silencing, so it shows whether the file was already there;
    // reading it after the block began would not prove the order.
    quiet().beforeSilence = [&] { savedAtSilence = readFile(savedFile()); };
    block(true);
    // A repeated start must not read the setting again: it would find "off", the app's own doing,
    // and later restore that instead of the user's "on".
    block(true);
    EXPECT_EQ(quiet().reads, 1);
    EXPECT_EQ(log(), std::vector<std::string>{"silence"});
    ASSERT_TRUE(savedAtSilence);
    EXPECT_EQ(readJson(*savedAtSilence), (Json{{"how", "gnome"}, {"setting", "on"}}));

    block(false);
    EXPECT_EQ(log(), (std::vector<std::string>{"silence", "restore gnome on"}));
    EXPECT_EQ(quiet().setting, "on");
    // The file means that a setting still waits to be put back, so it goes once that has been
    // done.
    EXPECT_FALSE(fs::exists(savedFile()));
    block(false);
    EXPECT_EQ(log().size(), 2u) << "nothing to put back twice";
}

TEST_F(QuietBlocksTest, NothingIsSilencedWhenTheSettingIsUnknownOrTheBlockEndedFirst) {
    struct Case {
        const char* what;
        std::optional<std::string> setting;
        bool answerAfterTheEnd;
    };
    for (const Case& c : {Case{"unreadable", std::nullopt, false}, Case{"answered late", "on", true}}) {
        fake::FakePlatform platform;
        platform.quiet.setting = c.setting;
        // Holds back the answer to the read until answer() is called, by which time the block is
        // over. Silencing then would leave nothing to end it.
        platform.quiet.answerLater = c.answerAfterTheEnd;
        App app(platform);
        app.handle(msg::DoNotDisturb{true});
        app.handle(msg::DoNotDisturb{false});
        platform.quiet.answer();
        EXPECT_TRUE(platform.quiet.log.empty()) << c.what;
        EXPECT_FALSE(fs::exists(platform.dataPath() / "do-not-disturb.json")) << c.what;
    }
}

TEST_F(QuietBlocksTest, AnUnwritableSaveLeavesTheSwitchAlone) {
    fs::create_directories(savedFile());  // a folder where the file would go
    block(true);
    // Without a saved copy a crash during the block would lose the user's setting, so nothing is
    // silenced unless the save succeeded.
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(app.quiet().silenced());
}

TEST_F(QuietBlocksTest, WithoutASwitchNothingIsAskedAndThePageIsTold) {
    // An empty name stands for a desktop without a switch the app can use.
    quiet().backend = "";
    block(true);
    EXPECT_EQ(quiet().reads, 0);
    EXPECT_NE(app.page().bootScript().find(R"(window.TAVIK_DO_NOT_DISTURB={"available":false,"how":null};)"),
              std::string::npos);
}

// The platform outlives several apps here, each in a scope of its own: leaving the scope is the
// quit, and the next app finds the file the last one left.
TEST(QuietBlocksLife, QuitPutsTheSettingBackAndTheNextStartRepairsACrash) {
    fake::FakePlatform platform;
    const fs::path saved = platform.dataPath() / "do-not-disturb.json";
    {
        App app(platform);
        app.handle(msg::DoNotDisturb{true});
        EXPECT_EQ(platform.quiet.setting, "off");
        EXPECT_NE(app.page().bootScript().find(R"(window.TAVIK_DO_NOT_DISTURB={"available":true,"how":"gnome"};)"),
                  std::string::npos);
    }
    EXPECT_EQ(platform.quiet.setting, "on");
    EXPECT_FALSE(fs::exists(saved));

    // What a run killed during a block leaves, from a desktop that may be another.
    fake::writeText(saved, R"({"how":"dunst","setting":"false"})");
    platform.quiet.log.clear();
    {
        App app(platform);
        // The repair happens while the app is constructed, without start(), and uses the backend
        // named in the file rather than the one in use now.
        EXPECT_EQ(platform.quiet.log, std::vector<std::string>{"restore dunst false"});
        EXPECT_FALSE(fs::exists(saved));
    }
    EXPECT_EQ(platform.quiet.log.size(), 1u) << "a quit without a block puts nothing back";

    // A session that ends takes its bus along: the setting waits for the next start.
    {
        App app(platform);
        app.handle(msg::DoNotDisturb{true});
        // Set while the block is still on, so the restore at the end of this scope cannot reach
        // the desktop and the file has to stay.
        platform.quiet.sessionGone = true;
    }
    EXPECT_TRUE(fs::exists(saved));
    platform.quiet.sessionGone = false;
    platform.quiet.log.clear();
    {
        App app(platform);
        EXPECT_EQ(platform.quiet.log, std::vector<std::string>{"restore gnome on"});
        EXPECT_EQ(platform.quiet.setting, "on");
        EXPECT_FALSE(fs::exists(saved));
    }

    platform.quiet.log.clear();
    fake::writeText(saved, "{not json");
    App app(platform);
    EXPECT_TRUE(platform.quiet.log.empty());
    EXPECT_FALSE(fs::exists(saved)) << "a spoilt save is dropped, not tried at every start";
}

}  // namespace
}  // namespace ostrel
