#pragma once
#include <optional>
#include <string>

namespace ostrel {

// Window classes and ids are ASCII by convention; lower-cased without the
// user's locale, so a Turkish "I" stays an "i".
std::string asciiLower(std::string text);

// What a window's application is called across the app: the GTK
// application id, else the Flatpak id, else the id of a known browser by
// its window class (instance or class name), else the class itself.
std::optional<std::string> applicationId(const std::optional<std::string>& gtkId,
                                         const std::optional<std::string>& flatpakId,
                                         const std::optional<std::string>& instance,
                                         const std::optional<std::string>& windowClass);

}  // namespace ostrel
