#pragma once
// Where the panel goes, as pure functions of the screens, in GDK's logical
// pixels (top left origin, y down).
#include <optional>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace ostrel {

inline constexpr double kPanelW = 440.0;
inline constexpr double kPanelH = 740.0;

// The panel's frame in a corner of the work area: bottom left for "bl",
// bottom right for anything else; `scale` times its size (the page is
// zoomed by the desktop's text scale, and laid out for its size in page
// pixels), never wider or taller than the work area.
Rect cornerFrame(const Screen& screen, std::string_view corner, double scale);

// The monitor the pointer is on, else the primary one, else the first.
std::optional<Screen> screenUnderPointer(const std::vector<Screen>& screens, Point pointer,
                                         const std::optional<Screen>& primary);

// The monitor holding most of the frame, as a window's own monitor is; none
// when the frame is on none of them.
std::optional<Screen> screenHolding(const std::vector<Screen>& screens, const Rect& frame);

}  // namespace ostrel
