#pragma once
// The facilities of GNOME's Wayland session. Each works through Ostrel's
// shell extension while it runs and falls back to the X11 one beside it
// (which sees XWayland alone) while it does not.
#include <memory>

#include "platform/activity.h"
#include "platform/hot_keys.h"
#include "platform/linux/common/common.h"
#include "platform/linux/gnome/shell_link.h"
#include "platform/panel.h"

namespace ostrel::linux_desktop {

// What a user without the extension misses, and how to have it.
inline constexpr const char* gnomeExtensionMissing =
    "Ostrel's GNOME Shell extension is not running, so Ostrel sees only X11 windows, its hot key works only over "
    "them, and a focus block cannot hide the window in front. To have all of it: gnome-extensions enable "
    "ostrel@ostrel.org, then log out and in again.";

// Idle time from mutter's IdleMonitor, which needs no extension.
std::unique_ptr<Activity> makeGnomeActivity(ShellLink& shell, std::unique_ptr<Activity> x11);
std::unique_ptr<HotKeys> makeGnomeHotKeys(ShellLink& shell, std::unique_ptr<HotKeys> x11);
// The X11 panel under mutter, kept above and in place by the extension while it runs.
std::unique_ptr<Panel> makeGnomePanel(ShellLink& shell, GtkWidget* content, const Rect& frame);

}  // namespace ostrel::linux_desktop
