#include "platform/application_id.h"

#include <glib.h>

#include <map>

namespace ostrel {
namespace {

// Browsers installed as plain packages name themselves only by their window
// class; their Flatpaks already carry these ids.
const std::map<std::string, std::string> kBrowserClasses = {
    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},
    {"firefoxdeveloperedition", "org.mozilla.firefoxdeveloperedition"},
    {"firefox-developer-edition", "org.mozilla.firefoxdeveloperedition"},
    {"zen", "app.zen-browser.zen"},
    {"zen-browser", "app.zen-browser.zen"},
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-unstable", "com.google.Chrome.canary"},
    {"brave-browser", "com.brave.Browser"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    {"opera", "com.operasoftware.Opera"},
};

bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::optional<std::string> applicationId(const std::optional<std::string>& gtkId,
                                         const std::optional<std::string>& flatpakId,
                                         const std::optional<std::string>& instance,
                                         const std::optional<std::string>& windowClass) {
    if (given(gtkId)) return gtkId;
    if (given(flatpakId)) return flatpakId;
    for (const auto* name : {&instance, &windowClass}) {
        if (!given(*name)) continue;
        auto known = kBrowserClasses.find(asciiLower(**name));
        if (known != kBrowserClasses.end()) return known->second;
    }
    if (given(windowClass)) return windowClass;
    if (given(instance)) return instance;
    return std::nullopt;
}

std::string asciiLower(std::string text) {
    for (char& c : text) c = g_ascii_tolower(c);
    return text;
}

}  // namespace ostrel
