/*
 * Chooses tray menu entries in an app built on fakes and checks what reaches the page, the panel,
 * the dialogs, the settings and the main loop. Most tests start from a launched app; those that
 * need other starting conditions build their own platform and app. Some effects happen within the
 * choice itself, while a new folder's tasks are read in the background and then posted back, so
 * those tests run the queues by hand. The fakes record calls in order, and the expected lists rely
 * on that order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

using A = MenuAction;

// The call is guarded, so it does nothing in a page that has not defined TAVIK. The key is
// inserted without escaping, which suits the plain words used here.
std::string menuCall(const std::string& key) { return "window.TAVIK&&TAVIK.menu(\"" + key + "\")"; }

class MenusTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }

    fake::FakeMenus& menus() { return platform.menuBar; }
    const std::vector<std::string>& evaluated() { return platform.web->evaluated; }
    // The launch shows the panel once itself, and that showing is subtracted; 0 therefore means
    // that nothing has shown it since.
    long shownSinceLaunch() { return std::count(platform.log.begin(), platform.log.end(), "showWithoutFocus") - 1; }
};

// What the user sees of one choice: a page call, a dialog, a page loaded, the login entry, the end, and
// whatever the choice set off on the loop.
auto seen(fake::FakePlatform& platform) {
    // Background jobs run first because their results are posted to the main loop, where the next
    // call delivers them.
    platform.mainLoop.runBackground();
    platform.mainLoop.runPosted();
    // Mostly counts, so two snapshots differ as soon as a choice adds one call, dialog, load or
    // quit; the login entry is compared by its state.
    return std::make_tuple(platform.web->evaluated.size(), platform.modal.choosers.size(), platform.modal.alerts.size(),
                           platform.web->loaded.size(), platform.login.on, platform.mainLoop.quits);
}

// An entry added to the tray menu without its action, or one whose action
// stopped doing anything, fails here: each one is chosen in an app of its own.
TEST(TrayMenuTest, EveryEntryDoesSomethingTheUserSees) {
    // The titles are read from a running app rather than listed here, so a new entry is covered
    // without touching the test.
    std::vector<std::string> titles;
    {
        fake::FakePlatform platform;
        App app{platform};
        app.start();
        for (const MenuItem& item : platform.menuBar.trayMenu)
            if (!item.isSeparator()) titles.push_back(item.title);
    }
    // Guards against a menu that comes out empty or nearly so, with which the loop below would
    // pass without checking much.
    ASSERT_GT(titles.size(), 10u);
    for (const std::string& title : titles) {
        fake::FakePlatform platform;
        const auto folder = platform.temp / "CLAUDE";
        fake::writeText(folder / "dashboards/command-center.html",
                        "{\"id\":\"t1\",\"title\":\"Ship\",\"focus\":true}\n");
        // Reload can only count as an effect when there is a page file to load, so one is written
        // before the app starts.
        fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
        platform.fakeSettings.setUser("claudeFolder", folder.string());
        App app{platform};
        app.start();
        // Taking the first snapshot also drains the work left by the launch, which would otherwise
        // be credited to the choice.
        const auto before = seen(platform);
        ASSERT_TRUE(platform.menuBar.choose(title)) << title;
        EXPECT_NE(seen(platform), before) << title;
    }
}

struct CommandCase {
    const char* title;
    const char* key;
    bool takesKeyboard;
};

// GoogleTest finds this by argument-dependent lookup and prints the key instead of the raw bytes
// of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.key; }

class MenuCommandTest : public MenusTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(MenuCommandTest, HandsTheKeyToThePageAndFocusesThePanelForWhatTakesInput) {
    const CommandCase& c = GetParam();
    ASSERT_TRUE(menus().choose(c.title));
    // The whole list is compared, so a choice that sends a second call, or a launch that already
    // sent one, fails as well.
    EXPECT_EQ(evaluated(), std::vector<std::string>{menuCall(c.key)});
    EXPECT_EQ(platform.panel->keyboardTakes, c.takesKeyboard ? 1 : 0);
    // The key is made a std::string because comparing two char pointers would compare addresses,
    // not text. Of these commands, hide alone changes the flag.
    EXPECT_EQ(app.companion().hidden(), std::string(c.key) == "hide");
    EXPECT_EQ(shownSinceLaunch(), 0);
}

// The keys also name the tests, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryKey, MenuCommandTest,
                         ::testing::Values(CommandCase{"Open your tavik’s card  (Ctrl+Alt+B)", "open", true},
                                           CommandCase{"✓ Current task done", "done", false},
                                           CommandCase{"☕ 5-minute tea break", "break", false},
                                           CommandCase{"End session", "end", false},
                                           CommandCase{"Show / hide your tavik", "hide", false},
                                           CommandCase{"Practice a block", "practice", false},
                                           CommandCase{"Preview the dojo takeover", "dojo", false},
                                           CommandCase{"House rules…", "rules", true},
                                           CommandCase{"Your path (belts + stats)…", "path", true},
                                           CommandCase{"Tidy my files / inbox report…", "tidy", false}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(MenusTest, ItemWithoutAMenuKeyDoesNothing) {
    // The title is that of a real entry, which shows that the key decides what is sent and that a
    // missing key stops the command before it hides the panel.
    app.trayMenu().perform({"Show / hide your tavik", A::MenuCommand, std::nullopt, ""});
    EXPECT_TRUE(evaluated().empty());
    EXPECT_FALSE(app.companion().hidden());
    EXPECT_EQ(platform.panel->keyboardTakes, 0);
}

TEST_F(MenusTest, HideTwiceBringsThePanelBackOnlyTheSecondTime) {
    menus().choose("Show / hide your tavik");
    EXPECT_TRUE(app.companion().hidden());
    EXPECT_EQ(shownSinceLaunch(), 0);
    menus().choose("Show / hide your tavik");
    EXPECT_FALSE(app.companion().hidden());
    EXPECT_EQ(shownSinceLaunch(), 1);
    // Both choices send the same key; whether the panel hides or returns depends on the state the
    // app holds, not on the call.
    EXPECT_EQ(evaluated(), (std::vector<std::string>{menuCall("hide"), menuCall("hide")}));
    // The panel is brought to the front before the page hears of it.
    EXPECT_EQ(platform.log.back(), "showWithoutFocus");
}

TEST_F(MenusTest, TitleIconAndSessionItemsFollowTheSession) {
    const std::map<std::string, bool> off{{"✓ Current task done", false},
                                          {"☕ 5-minute tea break", false},
                                          {"End session", false}};
    const std::map<std::string, bool> on{{"✓ Current task done", true},
                                         {"☕ 5-minute tea break", true},
                                         {"End session", true}};
    EXPECT_EQ(menus().sensitive, off);
    EXPECT_EQ(menus().icon, "ostrel-tray");
    post({{"t", "session"}, {"on", true}});
    EXPECT_EQ(menus().sensitive, on);
    EXPECT_EQ(menus().icon, "ostrel-tray-session");
    post({{"t", "session"}, {"on", false}});
    EXPECT_EQ(menus().sensitive, off);
    EXPECT_EQ(menus().icon, "ostrel-tray");
    post({{"t", "session"}, {"on", true}});
    // The list of titles keeps earlier values too, so the last one is what the tray shows now.
    EXPECT_EQ(menus().titles.back(), "🐸•");
}

class LoginStartMenuTest : public fake::AppTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Has to be set before the launch, since the first mark is taken from the entry as it is
        // when the app starts.
        platform.login.on = GetParam();
        launch();
    }
    // at() throws if the entry was never given a mark, so a missing mark fails the test instead of
    // reading as off.
    bool mark() { return platform.menuBar.checked.at("Start Ostrel at login"); }
};

TEST_P(LoginStartMenuTest, TheMarkShowsTheEntryAtStartAndAfterEachChoice) {
    const bool onAtStart = GetParam();
    EXPECT_EQ(mark(), onAtStart);
    ASSERT_TRUE(platform.menuBar.choose("Start Ostrel at login"));
    EXPECT_EQ(platform.login.on, !onAtStart);
    EXPECT_EQ(mark(), !onAtStart);
    // A write that fails leaves the mark on what is really there.
    platform.login.failWrites = true;
    platform.menuBar.choose("Start Ostrel at login");
    EXPECT_EQ(mark(), !onAtStart);
}

INSTANTIATE_TEST_SUITE_P(EntryAtStart, LoginStartMenuTest, ::testing::Bool());

TEST_F(MenusTest, ConfirmedFolderIsStored) {
    // A folder without a dashboard is stored all the same; the chooser's text is advice, not a
    // check.
    const auto chosen = platform.temp / "no dashboard here";
    std::filesystem::create_directories(chosen);
    platform.modal.folderAnswer = chosen;
    menus().choose("Choose CLAUDE folder…");
    ASSERT_EQ(platform.modal.choosers.size(), 1u);
    EXPECT_EQ(platform.modal.choosers[0],
              (std::pair<std::string, std::string>{"Choose your CLAUDE folder",
                                                   "Pick the folder that contains dashboards/command-center.html"}));
    EXPECT_EQ(platform.settings().userString("claudeFolder"), chosen.string());
    EXPECT_EQ(app.workspace().folderPath(), chosen);
}

TEST_F(MenusTest, ANewFolderSendsItsProjectsTasksAndWhatWasFoundAtOnce) {
    const auto chosen = platform.temp / "CLAUDE";
    fake::writeText(chosen / "dashboards/command-center.html",
                    "<script>\n{\"id\":\"t1\",\"title\":\"Ship the beta\",\"focus\":true},\n</script>\n");
    fake::writeText(chosen / "00_ADMIN/time-tracking/corvant-hq-time-log.json",
                    R"({"projects":{"web":"Website","ops":"Operations"},"sessions":[]})");
    platform.modal.folderAnswer = chosen;
    // Calls made up to now are dropped, so the counts and positions below belong to the choice
    // alone.
    platform.web->evaluated.clear();
    menus().choose("Choose CLAUDE folder…");
    ASSERT_EQ(evaluated().size(), 1u) << "the tasks are read off the main loop";
    // The project names are sent within the choice itself, before any queue runs, and without the
    // sessions that stand beside them in the file.
    EXPECT_EQ(evaluated()[0], R"(window.TAVIK&&TAVIK.time({"projects":{"web":"Website","ops":"Operations"}}))");
    EXPECT_EQ(platform.mainLoop.runBackground(), 2) << "the digest, and the time log's fold";
    platform.mainLoop.runPosted();
    ASSERT_EQ(evaluated().size(), 3u);
    EXPECT_TRUE(evaluated()[1].starts_with("window.TAVIK&&TAVIK.hq(")) << evaluated()[1];
    EXPECT_NE(evaluated()[1].find("Ship the beta"), std::string::npos) << evaluated()[1];
    // Built as JSON so that any character in the path that needs escaping is escaped as the app
    // does it.
    const Json found{{"path", chosen.string()}};
    EXPECT_EQ(evaluated()[2], "window.TAVIK&&TAVIK.folder(" + found.dump() + ")");

    // The ten-minute refresh sends the tasks alone: nothing was chosen.
    app.workspace().refreshTasks();
    platform.mainLoop.runBackground();
    platform.mainLoop.runPosted();
    ASSERT_EQ(evaluated().size(), 4u);
    EXPECT_TRUE(evaluated()[3].starts_with("window.TAVIK&&TAVIK.hq(")) << evaluated()[3];
}

// Two choices in a row: the pool may finish the second read first, and the
// first one's late digest must not replace it.
TEST_F(MenusTest, ALateReadOfAnEarlierFolderIsDropped) {
    const auto first = platform.temp / "FIRST";
    const auto second = platform.temp / "SECOND";
    for (const auto& [folder, title] : {std::pair{first, "Old task"}, std::pair{second, "New task"}}) {
        fake::writeText(folder / "dashboards/command-center.html",
                        std::string("{\"id\":\"t1\",\"title\":\"") + title + "\",\"focus\":true}\n");
    }
    platform.web->evaluated.clear();
    for (const auto& folder : {first, second}) {
        platform.modal.folderAnswer = folder;
        menus().choose("Choose CLAUDE folder…");
    }
    // Each choice queues two jobs, a digest and a fold, four in all. The second folder's digest
    // was queued last, so running the newest job alone lets it overtake the first one's.
    ASSERT_TRUE(platform.mainLoop.runNewestBackground());
    platform.mainLoop.runPosted();
    EXPECT_EQ(platform.mainLoop.runBackground(), 3) << "the first digest, and both folds of the time log";
    platform.mainLoop.runPosted();
    // Other calls reach the page as well, such as project names and the found folder, so only the
    // digests are picked out.
    const auto hq = [&] {
        std::vector<std::string> out;
        for (const auto& call : evaluated())
            if (call.starts_with("window.TAVIK&&TAVIK.hq(")) out.push_back(call);
        return out;
    }();
    // One digest must remain: the first folder's read does finish, but by then a later choice has
    // replaced it and its result is thrown away.
    ASSERT_EQ(hq.size(), 1u);
    EXPECT_NE(hq[0].find("New task"), std::string::npos) << hq[0];
}

TEST_F(MenusTest, CancelledChooserKeepsTheEarlierFolderAndSendsNothing) {
    platform.fakeSettings.setUser("claudeFolder", "/home/you/CLAUDE");
    // An empty answer stands for a cancelled dialog.
    platform.modal.folderAnswer.reset();
    menus().choose("Choose CLAUDE folder…");
    EXPECT_EQ(platform.modal.choosers.size(), 1u);
    EXPECT_EQ(platform.settings().userString("claudeFolder"), "/home/you/CLAUDE");
    EXPECT_TRUE(evaluated().empty());
}

TEST_F(MenusTest, AddressReadingAlreadyOnSaysSoEveryTimeWithoutAsking) {
    menus().choose("Read page addresses (Accessibility)…");
    menus().choose("Read page addresses (Accessibility)…");
    const std::pair<std::string, std::string> alert{
        "Page addresses are on", "Ostrel reads the address of the page in front, to coach on sites."};
    EXPECT_EQ(platform.modal.alerts, (std::vector{alert, alert}));
    EXPECT_TRUE(platform.modal.questions.empty());
    // false asks for the present state without turning anything on; each choice looks once, finds
    // it on and goes straight to the alert.
    EXPECT_EQ(platform.access.prompts, (std::vector<bool>{false, false}));
    EXPECT_EQ(platform.settings().userString("readPageAddresses"), "on");
}

TEST_F(MenusTest, AddressReadingAsksFirstAndNamesTheBrowsersToRestart) {
    struct Case {
        std::vector<std::string> browsers;
        std::string restart;
    };
    // The names are joined with commas and a final "and", and with no browser running the sentence
    // about restarting is left out entirely.
    const Case cases[] = {
        {{}, ""},
        {{"Chromium"}, " Restart Chromium to let Ostrel read its pages."},
        {{"Chromium", "Brave", "Google Chrome"},
         " Restart Chromium, Brave and Google Chrome to let Ostrel read its pages."},
    };
    for (const Case& c : cases) {
        // The pass before this one turned the switch on, so it is turned off again to make the app
        // ask. Alerts are cleared each time but questions are not, hence the total of three at the
        // end.
        platform.access.isTrusted = false;
        platform.access.runningBrowsers = c.browsers;
        platform.modal.alerts.clear();
        menus().choose("Read page addresses (Accessibility)…");
        ASSERT_EQ(platform.modal.alerts.size(), 1u);
        EXPECT_EQ(platform.modal.alerts[0].second,
                  "Ostrel reads the address of the page in front, to coach on sites." + c.restart);
        EXPECT_TRUE(platform.access.isTrusted);
    }
    EXPECT_EQ(platform.modal.questions.size(), 3u);
}

TEST_F(MenusTest, AddressReadingStaysOffOnANoOrARefusal) {
    platform.access.isTrusted = false;
    platform.modal.confirmAnswer = false;
    menus().choose("Read page addresses (Accessibility)…");
    EXPECT_EQ(platform.access.prompts, std::vector<bool>{false}) << "a no turns nothing on";
    EXPECT_TRUE(platform.modal.alerts.empty());

    platform.modal.confirmAnswer = true;
    // Now the user agrees but the desktop refuses, so an alert explains the failure and the choice
    // is not stored. Otherwise the next start would try to turn the switch on.
    platform.access.canTurnOn = false;
    menus().choose("Read page addresses (Accessibility)…");
    ASSERT_EQ(platform.modal.alerts.size(), 1u);
    EXPECT_EQ(platform.modal.alerts[0].first, "Accessibility support could not be turned on");
    EXPECT_FALSE(platform.settings().userString("readPageAddresses"));
}

TEST_F(MenusTest, ReloadLoadsThePageAgain) {
    fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
    menus().choose("Reload tavik (picks up updates)");
    // The launch found no page file and loaded nothing, so the single load comes from the choice.
    EXPECT_EQ(platform.web->loaded.size(), 1u);
}

TEST_F(MenusTest, QuitFromTheTrayAndFromCtrlQ) {
    menus().choose("Quit Ostrel");
    EXPECT_EQ(platform.mainLoop.quits, 1);
    EXPECT_TRUE(menus().pressShortcut("q"));
    EXPECT_EQ(platform.mainLoop.quits, 2);
}

TEST_F(MenusTest, EditingShortcutsAreLeftToThePlatform) {
    // The press is reported as handled, yet it must neither quit the app nor reach the page as a
    // call.
    for (const char* letter : {"z", "x", "c", "v", "a"}) EXPECT_TRUE(menus().pressShortcut(letter)) << letter;
    EXPECT_EQ(platform.mainLoop.quits, 0);
    EXPECT_TRUE(evaluated().empty());
}

// The desktop's switch may have been turned off since (a screen reader's
// settings, another user of the desktop): the choice sets it again at start.
TEST(AddressChoiceTest, TheSwitchIsSetAgainAtEachStartOnlyWhileTheChoiceStands) {
    for (const bool chosen : {true, false}) {
        fake::FakePlatform platform;
        // The choice is stored before the app exists, as if left by an earlier run, while the
        // switch itself is off.
        if (chosen) platform.settings().setUserString("readPageAddresses", "on");
        platform.access.isTrusted = false;
        App app{platform};
        app.start();
        EXPECT_EQ(platform.access.isTrusted, chosen);
        // true asks for the switch to be turned on. Without a stored choice the app does not even
        // look at its state.
        EXPECT_EQ(platform.access.prompts, chosen ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

}  // namespace
}  // namespace ostrel
