/*
 * Matches an application id exactly against a fixed table of lowercase names, after lowering the
 * id that was asked about.
 */
#include "activity/browsers.h"

#include <string>
#include <unordered_map>

#include "base/text.h"

namespace ostrel {

std::optional<BrowserEngine> browserEngine(std::string_view appId) {
    using enum BrowserEngine;
    // Built on the first call and kept for later ones. Keys must be in lowercase, since only the
    // id asked about is lowered: a key with a capital letter would never be found.
    static const std::unordered_map<std::string, BrowserEngine> kBrowsers = {
        {"firefox", Gecko},
        {"firefox-esr", Gecko},
        {"org.mozilla.firefox", Gecko},
        {"firefoxdeveloperedition", Gecko},
        {"firefox-developer-edition", Gecko},
        {"librewolf", Gecko},
        {"io.gitlab.librewolf-community", Gecko},
        {"zen", Gecko},
        {"app.zen_browser.zen", Gecko},
        {"chromium", Chromium},
        {"chromium-browser", Chromium},
        {"org.chromium.chromium", Chromium},
        {"google-chrome", Chromium},
        {"google-chrome-beta", Chromium},
        {"google-chrome-unstable", Chromium},
        {"com.google.chrome", Chromium},
        {"brave-browser", Chromium},
        {"com.brave.browser", Chromium},
        {"microsoft-edge", Chromium},
        {"com.microsoft.edge", Chromium},
        {"vivaldi-stable", Chromium},
        {"com.vivaldi.vivaldi", Chromium},
        {"opera", Chromium},
        {"com.opera.opera", Chromium},
        {"org.gnome.epiphany", WebKit},
        {"epiphany", WebKit},
    };
    // "Google-Chrome" becomes "google-chrome" and gives Chromium. An empty id, which the sampler
    // passes for an application without one, gives none.
    auto found = kBrowsers.find(asciiLower(appId));
    if (found == kBrowsers.end()) return std::nullopt;
    return found->second;
}

}  // namespace ostrel
