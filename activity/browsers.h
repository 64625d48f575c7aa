#pragma once
// The browsers Ostrel knows, by the application ids their windows carry.
#include <optional>
#include <string_view>

namespace ostrel {

// What a browser is built on, which decides how its tabs can be read.
enum class BrowserEngine { Gecko, Chromium, WebKit };

// The engine of a known browser: desktop ids, Flatpak ids and window
// classes, compared without case; none for any other application.
std::optional<BrowserEngine> browserEngine(std::string_view appId);

}  // namespace ostrel
