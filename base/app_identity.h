#pragma once
// What Ostrel calls itself on the desktop: its name in windows and menus,
// and the id it owns on the session bus and gives its own windows.
#include <optional>
#include <string>

namespace ostrel {

inline constexpr const char* kAppName = "Ostrel";
inline constexpr const char* kAppId = "org.ostrel.Ostrel";

// Whether a window's application id is Ostrel's own.
inline bool isOwnApp(const std::optional<std::string>& appId) { return appId && *appId == kAppId; }

}  // namespace ostrel
