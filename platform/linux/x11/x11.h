#pragma once
// The X11 facilities: the panel, covers and flashes as GTK windows on X, the
// window in front and idle time read from X, hot keys grabbed on X. GNOME's
// Wayland session uses them too, through XWayland, beside its own.
#include <memory>

#include "platform/linux/common/common.h"
#include "platform/linux/x11/x_connection.h"

namespace ostrel::linux_desktop {

// Out of the window manager's hands while it rests without the keyboard,
// so that it stays above full-screen windows.
std::unique_ptr<Panel> makePanel(GtkWidget* content, const Rect& frame);
// Reads nothing without an X connection.
std::unique_ptr<Activity> makeActivity(XConnection* x);
std::unique_ptr<Overlays> makeOverlays();
// Hot keys on the private X connection; without one, every registration fails.
std::unique_ptr<HotKeys> makeHotKeys(XConnection* x);

}  // namespace ostrel::linux_desktop
