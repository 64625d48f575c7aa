#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

enum class NavigationPolicy { Cancel, Allow };

// What the web view reports back. Each runs on the main loop.
struct WebViewEvents {
    // A page message posted to the "tavik" handler; none when the body was not text.
    std::function<void(const std::optional<std::string>& body)> message;
    std::function<void()> processTerminated;
    // Asked for every navigation of the page, the first file load included.
    std::function<NavigationPolicy(const std::string& uri)> decidePolicy;
};

class WebView {
public:
    virtual ~WebView() = default;
    // Replaces every user script with this one, run at document start in the main frame.
    virtual void setBootScript(const std::string& source) = 0;
    virtual void loadFile(const std::filesystem::path& file) = 0;
    virtual void reloadFromOrigin() = 0;
    // Runs the script in the page without waiting for or reporting a result.
    virtual void evaluate(const std::string& script) = 0;
};

}  // namespace ostrel
