// Screen flash, media pause and speech.
#include "focus/effects.h"

#include <algorithm>
#include <cmath>

#include "app/app_delegate.h"

namespace ostrel {
namespace {

constexpr Rgba kFlashColour{0.85, 0.15, 0.10, 0.28};
constexpr std::chrono::milliseconds kFlashFade{500};
// A little slower and lower than the voice's own.
constexpr double kSpeechRate = 0.42;
constexpr double kSpeechPitch = 0.72;

int clampedPercent(double value) { return static_cast<int>(std::lround(std::clamp(value, -100.0, 100.0))); }

}  // namespace

std::optional<std::string> pauseScript(const std::string& bundle, const std::string& kind) {
    static const std::string page =
        "document.querySelectorAll('video,audio').forEach(function(m){try{m.pause()}catch(e){}})";
    const std::string opening = "with timeout of 2 seconds\ntell application id \"" + bundle;
    if (kind == "safari") return opening + "\" to do JavaScript \"" + page + "\" in front document\nend timeout";
    if (kind == "chrome") {
        return opening + "\" to execute active tab of front window javascript \"" + page + "\"\nend timeout";
    }
    return std::nullopt;
}

// Rate runs from 0 to 1 around 0.5; pitch from 0.5 to 2 around 1. Either
// side of the voice's own maps linearly onto 0..±100.
Voice voiceFor(double rate, double pitchMultiplier) {
    const double pitchSpan = pitchMultiplier < 1.0 ? 0.5 : 1.0;
    return {clampedPercent((rate - 0.5) / 0.5 * 100), clampedPercent((pitchMultiplier - 1.0) / pitchSpan * 100)};
}

void AppDelegate::flashScreens() {
    for (const Screen& screen : platform.screens().screens()) {
        platform.overlays().flash(screen, kFlashColour, kFlashFade);
    }
}

// Every playing player, browsers' tabs included, goes through the desktop's
// media service; a scriptable browser is also asked to pause its front tab.
void AppDelegate::pauseMedia(const std::optional<RunningApp>& app) {
    platform.media().pauseAll();
    if (!app || !app->bundle) return;
    auto kind = browsers.find(*app->bundle);
    if (kind == browsers.end()) return;
    auto source = pauseScript(*app->bundle, kind->second);
    if (!source) return;
    if (auto script = platform.tabScripting().prepare(*source)) script->run();
}

void AppDelegate::say(const std::string& text) {
    platform.speech().stop();
    platform.speech().speak(text, voiceFor(kSpeechRate, kSpeechPitch));
}

}  // namespace ostrel
