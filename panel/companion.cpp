#include "panel/companion.h"

#include <utility>

#include "panel/placement.h"

namespace ostrel {

Companion::Companion(Screens& screens, PanelMaker makePanel) : screens_(screens), makePanel_(std::move(makePanel)) {}

// The screen observer calls into this object, and the screens outlive it.
Companion::~Companion() {
    if (observingScreens_) screens_.observeChanges({});
}

void Companion::show(WebView& content) {
    panel_ = makePanel_(content, {0, 0, kPanelW, kPanelH});
    panel_->observePresence([this](PanelPresence now) {
        presence_ = now;
        if (presenceChanged_) presenceChanged_(now);
    });
    place();
    panel_->showWithoutFocus();
}

// The panel takes no clicks until the page reports where it draws.
void Companion::startTracking() {
    tracking_ = true;
    updateClickShape();
    observingScreens_ = true;
    screens_.observeChanges([this] {
        if (spread_ != Spread::Takeover) place();
    });
}

void Companion::place() {
    if (!panel_) return;
    auto screen = screens_.primaryScreen();
    if (!screen) {
        auto all = screens_.screens();
        if (all.empty()) return;
        screen = all.front();
    }
    panel_->setFrame(cornerFrame(*screen, corner_, panel_->contentScale()));
    reapplyClickShape();
}

void Companion::setHits(std::vector<Rect> rects) {
    (spread_ == Spread::Whack ? leap_ : hits_) = std::move(rects);
    updateClickShape();
}

void Companion::setCorner(std::string corner) {
    corner_ = std::move(corner);
    if (spread_ != Spread::Takeover) place();
}

void Companion::toggleHidden() {
    hidden_ = !hidden_;
    updateClickShape();
    if (!hidden_ && panel_) panel_->showWithoutFocus();
}

void Companion::takeKeyboard() {
    if (panel_) panel_->takeKeyboard();
}

void Companion::returnKeyboard() {
    if (panel_) panel_->returnKeyboard();
}

void Companion::showWithoutFocus() {
    if (panel_) panel_->showWithoutFocus();
}

std::optional<Rect> Companion::frame() const {
    if (!panel_) return std::nullopt;
    return panel_->frame();
}

std::optional<Screen> Companion::targetScreen() const {
    return screenUnderPointer(screens_.screens(), screens_.pointer(), screens_.primaryScreen());
}

std::optional<Screen> Companion::currentScreen() const {
    const auto all = screens_.screens();
    std::optional<Screen> screen;
    if (panel_) screen = screenHolding(all, panel_->frame());
    if (!screen) screen = screens_.primaryScreen();
    if (!screen && !all.empty()) screen = all.front();
    return screen;
}

void Companion::spreadForTakeover(const std::optional<Screen>& screen) { spread(Spread::Takeover, screen); }

void Companion::spreadForWhack(const std::optional<Screen>& screen) { spread(Spread::Whack, screen); }

void Companion::spread(Spread kind, const std::optional<Screen>& screen) {
    if (!panel_) return;
    if (spread_ == Spread::None) frameBeforeSpread_ = panel_->frame();
    spread_ = kind;
    leap_.clear();
    panel_->setLayer(PanelLayer::AboveFullScreen);
    if (screen) panel_->setFrame(screen->frame);
    lastShape_ = ClickShape{kind == Spread::Takeover ? ClickMode::Everywhere : ClickMode::Nowhere, {}};
    panel_->setClickShape(*lastShape_);
}

void Companion::returnFromSpread() {
    spread_ = Spread::None;
    if (!panel_) return;
    panel_->setLayer(PanelLayer::AboveWindows);
    if (frameBeforeSpread_.width > 0) {
        panel_->setFrame(frameBeforeSpread_);
    } else {
        place();
    }
    frameBeforeSpread_ = {};
    reapplyClickShape();
}

// Each new frame gets the shape again, even unchanged, so that it holds for
// the window at its new place and size whatever the window system kept.
void Companion::reapplyClickShape() {
    lastShape_.reset();
    updateClickShape();
}

// Called on every change of state that could change the shape; it touches
// the window only when the shape differs from the one it last gave.
void Companion::updateClickShape() {
    if (!panel_ || !tracking_) return;
    ClickShape shape;
    if (spread_ == Spread::Takeover) {
        shape.mode = ClickMode::Everywhere;
    } else if (spread_ == Spread::Whack) {
        shape = {ClickMode::Nowhere, leap_};
    } else if (!hidden_) {
        shape = {ClickMode::Hits, hits_};
    }
    if (lastShape_ == shape) return;
    lastShape_ = std::move(shape);
    panel_->setClickShape(*lastShape_);
}

}  // namespace ostrel
