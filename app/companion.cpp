#include "app/companion.h"

#include "app/placement.h"

namespace ostrel {

Companion::Companion(Platform& platform) : platform_(platform) {}

// The screen observer calls into this object, and the platform outlives it.
Companion::~Companion() {
    if (observingScreens_) platform_.screens().observeChanges({});
}

void Companion::show(WebView& content) {
    panel_ = platform_.makePanel(content, {0, 0, kPanelW, kPanelH});
    place();
    panel_->showWithoutFocus();
}

// The first shape comes one tick after launch, never during it.
void Companion::startTracking() {
    clickTimer_ = platform_.loop().every(std::chrono::milliseconds(33), [this] { updateClickShape(); });
    observingScreens_ = true;
    platform_.screens().observeChanges([this] {
        if (spread_ != Spread::Takeover) place();
    });
}

void Companion::place() {
    if (!panel_) return;
    auto screen = platform_.screens().primaryScreen();
    if (!screen) {
        auto all = platform_.screens().screens();
        if (all.empty()) return;
        screen = all.front();
    }
    panel_->setFrame(cornerFrame(*screen, corner_));
}

void Companion::setCorner(std::string corner) {
    corner_ = std::move(corner);
    if (spread_ != Spread::Takeover) place();
}

void Companion::toggleHidden() {
    hidden_ = !hidden_;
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
    const Screens& screens = platform_.screens();
    return screenUnderPointer(screens.screens(), screens.pointer(), screens.primaryScreen());
}

std::optional<Screen> Companion::currentScreen() const {
    const auto all = platform_.screens().screens();
    std::optional<Screen> screen;
    if (panel_) screen = screenHolding(all, panel_->frame());
    if (!screen) screen = platform_.screens().primaryScreen();
    if (!screen && !all.empty()) screen = all.front();
    return screen;
}

void Companion::spreadForTakeover(const std::optional<Screen>& screen) { spread(Spread::Takeover, screen); }

void Companion::spreadForWhack(const std::optional<Screen>& screen) { spread(Spread::Whack, screen); }

void Companion::spread(Spread kind, const std::optional<Screen>& screen) {
    if (!panel_) return;
    if (spread_ == Spread::None) frameBeforeSpread_ = panel_->frame();
    spread_ = kind;
    panel_->setLayer(PanelLayer::AboveFullScreen);
    if (screen) panel_->setFrame(screen->frame);
    lastShape_ = ClickShape{kind == Spread::Takeover ? ClickMode::Everywhere : ClickMode::Nowhere, {}};
    panel_->setClickShape(*lastShape_);
}

// The click shape follows at the next tick.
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
    lastShape_.reset();
}

// Runs 30 times a second, so it touches the window only when the shape changes.
void Companion::updateClickShape() {
    if (!panel_) return;
    const ClickMode mode = spread_ == Spread::Takeover           ? ClickMode::Everywhere
                           : spread_ == Spread::Whack || hidden_ ? ClickMode::Nowhere
                                                                 : ClickMode::Hits;
    if (lastShape_ && lastShape_->mode == mode && (mode != ClickMode::Hits || lastShape_->hits == hits_)) return;
    lastShape_ = ClickShape{mode, mode == ClickMode::Hits ? hits_ : std::vector<Rect>{}};
    panel_->setClickShape(*lastShape_);
}

}  // namespace ostrel
