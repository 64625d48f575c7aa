#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/files.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class DispatchTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }
};

TEST_F(DispatchTest, HitsReplaceTheRectanglesOnlyWhenWellFormed) {
    post({{"t", "hits"}, {"rects", {{10, 20, 100, 50}, {1, 2, 3}}}});
    EXPECT_EQ(app.companion().hits(), (std::vector<Rect>{{10, 20, 100, 50}}));
    post({{"t", "hits"}, {"rects", {{0, 0, 5, 5}, {"x", 0, 5, 5}}}});
    EXPECT_EQ(app.companion().hits(), (std::vector<Rect>{{10, 20, 100, 50}}));
    post({{"t", "hits"}});
    EXPECT_EQ(app.companion().hits(), (std::vector<Rect>{{10, 20, 100, 50}}));
    post({{"t", "hits"}, {"rects", Json::array()}});
    EXPECT_TRUE(app.companion().hits().empty());
}

TEST_F(DispatchTest, SaveReplacesTheStateFileWithCompactJSON) {
    post({{"t", "save"}, {"state", {{"belt", "white"}}}});
    post({{"t", "save"}, {"state", {{"z", 1}, {"a", {true, nullptr, "line\nbreak"}}}}});
    EXPECT_EQ(readFile(platform.stateFile()), R"({"z":1,"a":[true,null,"line\nbreak"]})");
    // Nothing of the write is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(platform.dataPath()), fs::directory_iterator()), 1);
}

// A state that is no object or list, or one nested deeper than the writer goes, is not written.
TEST_F(DispatchTest, ASaveThatCannotBeWrittenKeepsTheOldFile) {
    post({{"t", "save"}, {"state", {{"kept", true}}}});
    const int depth = 100000;
    for (const std::string& state : {std::string("null"), std::string("3"), std::string("\"text\""),
                                     std::string("false"), std::string(depth, '[') + std::string(depth, ']')}) {
        platform.web->postMessage(R"({"t":"save","state":)" + state + "}");
        EXPECT_EQ(readFile(platform.stateFile()), R"({"kept":true})") << state.substr(0, 20);
    }
}

TEST_F(DispatchTest, SaveIntoAFolderThatCannotHoldTheFileIsQuiet) {
    fs::create_directories(platform.stateFile());  // a folder where the file should be
    post({{"t", "save"}, {"state", {{"a", 1}}}});
    EXPECT_TRUE(fs::is_directory(platform.stateFile()));
}

TEST_F(DispatchTest, KeyFocusesThePanel) {
    post({{"t", "key"}});
    EXPECT_EQ(platform.panel->keyboardTakes, 1);
}

TEST_F(DispatchTest, OpenTakesOnlyValidWebAddresses) {
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c : {
             Case{"https://example.org/path?q=1#f", true},
             Case{"http://example.org", true},
             Case{"HTTPS://example.org", false},
             Case{"Http://example.org", false},
             Case{"mailto:someone@example.org", false},
             Case{"javascript:alert(1)", false},
             Case{"file:///etc/passwd", false},
             Case{"https://[::1/", false},
             Case{"", false},
         }) {
        platform.services.opened.clear();
        post({{"t", "open"}, {"url", c.url}});
        EXPECT_EQ(platform.services.opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.url;
    }
}

TEST_F(DispatchTest, CopyPutsTheTextOnTheClipboard) {
    post({{"t", "copy"}, {"text", "say \"hi\"\n\\"}});
    post({{"t", "copy"}, {"text", ""}});
    EXPECT_EQ(platform.services.copied, (std::vector<std::string>{"say \"hi\"\n\\", ""}));
}

TEST_F(DispatchTest, SessionFlagFollowsTheMessage) {
    post({{"t", "session"}, {"on", true}});
    EXPECT_TRUE(app.trayMenu().sessionRunning());
    post({{"t", "session"}});
    EXPECT_FALSE(app.trayMenu().sessionRunning());
}

TEST_F(DispatchTest, BodiesThatAreNotTextAreIgnored) {
    platform.log.clear();
    platform.web->postNonText();
    platform.web->postMessage("[\"key\"]");
    EXPECT_TRUE(platform.log.empty());
    EXPECT_EQ(platform.panel->keyboardTakes, 0);
}

class OpenFileTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        fake::writeText(organizer() / "files-tidy-1.md", "report");
        fake::writeText(organizer() / "sub" / "nested.md", "report");
        fake::writeText(workspace() / "00_ADMIN" / "ostrel" / "organizerX" / "other.md", "sibling");
        fake::writeText(platform.temp / "outside.md", "secret");
        fs::create_symlink(platform.temp / "outside.md", organizer() / "escape.md");
        fs::create_symlink(organizer() / "files-tidy-1.md", organizer() / "alias.md");
        platform.fakeSettings.setUser("claudeFolder", workspace().string());
    }

    fs::path workspace() const { return platform.temp / "ws"; }
    fs::path organizer() const { return workspace() / "00_ADMIN" / "ostrel" / "organizer"; }

    // The address opened for this path, or "" when none was.
    std::string open(const std::string& path) {
        platform.services.opened.clear();
        post({{"t", "openfile"}, {"path", path}});
        return platform.services.opened.empty() ? "" : platform.services.opened.back();
    }

    static std::string uri(const fs::path& p) { return "file://" + p.string(); }
};

TEST_F(OpenFileTest, OpensOnlyWhatResolvesInsideTheOrganizerFolder) {
    const std::string o = organizer().string();
    EXPECT_EQ(open(o + "/files-tidy-1.md"), uri(organizer() / "files-tidy-1.md"));
    EXPECT_EQ(open(o + "/sub/../files-tidy-1.md"), uri(organizer() / "files-tidy-1.md"));
    EXPECT_EQ(open(o + "/./sub/nested.md"), uri(organizer() / "sub" / "nested.md"));
    EXPECT_EQ(open(o), uri(organizer()));
    EXPECT_EQ(open(o + "/alias.md"), uri(organizer() / "files-tidy-1.md"));

    EXPECT_EQ(open(o + "/../../../../outside.md"), "");
    EXPECT_EQ(open(o + "X/other.md"), "");
    EXPECT_EQ(open(o + "/escape.md"), "");
    EXPECT_EQ(open((platform.temp / "outside.md").string()), "");
    EXPECT_EQ(open("00_ADMIN/ostrel/organizer/files-tidy-1.md"), "");
    EXPECT_EQ(open(""), "");
}

TEST_F(OpenFileTest, WorkspaceReachedThroughALinkStillContainsItsReports) {
    fs::create_symlink(workspace(), platform.temp / "ws-link");
    platform.fakeSettings.setUser("claudeFolder", (platform.temp / "ws-link").string());
    EXPECT_EQ(open(organizer().string() + "/files-tidy-1.md"), uri(organizer() / "files-tidy-1.md"));
    EXPECT_EQ(open((platform.temp / "ws-link" / "00_ADMIN/ostrel/organizer/files-tidy-1.md").string()),
              uri(organizer() / "files-tidy-1.md"));
}

TEST_F(OpenFileTest, NothingWithoutAWorkspace) {
    platform.fakeSettings.setUser("claudeFolder", (platform.temp / "gone").string());
    EXPECT_EQ(open(organizer().string() + "/files-tidy-1.md"), "");
}

}  // namespace
}  // namespace ostrel
