// Where the companion panel sits and where it takes clicks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::placePanel() {
    auto screen = platform.screens().mainScreen();
    if (!screen) {
        auto all = platform.screens().screens();
        if (all.empty()) return;
        screen = all.front();
    }
    const Rect& v = screen->visibleFrame;
    const double x = corner == "bl" ? v.minX() : v.maxX() - kPanelW;
    panel->setFrame({x, v.minY(), kPanelW, std::min(v.height, kPanelH)});
}

std::optional<Screen> AppDelegate::targetScreen() const {
    const Point mouse = platform.screens().mouseLocation();
    auto all = platform.screens().screens();
    for (const Screen& s : all) {
        if (mouseInRect(mouse, s.frame)) return s;
    }
    if (auto main = platform.screens().mainScreen()) return main;
    if (!all.empty()) return all.front();
    return std::nullopt;
}

// Runs 30 times a second, so it touches the window only when the shape changes.
void AppDelegate::updateClickThrough() {
    if (!panel) return;
    const ClickMode mode = takeover ? ClickMode::Everywhere
                           : whacking || hidden ? ClickMode::Nowhere
                                                : ClickMode::Hits;
    if (lastClick && lastClick->mode == mode && (mode != ClickMode::Hits || lastClick->hits == hitRects)) return;
    lastClick = ClickShape{mode, mode == ClickMode::Hits ? hitRects : std::vector<Rect>{}};
    panel->setClickShape(*lastClick);
}

}  // namespace ostrel
