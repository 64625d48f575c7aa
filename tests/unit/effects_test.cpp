#include <gtest/gtest.h>

#include "fake/app_fixture.h"
#include "focus/effects.h"

namespace ostrel {
namespace {

using std::chrono::milliseconds;

class EffectsTest : public fake::AppTest {
protected:
    void SetUp() override { launch(); }
};

TEST_F(EffectsTest, FlashPutsAFadingRedWindowOnEveryMonitor) {
    const Screen second{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
    platform.screenList.list.push_back(second);
    post({{"t", "flash"}});
    post({{"t", "flash"}});
    ASSERT_EQ(platform.overlayWindows.flashes.size(), 4u);
    EXPECT_EQ(platform.overlayWindows.flashes[1].screen, second);
    for (const auto& flash : platform.overlayWindows.flashes) {
        EXPECT_EQ(flash.colour, (Rgba{0.85, 0.15, 0.10, 0.28}));
        EXPECT_EQ(flash.fade, milliseconds(500));
    }
}

TEST_F(EffectsTest, FlashWithoutMonitorsDoesNothing) {
    platform.screenList.list.clear();
    app.flashScreens();
    EXPECT_TRUE(platform.overlayWindows.flashes.empty());
}

TEST_F(EffectsTest, SpeakingCutsOffTheLastLineFirst) {
    platform.log.clear();
    post({{"t", "speak"}, {"text", "Back to it."}});
    post({{"t", "speak"}, {"text", ""}});
    EXPECT_EQ(platform.log, (fake::EventLog{"speech stop", "speak Back to it.", "speech stop", "speak "}));
    EXPECT_EQ(platform.voice.voices.front(), (Voice{-16, -56}));
}

TEST_F(EffectsTest, ASpeakMessageWithoutTextLeavesTheSpeechAlone) {
    platform.log.clear();
    post({{"t", "speak"}});
    post({{"t", "speak"}, {"text", 3}});
    EXPECT_TRUE(platform.log.empty());
}

TEST(VoiceTest, MapsRateAndPitchAroundTheVoicesOwn) {
    EXPECT_EQ(voiceFor(0.5, 1.0), (Voice{0, 0}));
    EXPECT_EQ(voiceFor(0.42, 0.72), (Voice{-16, -56}));
    EXPECT_EQ(voiceFor(1.0, 2.0), (Voice{100, 100}));
    EXPECT_EQ(voiceFor(0.0, 0.5), (Voice{-100, -100}));
    EXPECT_EQ(voiceFor(5.0, 0.0), (Voice{100, -100}));
}

TEST(PauseScriptTest, SafariRunsThePageScriptInTheFrontDocument) {
    EXPECT_EQ(pauseScript("com.apple.Safari", "safari"),
              "with timeout of 2 seconds\n"
              "tell application id \"com.apple.Safari\" to do JavaScript \""
              "document.querySelectorAll('video,audio').forEach(function(m){try{m.pause()}catch(e){}})"
              "\" in front document\n"
              "end timeout");
}

TEST(PauseScriptTest, ChromeRunsItInTheActiveTab) {
    EXPECT_EQ(pauseScript("com.vivaldi.Vivaldi", "chrome"),
              "with timeout of 2 seconds\n"
              "tell application id \"com.vivaldi.Vivaldi\" to execute active tab of front window javascript \""
              "document.querySelectorAll('video,audio').forEach(function(m){try{m.pause()}catch(e){}})"
              "\"\n"
              "end timeout");
}

struct PauseCase {
    const char* name;
    std::optional<RunningApp> app;
    std::optional<std::string> script;  // the browser script run beside the desktop-wide pause
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseMediaTest : public EffectsTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseMediaTest, PausesEveryPlayerAndScriptsOnlyScriptableBrowsers) {
    const PauseCase& c = GetParam();
    platform.log.clear();
    app.pauseMedia(c.app);
    EXPECT_EQ(platform.log, (fake::EventLog{"pauseAll"}));
    if (c.script) {
        EXPECT_EQ(platform.scripting.ran, (std::vector<std::string>{*c.script}));
    } else {
        EXPECT_TRUE(platform.scripting.prepared.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Apps, PauseMediaTest,
    ::testing::Values(
        PauseCase{"None", std::nullopt, std::nullopt},
        PauseCase{"NoId", RunningApp{"xclock", std::nullopt, 1, 1}, std::nullopt},
        PauseCase{"NotABrowser", RunningApp{"Editor", "org.gnome.TextEditor", 1, 1}, std::nullopt},
        PauseCase{"TitleKindBrowser", RunningApp{"Firefox", "org.mozilla.firefox", 1, 1}, std::nullopt},
        PauseCase{"Safari", RunningApp{"Safari", "com.apple.Safari", 1, 1}, pauseScript("com.apple.Safari", "safari")},
        PauseCase{"Chrome", RunningApp{"Chrome", "com.google.Chrome", 1, 1},
                  pauseScript("com.google.Chrome", "chrome")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, PauseScriptsAreMadeAfreshEachTime) {
    const std::optional<RunningApp> chrome = RunningApp{"Chrome", "com.google.Chrome", 1, 1};
    app.pauseMedia(chrome);
    app.pauseMedia(chrome);
    EXPECT_EQ(platform.scripting.prepared.size(), 2u);
}

}  // namespace
}  // namespace ostrel
