#pragma once
// The web view and the page in it: which page is shown, what it finds set
// when it starts, its messages in, its calls out, its saved state, and a
// fresh load when the web process dies; and, while only the tavik rests, no
// web process at all (page_rest.h).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_calls.h"
#include "bridge/page_messages.h"
#include "bridge/page_rest.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/main_loop.h"
#include "platform/platform.h"  // WebViewMaker
#include "platform/settings.h"

namespace ostrel {

// The saved state's text as the boot script inserts it: the writer's own
// JSON text of the object; none when the text is not a JSON object in UTF-8.
std::optional<std::string> bootStateJson(std::string_view text);

// Whether the address's scheme, exactly as written, is "http" or "https".
bool hasWebScheme(std::string_view uri);

// How long to wait before loading the page again after its web process
// ended: at once the first time, or when the last end was long ago; after
// one that follows soon after the last, twice the last wait, from 1 s up to
// a minute. A web process that cannot start at all (no display it can use,
// a broken install) would otherwise be started again and again, at once.
std::chrono::milliseconds reloadDelay(std::optional<std::chrono::milliseconds> sinceLastEnd,
                                      std::chrono::milliseconds lastDelay);

// A global the page finds set at every load: window.<name> = <JSON text>.
struct BootGlobal {
    std::string name;
    std::function<std::optional<std::string>()> json;  // none leaves it unset
};

class PageBridge final : public PageCalls {
public:
    // Every load finds the saved state and these globals set.
    PageBridge(WebViewMaker makeWebView, MainLoop& loop, const Clock& clock, const Settings& settings, Desktop& desktop,
               std::vector<BootGlobal> globals);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Makes the web view; decoded page messages go to `onMessage`. Nothing
    // is loaded until load().
    void createView(std::function<void(const PageMessage&)> onMessage);
    WebView* view() { return web_.get(); }
    void load();
    // Loads the page afresh with a new boot script: a newer page copy and
    // the current workspace data count at once.
    void reload();

    void call(std::string_view function, const Json& arg) override;
    void call(std::string_view function, const Json& first, const Json& second) override;
    void callWithWritten(std::string_view function, std::string_view arguments) override;

    void saveState(const Json& state);
    // Opens a web address in the user's browser; anything else is ignored.
    void openAddress(const std::string& url);

    std::filesystem::path statePath() const;
    // The page said it is ready: it gets the calls held while it was away,
    // and hears what became of its saved state.
    void pageReady();
    // The page said whether it only rests ("rest"), or agreed to go away ("away").
    void rested(const PageRest& rest);
    void agreedToGoAway(std::optional<milliseconds> due);
    // Whether the page's web process is ended while the panel shows its picture.
    bool away() const { return life_ == Life::Away; }
    // The page to show: the newest copy beside a configured page, the
    // configured page, or the bundled one; none when none of them exists.
    std::optional<std::filesystem::path> pagePath() const;
    static std::optional<std::filesystem::path> findPage(const Settings& settings);
    // Sets aside a saved state the page cannot be given, to tell the page once it is ready.
    std::string bootScript();

private:
    // Asked: TAVIK.away was called. Back: loading again, until "ready".
    enum class Life { Live, Asked, Away, Back };

    void received(const std::optional<std::string>& body);
    void processEnded(ProcessEnd why);
    void crashed(ProcessEnd why);
    void loadAgain();
    // Something for the page, or the user, happened: the page stays a while longer.
    void touched();
    void armAway();
    void askToGoAway();
    void bringBack();
    void touchedAway(Touch how);
    milliseconds monotonic() const;
    NavigationPolicy decidePolicy(const std::string& uri);
    void callWith(std::string_view function, const Json& args);
    std::optional<std::string> readState();
    void saveFailed(const char* why);

    WebViewMaker makeWebView_;
    MainLoop& loop_;
    const Clock& clock_;
    const Settings& settings_;
    Desktop& desktop_;
    std::unique_ptr<WebView> web_;
    std::vector<BootGlobal> globals_;
    std::function<void(const PageMessage&)> onMessage_;
    std::optional<std::chrono::system_clock::time_point> lastEnd_;
    std::chrono::milliseconds lastDelay_{0};
    std::unique_ptr<TimerHandle> reloadTimer_;
    std::optional<Json> stateNotice_;
    bool saveFailing_ = false;
    Life life_ = Life::Live;
    PageRest rest_;
    milliseconds lastTouch_{0};
    milliseconds awayAfter_ = kPageAwayAfter;  // OSTREL_PAGE_AWAY_SECONDS, for tests
    std::unique_ptr<TimerHandle> awayTimer_;
    std::unique_ptr<TimerHandle> dueTimer_;
    // How the user came to the picture: a press reaches the page itself.
    bool pressedAway_ = false, focusedAway_ = false;
    // Calls made while the page is away, to go to it in order once it is back.
    std::vector<std::pair<std::string, std::string>> held_;
};

}  // namespace ostrel
