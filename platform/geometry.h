#pragma once
// Screen geometry in the app's own coordinates: points, origin at the bottom
// left of the primary monitor, y upward. Page coordinates (hit rectangles)
// have their origin at the panel's top left, y downward.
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
    // Half-open on the far edges, as for page hit areas.
    bool contains(Point p) const { return minX() <= p.x && p.x < maxX() && minY() <= p.y && p.y < maxY(); }
    bool operator==(const Rect&) const = default;
};

// The pointer test for y-up coordinates: the bottom edge is outside, the top inside.
bool mouseInRect(Point p, const Rect& r);

struct Screen {
    Rect frame;         // the whole monitor
    Rect visibleFrame;  // without panels and docks (the work area)
    bool operator==(const Screen&) const = default;
};

// Converts between the window system's top-left, y-down pixels and the
// app's coordinates. Only the primary monitor's rectangle matters.
class ScreenSpace {
public:
    explicit ScreenSpace(Rect primaryTopLeft) : primary_(primaryTopLeft) {}
    Rect fromTopLeft(const Rect& r) const;
    Rect toTopLeft(const Rect& r) const;
    Point fromTopLeft(Point p) const;

private:
    Rect primary_;
};

}  // namespace ostrel
