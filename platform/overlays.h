#pragma once
// Borderless windows over whole monitors, above every other window: the
// covers of a takeover and the red flash.
#include <chrono>
#include <memory>

#include "platform/geometry.h"

namespace ostrel {

struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const Rgba&) const = default;
};

// One cover window; it leaves the screen when destroyed.
class Cover {
public:
    virtual ~Cover() = default;
};

class Overlays {
public:
    virtual ~Overlays() = default;
    // A window filling the screen that swallows clicks, shown without taking the keyboard.
    virtual std::unique_ptr<Cover> cover(const Screen& screen, Rgba colour) = 0;
    // A window filling the screen that lets clicks through and fades to nothing
    // over the given time, then goes.
    virtual void flash(const Screen& screen, Rgba colour, std::chrono::milliseconds fade) = 0;
};

}  // namespace ostrel
