#pragma once
#include <optional>
#include <string>

namespace ostrel {

// What a window's application is called across the app: the GTK
// application id, else the Flatpak id, else the window class, else the
// window's instance name. None when the window names none of them.
std::optional<std::string> applicationId(const std::optional<std::string>& gtkId,
                                         const std::optional<std::string>& flatpakId,
                                         const std::optional<std::string>& instance,
                                         const std::optional<std::string>& windowClass);

// The desktop id a shell matched a window to ("org.gnome.Calculator.desktop"),
// as an application id: without its ".desktop". None for "".
std::optional<std::string> desktopFileId(const std::string& shellAppId);

}  // namespace ostrel
