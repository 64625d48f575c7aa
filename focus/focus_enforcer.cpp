#include "focus/focus_enforcer.h"

#include "base/app_identity.h"
#include "focus/effects.h"

namespace ostrel {
namespace {

constexpr Rgba kCoverColour{0.04, 0.11, 0.08, 0.94};
constexpr Rgba kFlashColour{0.85, 0.15, 0.10, 0.28};
constexpr std::chrono::milliseconds kFlashFade{500};
constexpr std::chrono::milliseconds kMinimizeDelay{600};
// A little slower and lower than the voice's own.
constexpr double kSpeechRate = 0.42;
constexpr double kSpeechPitch = 0.72;

}  // namespace

FocusEnforcer::FocusEnforcer(Platform& platform, Companion& companion) : platform_(platform), companion_(companion) {}

void FocusEnforcer::setTakeover(bool on, bool hide, const std::optional<RunningApp>& userApp) {
    if (on && whacking_) setWhack(false);
    if (takeover_ == on) return;
    // A takeover during a break screen replaces it; its end leaves the corner.
    if (on && breakScreen_) {
        breakScreen_ = false;
        covers_.clear();
    }
    takeover_ = on;
    if (on) {
        startTakeover(hide, userApp);
    } else {
        uncoverScreens();
    }
}

// Every playing player, browsers' tabs included, pauses through the desktop's media service.
void FocusEnforcer::startTakeover(bool hide, const std::optional<RunningApp>& userApp) {
    coverScreens();
    platform_.media().pauseAll();
    if (hide && userApp && !isOwnApp(userApp->appId) && !isFileManager(userApp->appId)) minimizeLater(*userApp);
}

void FocusEnforcer::minimizeLater(const RunningApp& app) {
    minimizeRequests_.push_back(platform_.loop().after(kMinimizeDelay,
                                                       [this, app] { platform_.activity().minimize(app); }));
}

void FocusEnforcer::coverScreens() {
    const auto screen = companion_.targetScreen();
    companion_.spreadForTakeover(screen);
    for (const Screen& other : platform_.screens().screens()) {
        if (screen && other == *screen) continue;
        covers_.push_back(platform_.overlays().cover(other, kCoverColour));
    }
    companion_.takeKeyboard();
}

void FocusEnforcer::uncoverScreens() {
    covers_.clear();
    companion_.returnFromSpread();
    companion_.returnKeyboard();
    companion_.showWithoutFocus();
}

void FocusEnforcer::setBreakScreen(bool on) {
    if (takeover_ || breakScreen_ == on) return;
    if (on && whacking_) setWhack(false);
    breakScreen_ = on;
    if (on) {
        coverScreens();
    } else {
        uncoverScreens();
    }
}

void FocusEnforcer::setWhack(bool on) {
    if (takeover_ || breakScreen_) return;
    if (on) {
        whacking_ = true;
        companion_.spreadForWhack(companion_.currentScreen());
    } else if (whacking_) {
        whacking_ = false;
        companion_.returnFromSpread();
    }
}

void FocusEnforcer::flashScreens() {
    for (const Screen& screen : platform_.screens().screens()) {
        platform_.overlays().flash(screen, kFlashColour, kFlashFade);
    }
}

void FocusEnforcer::say(const std::string& text) {
    platform_.speech().stop();
    platform_.speech().speak(text, voiceFor(kSpeechRate, kSpeechPitch));
}

}  // namespace ostrel
