#include "panel/placement.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

Rect cornerFrame(const Screen& screen, std::string_view corner, double scale) {
    const Rect& v = screen.visibleFrame;
    const double width = std::min(v.width, std::round(kPanelW * scale));
    const double height = std::min(v.height, std::round(kPanelH * scale));
    const double x = corner == "bl" ? v.minX() : v.maxX() - width;
    return {x, v.maxY() - height, width, height};
}

std::optional<Screen> screenUnderPointer(const std::vector<Screen>& screens, Point pointer,
                                         const std::optional<Screen>& primary) {
    for (const Screen& s : screens) {
        if (s.frame.contains(pointer)) return s;
    }
    if (primary) return primary;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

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

}  // namespace ostrel
