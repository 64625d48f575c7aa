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
    app.focus().flashScreens();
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

}  // namespace
}  // namespace ostrel
