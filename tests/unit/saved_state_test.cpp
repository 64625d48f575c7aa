// The page's saved state is never refused without a word: one the page
// cannot be given is kept aside and the page is told, and a save that cannot
// be written is reported to the page once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "fake/app_fixture.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class SavedStateTest : public fake::AppTest {
protected:
    std::vector<Json> notices() const {
        const std::string prefix = "window.TAVIK&&TAVIK.stateProblem(";
        std::vector<Json> out;
        for (const std::string& call : platform.web->evaluated)
            if (call.rfind(prefix, 0) == 0)
                out.push_back(Json::parse(call.substr(prefix.size(), call.size() - prefix.size() - 1)));
        return out;
    }
    // The files beside the state, by name.
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(platform.dataPath())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    void ready() { post({{"t", "ready"}}); }
    void save(const Json& state) { post({{"t", "save"}, {"state", state}}); }
    std::string stateText() const { return readFile(platform.stateFile()).value_or("(none)"); }
};

struct UnreadCase {
    const char* name;
    std::string text;
    const char* why;
};

void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class UnreadStateTest : public SavedStateTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadStateTest, IsKeptAsideTheNextSaveGoesOnAndThePageHearsWhy) {
    fake::writeText(platform.stateFile(), GetParam().text);
    launch();
    EXPECT_EQ(platform.web->bootScript().find("TAVIK_BOOT"), std::string::npos);
    ASSERT_EQ(folder().size(), 1u);
    const std::string kept = folder()[0];
    EXPECT_EQ(kept, "ostrel-state-unread-2026-03-02-090000.json");
    EXPECT_EQ(readFile(platform.dataPath() / kept, {.maxBytes = size_t(64) << 20}), GetParam().text);
    EXPECT_TRUE(notices().empty()) << "told before the page is there to hear it";

    ready();
    save({{"fresh", true}});
    EXPECT_EQ(notices(), (std::vector<Json>{{{"problem", "unread"},
                                             {"why", GetParam().why},
                                             {"path", platform.stateFile().string()},
                                             {"kept", (platform.dataPath() / kept).string()}}}));
    EXPECT_EQ(stateText(), R"({"fresh":true})");
    app.page().reload();
    ready();
    EXPECT_EQ(notices().size(), 1u) << "the kept file told of again";
}

INSTANTIATE_TEST_SUITE_P(States, UnreadStateTest,
                         ::testing::Values(UnreadCase{"OverTheLimit",
                                                      "{\"big\":\"" + std::string(17 << 20, 'x') + "\"}", "tooBig"},
                                           UnreadCase{"AList", "[1,2]", "notAnObject"},
                                           UnreadCase{"Truncated", "{\"belt\":\"whi", "notAnObject"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedStateTest, ASecondUnreadStateInTheSameSecondKeepsTheFirstOne) {
    fake::writeText(platform.stateFile(), "[1]");
    launch();
    fake::writeText(platform.stateFile(), "[2]");
    app.page().reload();
    EXPECT_EQ(folder(), (std::vector<std::string>{"ostrel-state-unread-2026-03-02-090000-2.json",
                                                  "ostrel-state-unread-2026-03-02-090000.json"}));
    EXPECT_EQ(readFile(platform.dataPath() / "ostrel-state-unread-2026-03-02-090000.json"), "[1]");
}

TEST_F(SavedStateTest, AnEmptyFileIsNoStateAndNothingToTell) {
    fake::writeText(platform.stateFile(), "");
    launch();
    ready();
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(folder(), std::vector<std::string>{"ostrel-state.json"});
}

// Something that is not a file is not the app's to move: it stays, and so
// does the refusal to save over it, said once.
TEST_F(SavedStateTest, AFifoInItsPlaceStaysAndEverySaveIsRefusedOutLoudOnce) {
    fs::create_directories(platform.dataPath());
    ASSERT_EQ(::mkfifo(platform.stateFile().c_str(), 0600), 0);
    launch();
    ready();
    save({{"a", 1}});
    save({{"a", 2}});
    const std::string path = platform.stateFile().string();
    EXPECT_EQ(notices(),
              (std::vector<Json>{{{"problem", "unread"}, {"why", "notAFile"}, {"path", path}, {"kept", ""}},
                                 {{"problem", "unsaved"}, {"why", "notAFile"}, {"path", path}, {"kept", ""}}}));
    struct stat st {};
    ASSERT_EQ(::lstat(platform.stateFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SavedStateTest, SavesThatFailAreReportedOnceUntilOneSucceedsAgain) {
    launch();
    save({{"n", 1}});
    ASSERT_EQ(::chmod(platform.stateFile().c_str(), 0444), 0);  // refused even to root: see writeFileAtomically
    save({{"n", 2}});
    platform.web->postMessage(R"({"t":"save","state":{"big":")" + std::string(17 << 20, 'x') + "\"}}");
    EXPECT_EQ(notices().size(), 1u);
    ASSERT_EQ(::chmod(platform.stateFile().c_str(), 0644), 0);
    save({{"n", 3}});
    platform.web->postMessage(R"({"t":"save","state":{"big":")" + std::string(17 << 20, 'x') + "\"}}");
    std::vector<std::string> whys;
    for (const Json& notice : notices())
        whys.push_back(notice["problem"].get<std::string>() + " " + notice["why"].get<std::string>());
    EXPECT_EQ(whys, (std::vector<std::string>{"unsaved cannotWrite", "unsaved tooBig"}));
    EXPECT_EQ(stateText(), R"({"n":3})");
}

}  // namespace
}  // namespace ostrel
