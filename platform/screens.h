#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace ostrel {

// The monitors and the pointer, in GDK's logical pixels.
class Screens {
public:
    virtual ~Screens() = default;
    // Every monitor, in the window system's order; empty when there is none.
    virtual std::vector<Screen> screens() const = 0;
    // The primary monitor, or none when there is no monitor at all.
    virtual std::optional<Screen> primaryScreen() const = 0;
    virtual Point pointer() const = 0;
    // Called on the main loop after monitors are added, removed, moved or
    // resized, and after the desktop's text scale changed.
    virtual void observeChanges(std::function<void()> onChange) = 0;
};

}  // namespace ostrel
