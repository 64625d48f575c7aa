#include "platform/geometry.h"

namespace ostrel {

bool mouseInRect(Point p, const Rect& r) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y > r.minY() && p.y <= r.maxY();
}

Rect ScreenSpace::fromTopLeft(const Rect& r) const {
    const double bottom = primary_.y + primary_.height;
    return {r.x - primary_.x, bottom - (r.y + r.height), r.width, r.height};
}

Rect ScreenSpace::toTopLeft(const Rect& r) const {
    const double bottom = primary_.y + primary_.height;
    return {r.x + primary_.x, bottom - (r.y + r.height), r.width, r.height};
}

Point ScreenSpace::fromTopLeft(Point p) const {
    return {p.x - primary_.x, primary_.y + primary_.height - p.y};
}

}  // namespace ostrel
