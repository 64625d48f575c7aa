#pragma once
// The compositors that have wlr-layer-shell (KWin, wlroots): what the KDE and
// wlroots sessions share.
#include <memory>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {

// The panel, covers and flashes as surfaces in the compositor's overlay layer.
bool layerShellAvailable();
std::unique_ptr<Panel> makeLayerShellPanel(GtkWidget* content, const Rect& frame);
std::unique_ptr<Overlays> makeLayerShellOverlays();

}  // namespace ostrel::linux_desktop
