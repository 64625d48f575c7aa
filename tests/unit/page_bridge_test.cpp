#include <gtest/gtest.h>

#include "base/text.h"
#include "bridge/page_bridge.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// What follows the saved state without a workspace folder, at the fake clock's time.
const std::string kNoWorkspace =
    "window.TAVIK_CLOCK={\"boot\":\"a1b2c3d4-0000-4000-8000-000000000001\",\"mono\":18000000};\n"
    "window.TAVIK_HQ={\"asOf\":1772442000000.0,\"focus\":[],\"todo\":[]};\nwindow.TAVIK_TIME={};\n"
    "window.TAVIK_DO_NOT_DISTURB={\"available\":true,\"how\":\"gnome\"};\nwindow.TAVIK_LOCALE=\"en\";\n"
    "window.TAVIK_CATALOG={};\n";

class PageURLTest : public fake::AppTest {
protected:
    fs::path pages() const { return platform.temp / "pages"; }
    void configure(const fs::path& page) { platform.fakeSettings.setPackage("TavikWebFile", page.string()); }
    void make(const fs::path& file) { fake::writeText(file, "<p>"); }
};

// A desktop notice reaches the first load alone, as a JSON string, so a
// reload after a page update does not say it again.
using SetupNoticeTest = fake::AppTest;

TEST_F(SetupNoticeTest, ASetupNoticeIsInTheFirstBootScriptOnly) {
    platform.notice = "Enable \"it\": gnome-extensions enable ostrel@ostrel.org";
    EXPECT_NE(app.page().bootScript().find(
                  R"(window.TAVIK_NOTICE="Enable \"it\": gnome-extensions enable ostrel@ostrel.org";)"),
              std::string::npos);
    EXPECT_EQ(app.page().bootScript().find("TAVIK_NOTICE"), std::string::npos);
}

TEST_F(SetupNoticeTest, NoNoticeLeavesTheGlobalUnset) {
    EXPECT_EQ(app.page().bootScript().find("TAVIK_NOTICE"), std::string::npos);
}

// Which page the app shows: the highest numbered copy of the app beside the configured page, else that
// page, else the one the build ships, else none.
struct PageCase {
    const char* what;
    std::vector<std::string> files;  // under the test's folder; "bundled" is the page the build ships
    Json setting;                    // the configured page, under the test's folder; null for none
    std::optional<std::string> shown;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.what; }

class PageChoiceTest : public PageURLTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageChoiceTest, ShowsTheNewestPageThereIs) {
    const PageCase& c = GetParam();
    const fs::path bundled = platform.resourcePath() / "ostrel.html";
    const auto where = [&](const std::string& name) { return name == "bundled" ? bundled : platform.temp / name; };
    for (const std::string& file : c.files) make(where(file));
    if (c.setting.is_string()) configure(where(c.setting.get<std::string>()));
    if (c.setting.is_number()) platform.fakeSettings.setPackage("TavikWebFile", c.setting);
    const auto expected = c.shown ? std::optional<fs::path>(where(*c.shown)) : std::nullopt;
    EXPECT_EQ(app.page().pagePath(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageChoiceTest,
    ::testing::Values(
        PageCase{"HighestNumberedCopyWins",
                 {"pages/page.html", "pages/ostrel-app-v9.html", "pages/ostrel-app-v10.html",
                  "pages/ostrel-app-v2.html"},
                 "pages/page.html",
                 "pages/ostrel-app-v10.html"},
        PageCase{"CopyNamesAreMatchedCaseSensitively",
                 {"pages/ostrel-app-v9.html", "pages/ostrel-app-v11.HTML", "pages/Ostrel-app-v12.html",
                  "pages/ostrel-app-v13.html.bak"},
                 "pages/page.html",
                 "pages/ostrel-app-v9.html"},
        PageCase{"CopiesEvenWithoutThePage",
                 {"pages/ostrel-app-v3.html", "bundled"},
                 "pages/missing.html",
                 "pages/ostrel-app-v3.html"},
        PageCase{"ThePageWithoutCopies",
                 {"pages/page.html", "pages/ostrel-app.html", "bundled"},
                 "pages/page.html",
                 "pages/page.html"},
        PageCase{"BundledWithoutASetting", {"bundled"}, nullptr, "bundled"},
        PageCase{"BundledForAMissingPage", {"bundled"}, "pages/missing.html", "bundled"},
        PageCase{"BundledWhenTheFolderCannotBeListed", {"bundled", "plain-file"}, "plain-file/page.html", "bundled"},
        PageCase{"BundledWhenTheSettingIsNoPath", {"bundled", "pages/ostrel-app-v9.html"}, 42, "bundled"},
        PageCase{"NoneWhenNothingExists", {}, "pages/missing.html", std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CompareNumeric, DigitRunsCompareByValue) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    for (const Case& c : {
             Case{"ostrel-app-v9.html", "ostrel-app-v10.html", -1},
             Case{"v10", "v9", 1},
             Case{"v2.10", "v2.9", 1},
             Case{"x2y10", "x2y9", 1},
             Case{"v99999999999999999999", "v100000000000000000000", -1},  // beyond 64 bits
             Case{"v7", "v7", 0},
             Case{"v9", "v9a", -1},
             Case{"", "a", -1},
             Case{"abd", "abc", 1},
             Case{"B", "a", -1},  // no case folding
             Case{"v1.html", "v1.htm", 1},
         }) {
        EXPECT_EQ(compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareNumeric(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

struct BootCase {
    const char* name;
    std::optional<std::string> stateFile;
    std::string script;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

class BootScriptTest : public fake::AppTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootScriptTest, InsertsOnlyAJSONObjectAsTheWriterWritesIt) {
    if (GetParam().stateFile) fake::writeText(platform.stateFile(), *GetParam().stateFile);
    EXPECT_EQ(app.page().bootScript(), GetParam().script + kNoWorkspace);
}

INSTANTIATE_TEST_SUITE_P(
    StateFiles, BootScriptTest,
    ::testing::Values(BootCase{"NoFile", std::nullopt, ""}, BootCase{"EmptyFile", "", ""},
                      BootCase{"EmptyObject", "{}", "window.TAVIK_BOOT={};\n"},
                      BootCase{"Reserialised", "{ \"a\" : 1 }\n", "window.TAVIK_BOOT={\"a\":1};\n"},
                      BootCase{"KeyOrderAndNumbersKept", R"({"z":1,"a":[true,null,0.5],"m":{"y":"é","b":-3}})",
                               "window.TAVIK_BOOT={\"z\":1,\"a\":[true,null,0.5],\"m\":{\"y\":\"é\",\"b\":-3}};\n"},
                      BootCase{"DuplicateKeyLastWins", R"({"a":1,"a":2})", "window.TAVIK_BOOT={\"a\":2};\n"},
                      BootCase{"LeadingBlank", " {}", ""}, BootCase{"Array", "[1,2]", ""},
                      BootCase{"ScriptInBraces", "{alert(1)}", ""},
                      BootCase{"ScriptAfterObject", "{\"a\":1};alert(1)", ""},
                      BootCase{"ObjectThenComment", "{\"a\":1}//", ""}, BootCase{"Unterminated", "{\"a\":1", ""},
                      BootCase{"InvalidUTF8", "{\"a\":\"\xff\"}", ""}, BootCase{"NumberTooLarge", "{\"a\":1e999}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ReloadTest : public fake::AppTest {};

TEST_F(ReloadTest, LaunchInstallsTheBootScript) {
    fake::writeText(platform.stateFile(), "{\"belt\":\"white\"}");
    launch();
    EXPECT_EQ(platform.web->bootScripts,
              std::vector<std::string>{"window.TAVIK_BOOT={\"belt\":\"white\"};\n" + kNoWorkspace});
}

TEST_F(ReloadTest, ReloadTakesTheLatestStateAndTheNewestCopy) {
    const fs::path pages = platform.temp / "pages";
    fake::writeText(pages / "ostrel-app-v1.html", "<p>");
    platform.fakeSettings.setPackage("TavikWebFile", (pages / "page.html").string());
    launch();
    post({{"t", "save"}, {"state", {{"n", 2}}}});
    fake::writeText(pages / "ostrel-app-v2.html", "<p>");

    app.page().reload();
    EXPECT_EQ(platform.web->bootScript(), "window.TAVIK_BOOT={\"n\":2};\n" + kNoWorkspace);
    EXPECT_EQ(platform.web->loaded,
              (std::vector<fs::path>{pages / "ostrel-app-v1.html", pages / "ostrel-app-v2.html"}));
    EXPECT_EQ(platform.web->reloads, 0);
}

TEST_F(ReloadTest, WithoutAPageReloadsTheCurrentDocument) {
    launch();
    app.page().reload();
    EXPECT_TRUE(platform.web->loaded.empty());
    EXPECT_EQ(platform.web->reloads, 1);
    EXPECT_EQ(platform.web->bootScripts.size(), 2u);
}

TEST_F(ReloadTest, EndedWebProcessBringsThePageBackWithItsSavedState) {
    fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
    launch();
    post({{"t", "save"}, {"state", {{"streak", 5}}}});
    platform.log.clear();

    platform.web->terminateProcess();
    EXPECT_EQ(platform.log, (fake::EventLog{"setBootScript", "loadFile ostrel.html"}));
    EXPECT_EQ(platform.web->bootScript(), "window.TAVIK_BOOT={\"streak\":5};\n" + kNoWorkspace);
}

// A web process that cannot start would be started again at once, forever.
TEST_F(ReloadTest, AWebProcessThatKeepsEndingIsStartedLessAndLessOften) {
    using namespace std::chrono_literals;
    fake::writeText(platform.resourcePath() / "ostrel.html", "<p>");
    launch();
    auto loads = [&] { return platform.web->loaded.size(); };
    const size_t first = loads();

    platform.web->terminateProcess();  // the first end: at once
    EXPECT_EQ(loads(), first + 1);

    // Ending again right after: each wait twice the last, up to a minute.
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 8; ++i) {
        platform.fakeClock.advance(100ms);
        const size_t before = loads();
        platform.web->terminateProcess();
        EXPECT_EQ(loads(), before) << "reloaded at once on end " << i;
        const auto& timer = platform.mainLoop.timers().back();
        waits.push_back(timer->interval);
        platform.fakeClock.advance(timer->interval);
        platform.mainLoop.fire(platform.mainLoop.timers().size() - 1);
        EXPECT_EQ(loads(), before + 1);
    }
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));

    // A page that then ran a while is loaded again at once when it ends.
    platform.fakeClock.advance(45s);
    platform.web->terminateProcess();
    EXPECT_EQ(loads(), first + 1 + waits.size() + 1);
}

struct NavigationCase {
    const char* uri;
    NavigationPolicy policy;
    bool openedOutside;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.uri; }

class NavigationTest : public fake::AppTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationTest, WebAddressesLeaveForTheBrowser) {
    launch();
    for (bool openFails : {false, true}) {
        platform.services.openFails = openFails;
        platform.services.opened.clear();
        EXPECT_EQ(platform.web->navigate(GetParam().uri), GetParam().policy);
        EXPECT_EQ(platform.services.opened.size(), GetParam().openedOutside ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, NavigationTest,
                         ::testing::Values(NavigationCase{"file:///home/u/page/other.html", NavigationPolicy::Allow,
                                                          false},
                                           NavigationCase{"about:blank", NavigationPolicy::Allow, false},
                                           NavigationCase{"https://example.org/a?b=c", NavigationPolicy::Cancel, true},
                                           NavigationCase{"http://example.org/", NavigationPolicy::Cancel, true},
                                           NavigationCase{"HTTPS://example.org/", NavigationPolicy::Allow, false},
                                           NavigationCase{"httpsx://example.org/", NavigationPolicy::Allow, false},
                                           NavigationCase{"data:text/html,hi", NavigationPolicy::Allow, false},
                                           NavigationCase{"", NavigationPolicy::Allow, false}));

}  // namespace
}  // namespace ostrel
