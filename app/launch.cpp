// The launch sequence: windows first, then the page, then the periodic work.
#include <glib.h>

#include "app/app_delegate.h"

namespace ostrel {

using std::chrono::milliseconds;

void AppDelegate::applicationDidFinishLaunching() {
    buildMainMenu();
    web = platform.makeWebView({
        .bootScript = bootScript(),
        .events = {
            .message = [this](const std::optional<std::string>& body) { userContentController(body); },
            .processTerminated = [this] { webViewWebContentProcessDidTerminate(); },
            .decidePolicy = [this](const std::string& uri) { return decidePolicy(uri); },
        },
    });
    panel = platform.makePanel(*web, {0, 0, kPanelW, kPanelH});
    placePanel();
    panel->showInactive();
    loadPage();
    setupStatusItem();
    setupHotKeys();
    startScrollMonitor();
    startTimers();
    platform.screens().observeChanges([this] {
        if (!takeover) placePanel();
    });
}

// None fires at once: each first fires one interval after launch.
void AppDelegate::startTimers() {
    activityTimer = platform.loop().every(milliseconds(1000), [this] { pushActivity(); });
    mouseTimer = platform.loop().every(milliseconds(33), [this] { updateClickThrough(); });
    hqTimer = platform.loop().every(milliseconds(600'000), [this] { refreshHQ(); });
    sweepTimer = platform.loop().every(milliseconds(60'000), [this] { checkSweeps(); });
}

}  // namespace ostrel
