#pragma once
// Where a layer surface goes: the compositor places it against the edges of
// one monitor, so a frame in desktop coordinates becomes a monitor, the two
// edges nearest to it and the distances from them.
#include <vector>

#include "platform/geometry.h"

namespace ostrel::linux_desktop {

struct LayerAnchor {
    int monitor = 0;                               // index into the monitors given
    bool right = false, bottom = false;            // else left and top
    int horizontalMargin = 0, verticalMargin = 0;  // from the anchored edges
    int width = 1, height = 1;
    bool operator==(const LayerAnchor&) const = default;
};

// The monitor holding the frame's centre (the first one when none does),
// anchored on the side the frame leans to, so a panel in a corner stays in
// it when the monitor's size changes.
LayerAnchor layerAnchorFor(const Rect& frame, const std::vector<Rect>& monitors);

}  // namespace ostrel::linux_desktop
