// Takeover: the panel over the whole monitor the user works on, dark covers
// on the others, media paused, the keyboard on the panel. Whack mode: the
// panel over its monitor, letting every click through.
#include <algorithm>

#include "app/app_delegate.h"
#include "focus/effects.h"
#include "platform/application_id.h"

namespace ostrel {
namespace {

constexpr Rgba kCoverColour{0.04, 0.11, 0.08, 0.94};
constexpr std::chrono::milliseconds kHideDelay{600};

// The screen holding most of the frame, as a window's own screen is.
std::optional<Screen> screenHolding(const std::vector<Screen>& screens, const Rect& frame) {
    std::optional<Screen> best;
    double bestArea = 0;
    for (const Screen& s : screens) {
        const double w = std::min(frame.maxX(), s.frame.maxX()) - std::max(frame.minX(), s.frame.minX());
        const double h = std::min(frame.maxY(), s.frame.maxY()) - std::max(frame.minY(), s.frame.minY());
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = s;
        }
    }
    return best;
}

}  // namespace

// The desktop's file manager stands in for the desktop itself: hiding it would hide nothing the user works in.
bool isFileManager(const std::optional<std::string>& bundle) {
    static const std::vector<std::string> ids = {
        "org.gnome.nautilus", "nautilus", "org.kde.dolphin", "dolphin", "org.xfce.thunar", "thunar",
        "nemo", "org.nemo.nemo", "caja", "org.mate.caja", "pcmanfm", "pcmanfm-qt",
    };
    return bundle && std::find(ids.begin(), ids.end(), asciiLower(*bundle)) != ids.end();
}

void AppDelegate::setTakeover(bool on, bool hide) {
    if (on && whacking) setWhack(false);
    if (takeover == on) return;
    takeover = on;
    if (on) {
        startTakeover(hide);
    } else {
        endTakeover();
    }
}

void AppDelegate::startTakeover(bool hide) {
    const std::optional<RunningApp> app = lastForeign;
    savedFrame = panel->frame();
    const auto screen = targetScreen();
    spreadPanel(screen, ClickMode::Everywhere);
    for (const Screen& other : platform.screens().screens()) {
        if (screen && other == *screen) continue;
        covers.push_back(platform.overlays().cover(other, kCoverColour));
    }
    pauseMedia(app);
    panel->makeKey();
    if (hide && app && !isOwn(app->bundle) && !isFileManager(app->bundle)) hideLater(*app);
}

void AppDelegate::hideLater(const RunningApp& app) {
    hideRequests.push_back(platform.loop().after(kHideDelay, [this, app] { platform.activity().hide(app); }));
}

void AppDelegate::endTakeover() {
    covers.clear();
    restorePanel(savedFrame);
    panel->deactivate();
    panel->showInactive();
}

void AppDelegate::setWhack(bool on) {
    if (takeover) return;
    if (on) {
        if (!whacking) whackFrame = panel->frame();
        whacking = true;
        const auto all = platform.screens().screens();
        auto screen = screenHolding(all, panel->frame());
        if (!screen) screen = platform.screens().mainScreen();
        if (!screen && !all.empty()) screen = all.front();
        spreadPanel(screen, ClickMode::Nowhere);
    } else if (whacking) {
        whacking = false;
        restorePanel(whackFrame);
    }
}

// Above every window and over the whole screen, taking clicks everywhere or nowhere.
void AppDelegate::spreadPanel(const std::optional<Screen>& screen, ClickMode clicks) {
    panel->setLevel(PanelLevel::Shield);
    if (screen) panel->setFrame(screen->frame);
    lastClick = ClickShape{clicks, {}};
    panel->setClickShape(*lastClick);
}

// A frame never saved puts the panel back in its corner; the click-through
// logic applies its own shape at its next tick.
void AppDelegate::restorePanel(const Rect& frame) {
    panel->setLevel(PanelLevel::Floating);
    if (frame.width > 0) {
        panel->setFrame(frame);
    } else {
        placePanel();
    }
    lastClick.reset();
}

}  // namespace ostrel
