// Browser tabs through the browsers' own scripting, window titles through the window system.
#include "activity/readers.h"

#include "app/app_delegate.h"

namespace ostrel {

// Ids are matched exactly, case included. An id that is not listed is sampled as no browser and
// shows its window title. A "title" entry is sampled as a browser, but tabScript() has no script
// for it, so readTitle() falls back to the window title with an empty address.
const std::map<std::string, std::string> AppDelegate::browsers = {
    {"com.apple.Safari", "safari"},
    {"com.apple.SafariTechnologyPreview", "safari"},
    {"com.google.Chrome", "chrome"},
    {"com.google.Chrome.canary", "chrome"},
    {"com.brave.Browser", "chrome"},
    {"com.microsoft.edgemac", "chrome"},
    {"company.thebrowser.Browser", "chrome"},
    {"com.vivaldi.Vivaldi", "chrome"},
    {"com.operasoftware.Opera", "chrome"},
    {"org.chromium.Chromium", "chrome"},
    {"org.mozilla.firefox", "title"},
    {"org.mozilla.firefoxdeveloperedition", "title"},
    {"app.zen-browser.zen", "title"},
};

std::optional<std::string> tabScript(const std::string& bundle, const std::string& kind) {
    std::string closing;
    if (kind == "safari") {
        closing = "\"\nif (count of documents) is 0 then return \"\"\n"
                  "return (URL of front document) & linefeed & (name of front document)\nend tell\nend timeout";
    } else if (kind == "chrome") {
        closing = "\"\nif (count of windows) is 0 then return \"\"\n"
                  "return (URL of active tab of front window) & linefeed & (title of active tab of front window)\n"
                  "end tell\nend timeout";
    } else {
        return std::nullopt;
    }
    // The closing part starts with the quote that ends the id and finishes both blocks opened
    // here, the timeout and the tell.
    return "with timeout of 2 seconds\ntell application id \"" + bundle + closing;
}

// Only the first newline separates: "u\nOne\nTwo" gives "u" and "One Two". The empty text a script
// returns when nothing is open gives two empty strings, which still counts as an answer, so
// readTitle() does not fall back to the window title.
std::pair<std::string, std::string> tabAnswer(const std::string& text) {
    const auto newline = text.find('\n');
    if (newline == std::string::npos) return {text, ""};
    std::string title = text.substr(newline + 1);
    for (char& c : title) {
        if (c == '\n') c = ' ';
    }
    return {text.substr(0, newline), title};
}

// The prepared script stays cached after a failed run, so the next read
// retries the same object instead of preparing it again.
std::optional<std::pair<std::string, std::string>> AppDelegate::browserInfo(const std::string& bundle,
                                                                           const std::string& kind) {
    auto source = tabScript(bundle, kind);
    if (!source) return std::nullopt;
    // The bundle alone is enough as a key, because the browsers table gives each bundle one kind.
    // A script that could not be prepared is not stored, so the next read prepares it again.
    auto cached = scriptCache.find(bundle);
    if (cached == scriptCache.end()) {
        auto script = platform.tabScripting().prepare(*source);
        if (!script) return std::nullopt;
        cached = scriptCache.emplace(bundle, std::move(script)).first;
    }
    auto answer = cached->second->run();
    if (!answer) return std::nullopt;
    return tabAnswer(*answer);
}

std::string AppDelegate::axTitle(const RunningApp& app) { return platform.activity().focusedTitle(app); }

}  // namespace ostrel
