#pragma once
// The tray item with its menu, and the panel's Ctrl shortcuts: what each
// item does, and the marks that show whether a focus session runs and
// whether Ostrel starts at login.
#include <memory>
#include <string>
#include <vector>

#include "activity/page_addresses.h"
#include "bridge/page_bridge.h"
#include "panel/companion.h"
#include "platform/login_start.h"
#include "platform/main_loop.h"
#include "platform/menus.h"
#include "workspace/workspace.h"

namespace ostrel {

class TrayMenu {
public:
    TrayMenu(MainLoop& loop, Menus& menus, LoginStart& loginStart, PageBridge& page, Companion& companion,
             Workspace& workspace, PageAddresses& addresses);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // What the menus hold.
    static std::vector<MenuItem> trayMenu();
    static std::vector<Menu> panelShortcuts();

    void installShortcuts();
    void show();

    // The title, the icon and the session items show whether a focus session runs.
    void setSessionRunning(bool on);
    bool sessionRunning() const { return session_; }
    std::string title() const;
    std::string iconName() const;

    // What choosing an item does.
    void perform(const MenuItem& item);

private:
    void showSession();
    // Login start has no face but this item: its mark is read from the
    // desktop's entry, so it shows what is on disk.
    void toggleLoginStart();

    MainLoop& loop_;
    Menus& menus_;
    LoginStart& loginStart_;
    PageBridge& page_;
    Companion& companion_;
    Workspace& workspace_;
    PageAddresses& addresses_;
    bool session_ = false;
    std::unique_ptr<StatusItem> item_;
};

}  // namespace ostrel
