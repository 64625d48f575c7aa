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

FocusEnforcer::FocusEnforcer(MainLoop& loop, Screens& screens, Overlays& overlays, Media& media, Speech& speech,
                             Activity& activity, Companion& companion)
    : loop_(loop),
      screens_(screens),
      overlays_(overlays),
      media_(media),
      speech_(speech),
      activity_(activity),
      companion_(companion) {}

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
    media_.pauseAll();
    if (hide && userApp && !isOwnApp(userApp->appId) && !isFileManager(userApp->appId)) minimizeLater(*userApp);
}

void FocusEnforcer::minimizeLater(const RunningApp& app) {
    minimizeRequests_.push_back(loop_.after(kMinimizeDelay, [this, app] { activity_.minimize(app); }));
}

void FocusEnforcer::coverScreens() {
    const auto screen = companion_.targetScreen();
    companion_.spreadForTakeover(screen);
    for (const Screen& other : screens_.screens()) {
        if (screen && other == *screen) continue;
        covers_.push_back(overlays_.cover(other, kCoverColour));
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
    for (const Screen& screen : screens_.screens()) {
        overlays_.flash(screen, kFlashColour, kFlashFade);
    }
}

void FocusEnforcer::say(const std::string& text) {
    speech_.stop();
    speech_.speak(text, voiceFor(kSpeechRate, kSpeechPitch));
}

}  // namespace ostrel
