#pragma once
// Screen geometry in GDK's logical pixels: origin at the top left of the
// desktop, y downward, the same space the window system places windows in.
// Page coordinates (hit rectangles) have their origin at the panel's top left.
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

struct Screen {
    Rect frame;         // the whole monitor
    Rect visibleFrame;  // without panels and docks (the work area)
    bool operator==(const Screen&) const = default;
};

}  // namespace ostrel
