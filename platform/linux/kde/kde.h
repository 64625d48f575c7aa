#pragma once
// The facilities of KDE Plasma's Wayland session.
#include <filesystem>
#include <memory>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {

// The window in front from a script loaded into KWin, which also minimises;
// none without a session bus.
std::unique_ptr<Activity> makeKwinActivity(const std::filesystem::path& scriptDir);
// Hot keys registered with KDE's global shortcut service.
std::unique_ptr<HotKeys> makeKdeHotKeys();

}  // namespace ostrel::linux_desktop
