#pragma once
// Screen geometry in GDK's logical pixels: origin at the top left of the
// desktop, y downward, the same space the window system places windows in.
// Page coordinates (hit rectangles) have their origin at the panel's top left.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ostrel {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return width < 0 ? x + width : x; }
    double maxX() const { return width < 0 ? x : x + width; }
    double minY() const { return height < 0 ? y + height : y; }
    double maxY() const { return height < 0 ? y : y + height; }
    // Half-open on the far edges: a pixel on the right or bottom edge belongs
    // to the neighbour, so two monitors side by side never share the pointer.
    bool contains(Point p) const { return minX() <= p.x && p.x < maxX() && minY() <= p.y && p.y < maxY(); }
    bool operator==(const Rect&) const = default;
};

// Whole pixels, for the window system.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The pixels of a panel of this size that a page hit rectangle covers: a
// pixel takes the click when its position lies in the half-open rectangle.
// The page's numbers are clamped to the panel first, so any value it sends
// (huge, infinite, NaN) gives pixels inside it.
inline PixelRect hitPixels(const Rect& r, double panelWidth, double panelHeight) {
    // fmax and fmin drop a NaN in favour of the other number.
    const auto clamp = [](double v, double limit) { return std::fmin(std::fmax(v, 0.0), std::fmax(limit, 0.0)); };
    const int x0 = int(std::ceil(clamp(r.minX(), panelWidth))), y0 = int(std::ceil(clamp(r.minY(), panelHeight)));
    const int x1 = int(std::ceil(clamp(r.maxX(), panelWidth))), y1 = int(std::ceil(clamp(r.maxY(), panelHeight)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

struct Screen {
    Rect frame;         // the whole monitor
    Rect visibleFrame;  // without panels and docks (the work area)
    bool operator==(const Screen&) const = default;
};

}  // namespace ostrel
