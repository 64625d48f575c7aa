#pragma once
// The X11 facilities: the panel, covers and flashes as GTK windows on X, the
// window in front and idle time read from X, hot keys grabbed on X. GNOME's
// Wayland session uses them too, through XWayland, beside its own.
#include <memory>

#include "platform/linux/common/common.h"
#include "platform/linux/x11/x_connection.h"

namespace ostrel::linux_desktop {

// `restUnmanaged`: out of the window manager's hands while the panel rests
// without the keyboard, so that it stays above full-screen windows.
// `shapeEachFrame`, when given and true, gives the click shape to mutter anew
// with every frame the panel draws (see GtkPanel::reshape).
std::unique_ptr<Panel> makePanel(GtkWidget* content, const Rect& frame, bool restUnmanaged,
                                 std::function<bool()> shapeEachFrame = {});
// Reads nothing without an X connection.
std::unique_ptr<Activity> makeActivity(XConnection* x);
std::unique_ptr<Overlays> makeOverlays();
// Hot keys on the private X connection; without one, every registration fails.
std::unique_ptr<HotKeys> makeHotKeys(XConnection* x);

}  // namespace ostrel::linux_desktop
