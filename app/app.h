#pragma once
// The application: it makes the subsystems in a fixed order, each given the
// neighbours it needs, and routes every page message to its owner. It is the
// only place that knows every subsystem; none of them calls it back.
#include "activity/activity_sampler.h"
#include "activity/page_addresses.h"
#include "bridge/page_bridge.h"
#include "bridge/page_locale.h"
#include "controls/keys.h"
#include "controls/tray_menu.h"
#include "focus/focus_enforcer.h"
#include "notices/notifier.h"
#include "notices/quiet_blocks.h"
#include "organizer/tidy.h"
#include "panel/companion.h"
#include "platform/platform.h"
#include "timelog/time_log.h"
#include "workspace/workspace.h"

namespace ostrel {

class App {
public:
    explicit App(Platform& platform);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Windows first, then the page, then the periodic work.
    void start();
    void handle(const PageMessage& message);

    PageBridge& page() { return page_; }
    Workspace& workspace() { return workspace_; }
    TimeLog& timeLog() { return timeLog_; }
    Companion& companion() { return companion_; }
    FocusEnforcer& focus() { return focus_; }
    ActivitySampler& sampler() { return sampler_; }
    Tidy& tidy() { return tidy_; }
    TrayMenu& trayMenu() { return trayMenu_; }
    Keys& keys() { return keys_; }
    QuietBlocks& quiet() { return quiet_; }

private:
    std::optional<std::string> noticeJson();
    void tellPresence();
    PageLocale pageLocale() const;

    Platform& platform_;
    bool noticeGiven_ = false;
    // Before the page, so the web view goes before the panel that shows it.
    Companion companion_;
    PageBridge page_;
    Workspace workspace_;
    TimeLog timeLog_;
    FocusEnforcer focus_;
    ActivitySampler sampler_;
    Tidy tidy_;
    PageAddresses addresses_;
    TrayMenu trayMenu_;
    Keys keys_;
    Notifier notifier_;
    QuietBlocks quiet_;
};

}  // namespace ostrel
