#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

enum class NavigationPolicy { Cancel, Allow };

// Why the web process ended: it crashed, it ran out of memory, or this
// process ended it (WebView::endProcess, or a change of how the page draws).
enum class ProcessEnd { Crashed, OutOfMemory, Ended };

// How the user came to the still picture endProcess left in the page's place.
enum class Touch {
    Near,     // the pointer came onto it, a moment before a press
    Pressed,  // pressed it: the view keeps the click for the page
    // The desktop gave the picture the keyboard, as KWin does for a click it
    // then does not pass on to the picture.
    Focused,
    // Not the user: the panel changed its size or how it draws the page,
    // and the page lays itself out and draws anew.
    Changed,
};

// What the web view reports back. Each runs on the main loop.
struct WebViewEvents {
    // A page message posted to the "tavik" handler; none when the body was not text.
    std::function<void(const std::optional<std::string>& body)> message;
    std::function<void(ProcessEnd why)> processTerminated;
    // Asked for every navigation of the page, the first file load included.
    std::function<NavigationPolicy(const std::string& uri)> decidePolicy;
    std::function<void(Touch how)> touched;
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
    // Leaves a still picture of the page in its place, drawn by this process
    // with the same pixels and taking the same clicks, and ends the web
    // process. A click on the picture is reported (touched) and kept for the
    // page to get once it is back. False, with the page left as it is, when
    // there is nothing shown to take a picture of.
    virtual bool endProcess() = 0;
    // The page is loaded again after endProcess and has started: the picture
    // goes once the page has drawn, and the click it kept goes to the page.
    virtual void pageBack() = 0;
};

}  // namespace ostrel
