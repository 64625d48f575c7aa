#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/home_folders.h"
#include "platform/accessibility.h"
#include "platform/activity.h"
#include "platform/browser_tabs.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/do_not_disturb.h"
#include "platform/hot_keys.h"
#include "platform/login_start.h"
#include "platform/main_loop.h"
#include "platform/media.h"
#include "platform/menus.h"
#include "platform/notifications.h"
#include "platform/overlays.h"
#include "platform/panel.h"
#include "platform/remote_control.h"
#include "platform/screens.h"
#include "platform/settings.h"
#include "platform/sleep_watch.h"
#include "platform/speech.h"
#include "platform/web_view.h"

namespace ostrel {

struct WebViewConfig {
    std::string bootScript;
    WebViewEvents events;
};
// Makes a web view as Platform::makeWebView does.
using WebViewMaker = std::function<std::unique_ptr<WebView>(WebViewConfig config)>;

// Everything the app needs of the desktop. Linux has the real one; the tests a fake.
class Platform {
public:
    virtual ~Platform() = default;
    virtual MainLoop& loop() = 0;
    virtual const Clock& clock() const = 0;
    virtual Screens& screens() = 0;
    virtual Settings& settings() = 0;
    virtual Desktop& desktop() = 0;
    virtual HomeFolders homeFolders() const = 0;
    // A web view with the "tavik" message handler, file access beside the page,
    // media without a click, and a transparent background.
    virtual std::unique_ptr<WebView> makeWebView(WebViewConfig config) = 0;
    // The companion panel showing that web view, created hidden and click-through.
    virtual std::unique_ptr<Panel> makePanel(WebView& content, const Rect& frame) = 0;
    virtual Menus& menus() = 0;
    virtual HotKeys& hotKeys() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual Accessibility& accessibility() = 0;
    virtual Activity& activity() = 0;
    virtual BrowserTabs& browserTabs() = 0;
    virtual Overlays& overlays() = 0;
    virtual Media& media() = 0;
    virtual Speech& speech() = 0;
    virtual RemoteControl& remoteControl() = 0;
    virtual LoginStart& loginStart() = 0;
    virtual SleepWatch& sleepWatch() = 0;
    virtual Notifications& notifications() = 0;
    virtual DoNotDisturb& doNotDisturb() = 0;
    // The user's languages, most wanted first, as GLib lists them (de_DE.UTF-8, de_DE, de, C).
    virtual std::vector<std::string> languages() const = 0;
    // This computer's id for names in shared folders (see appMachineId).
    virtual std::string machineId() const = 0;
    // What this desktop lacks for Ostrel to work fully and how to add it,
    // for the user to read once; "" when nothing is missing.
    virtual std::string setupNotice() const { return ""; }
};

}  // namespace ostrel
