#pragma once
// The facilities of wlroots compositors (sway, Hyprland...).
#include <memory>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {

// The window in front from the foreign-toplevel list, hiding through sway's IPC;
// none when GDK is not on Wayland.
std::unique_ptr<Activity> makeWlrootsActivity();

}  // namespace ostrel::linux_desktop
