/*
 * Checks how the application learns which page a browser shows and which application owns a
 * window. tabScript writes an AppleScript from an application id and a browser kind, browserInfo
 * runs it through the faked scripting platform, and tabAnswer splits the returned text into
 * address and title. The fake's answers are stored under the script's full text, so a test must
 * use the very script that browserInfo will run. applicationId chooses among four optional window
 * properties and is driven by a table of cases.
 */
#include <gtest/gtest.h>

#include "activity/readers.h"
#include "fake/app_fixture.h"
#include "platform/application_id.h"

namespace ostrel {
namespace {

TEST(TabScriptTest, SafariKindAsksTheFrontDocument) {
    EXPECT_EQ(tabScript("com.apple.Safari", "safari"),
              "with timeout of 2 seconds\n"
              "tell application id \"com.apple.Safari\"\n"
              "if (count of documents) is 0 then return \"\"\n"
              "return (URL of front document) & linefeed & (name of front document)\n"
              "end tell\n"
              "end timeout");
}

TEST(TabScriptTest, ChromeKindAsksTheActiveTabOfTheFrontWindow) {
    EXPECT_EQ(tabScript("com.brave.Browser", "chrome"),
              "with timeout of 2 seconds\n"
              "tell application id \"com.brave.Browser\"\n"
              "if (count of windows) is 0 then return \"\"\n"
              "return (URL of active tab of front window) & linefeed & (title of active tab of front window)\n"
              "end tell\n"
              "end timeout");
}

TEST(TabScriptTest, TitleKindHasNone) { EXPECT_EQ(tabScript("org.mozilla.firefox", "title"), std::nullopt); }

TEST(TabAnswerTest, AddressThenTitleLinesJoinedByBlanks) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(tabAnswer("https://a.test/\nTwo\nlines"), (Pair{"https://a.test/", "Two lines"}));
    EXPECT_EQ(tabAnswer("https://a.test/"), (Pair{"https://a.test/", ""}));
    EXPECT_EQ(tabAnswer("\nOnly a title"), (Pair{"", "Only a title"}));
    EXPECT_EQ(tabAnswer(""), (Pair{"", ""}));
    // The first newline ends the address u, and the second is all that is left for the title, so
    // it becomes one blank and is not trimmed away.
    EXPECT_EQ(tabAnswer("u\n\n"), (Pair{"u", " "}));
}

TEST(BrowserTableTest, ThirteenBrowsersOfThreeKinds) {
    EXPECT_EQ(AppDelegate::browsers.size(), 13u);
    EXPECT_EQ(AppDelegate::browsers.at("com.apple.SafariTechnologyPreview"), "safari");
    EXPECT_EQ(AppDelegate::browsers.at("company.thebrowser.Browser"), "chrome");
    EXPECT_EQ(AppDelegate::browsers.at("app.zen-browser.zen"), "title");
}

class BrowserInfoTest : public fake::AppTest {
protected:
    const std::string chrome = *tabScript("com.google.Chrome", "chrome");
};

TEST_F(BrowserInfoTest, AnEmptyAnswerIsABrowserWithNoWindowNotAFailure) {
    // An answer that is present but empty is what the script returns when no window is open; with
    // no entry at all the run fails, which gives nullopt instead.
    platform.scripting.answers[chrome] = "";
    EXPECT_EQ(app.browserInfo("com.google.Chrome", "chrome"), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(BrowserInfoTest, OneScriptObjectPerBrowserKeptAfterAFailedRun) {
    // No answer is set yet, so this first run fails. The counts below then add up: Chrome's script
    // is prepared once and run twice, Safari's prepared and run once, giving 2 and 3.
    EXPECT_EQ(app.browserInfo("com.google.Chrome", "chrome"), std::nullopt);
    platform.scripting.answers[chrome] = "https://a.test/\nA";
    EXPECT_EQ(app.browserInfo("com.google.Chrome", "chrome")->first, "https://a.test/");
    app.browserInfo("com.apple.Safari", "safari");
    EXPECT_EQ(platform.scripting.prepared.size(), 2u);
    EXPECT_EQ(platform.scripting.ran.size(), 3u);
}

TEST_F(BrowserInfoTest, AScriptThatCannotBeMadeIsNotCached) {
    platform.scripting.refusePrepare = true;
    EXPECT_EQ(app.browserInfo("com.google.Chrome", "chrome"), std::nullopt);
    platform.scripting.refusePrepare = false;
    platform.scripting.answers[chrome] = "u\nt";
    EXPECT_TRUE(app.browserInfo("com.google.Chrome", "chrome"));
    // Both attempts are counted, the refused one and the one that worked; a remembered refusal
    // would leave the count at 1.
    EXPECT_EQ(platform.scripting.prepared.size(), 2u);
}

TEST_F(BrowserInfoTest, TitleKindNeverPreparesAScript) {
    EXPECT_EQ(app.browserInfo("org.mozilla.firefox", "title"), std::nullopt);
    EXPECT_TRUE(platform.scripting.prepared.empty());
}

struct IdCase {
    const char* name;
    std::optional<std::string> gtk, flatpak, instance, klass;
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdCase.
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class ApplicationIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ApplicationIdTest, FollowsGtkThenFlatpakThenBrowserClassThenClass) {
    const IdCase& c = GetParam();
    EXPECT_EQ(applicationId(c.gtk, c.flatpak, c.instance, c.klass), c.expected);
}

// A known browser's class or instance maps to a fixed id, while another class such as XTerm is
// returned as it stands. The instance serves as the id only when there is no class, as for xclock.
INSTANTIATE_TEST_SUITE_P(
    Sources, ApplicationIdTest,
    ::testing::Values(
        IdCase{"GtkIdFirst", "org.gnome.Nautilus", "org.x.Flat", "nautilus", "Nautilus", "org.gnome.Nautilus"},
        IdCase{"FlatpakNext", std::nullopt, "org.mozilla.firefox", "firefox", "firefox", "org.mozilla.firefox"},
        IdCase{"EmptyGtkIdIsNone", "", std::nullopt, "xterm", "XTerm", "XTerm"},
        IdCase{"FirefoxByClass", std::nullopt, std::nullopt, "Navigator", "firefox", "org.mozilla.firefox"},
        IdCase{"ChromeByInstance", std::nullopt, std::nullopt, "google-chrome", "Google-chrome", "com.google.Chrome"},
        IdCase{"BraveByClassAnyCase", std::nullopt, std::nullopt, "brave-browser", "Brave-browser", "com.brave.Browser"},
        IdCase{"ChromiumByClass", std::nullopt, std::nullopt, "chromium", "Chromium", "org.chromium.Chromium"},
        IdCase{"OtherAppsByClass", std::nullopt, std::nullopt, "xterm", "XTerm", "XTerm"},
        IdCase{"InstanceWithoutClass", std::nullopt, std::nullopt, "xclock", std::nullopt, "xclock"},
        IdCase{"NothingIsNone", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel
