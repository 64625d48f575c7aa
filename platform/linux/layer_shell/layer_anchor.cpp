#include "platform/linux/layer_shell/layer_anchor.h"

#include <algorithm>
#include <cmath>

namespace ostrel::linux_desktop {

LayerAnchor layerAnchorFor(const Rect& frame, const std::vector<Rect>& monitors) {
    LayerAnchor out;
    out.width = std::max(1, int(std::lround(frame.width)));
    out.height = std::max(1, int(std::lround(frame.height)));
    const Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].contains(centre)) {
            out.monitor = int(i);
            break;
        }
    }
    const Rect monitor = monitors.empty() ? Rect{} : monitors[std::size_t(out.monitor)];
    // A frame as wide as the monitor leans nowhere: it stays on the left and top.
    out.right = centre.x > monitor.x + monitor.width / 2 + 0.5;
    out.bottom = centre.y > monitor.y + monitor.height / 2 + 0.5;
    out.horizontalMargin = int(std::lround(out.right ? monitor.maxX() - frame.maxX() : frame.minX() - monitor.minX()));
    out.verticalMargin = int(std::lround(out.bottom ? monitor.maxY() - frame.maxY() : frame.minY() - monitor.minY()));
    return out;
}

}  // namespace ostrel::linux_desktop
