#include "controls/tray_menu.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include "controls/menu_command.h"

namespace ostrel {
namespace {

MenuItem pageItem(const char* title, const char* key) { return {_(title), MenuAction::MenuCommand, key, ""}; }
MenuItem native(const char* title, MenuAction action) { return {_(title), action, std::nullopt, ""}; }
MenuItem sessionItem(const char* title, const char* key) {
    MenuItem item = pageItem(title, key);
    item.needsSession = true;
    return item;
}

constexpr const char* kLoginStartTitle = N_("Start Ostrel at login");

}  // namespace

TrayMenu::TrayMenu(MainLoop& loop, Menus& menus, LoginStart& loginStart, PageBridge& page, Companion& companion,
                   Workspace& workspace, PageAddresses& addresses)
    : loop_(loop),
      menus_(menus),
      loginStart_(loginStart),
      page_(page),
      companion_(companion),
      workspace_(workspace),
      addresses_(addresses) {}

std::vector<MenuItem> TrayMenu::trayMenu() {
    return {
        pageItem(N_("Open your tavik’s card  (Ctrl+Alt+B)"), "open"),
        sessionItem(N_("✓ Current task done"), "done"),
        sessionItem(N_("☕ 5-minute tea break"), "break"),
        sessionItem(N_("End session"), "end"),
        MenuItem::separator(),
        pageItem(N_("Show / hide your tavik"), "hide"),
        pageItem(N_("Practice a block"), "practice"),
        pageItem(N_("Preview the dojo takeover"), "dojo"),
        pageItem(N_("House rules…"), "rules"),
        pageItem(N_("Your path (belts + stats)…"), "path"),
        pageItem(N_("Tidy my files / inbox report…"), "tidy"),
        MenuItem::separator(),
        native(N_("Refresh tasks from Corvant HQ"), MenuAction::RefreshHQ),
        native(N_("Choose CLAUDE folder…"), MenuAction::ChooseFolder),
        native(N_("Read page addresses (Accessibility)…"), MenuAction::AskAccessibility),
        native(N_("Reload tavik (picks up updates)"), MenuAction::ReloadPage),
        MenuItem::separator(),
        {_(kLoginStartTitle), MenuAction::ToggleLoginStart, std::nullopt, "", true},
        {_("Quit Ostrel"), MenuAction::Terminate, std::nullopt, "q"},
    };
}

std::vector<Menu> TrayMenu::panelShortcuts() {
    return {
        {"", {{_("Quit Ostrel"), MenuAction::Terminate, std::nullopt, "q"}}},
        {_("Edit"),
         {
             {_("Undo"), MenuAction::Undo, std::nullopt, "z"},
             {_("Cut"), MenuAction::Cut, std::nullopt, "x"},
             {_("Copy"), MenuAction::Copy, std::nullopt, "c"},
             {_("Paste"), MenuAction::Paste, std::nullopt, "v"},
             {_("Select All"), MenuAction::SelectAll, std::nullopt, "a"},
         }},
    };
}

std::string TrayMenu::title() const { return session_ ? "🐸•" : "🐸"; }

// Many trays draw no label, so the icon shows the session too.
std::string TrayMenu::iconName() const { return session_ ? "ostrel-tray-session" : "ostrel-tray"; }

void TrayMenu::installShortcuts() {
    menus_.setPanelShortcuts(panelShortcuts(), [this](const MenuItem& item) { perform(item); });
}

void TrayMenu::show() {
    item_ = menus_.makeStatusItem(title(), trayMenu(), [this](const MenuItem& item) { perform(item); });
    showSession();
    item_->setChecked(_(kLoginStartTitle), loginStart_.enabled());
}

void TrayMenu::showSession() {
    item_->setIcon(iconName());
    for (const MenuItem& item : trayMenu()) {
        if (item.needsSession) item_->setSensitive(item.title, session_);
    }
}

void TrayMenu::toggleLoginStart() {
    if (!loginStart_.setEnabled(!loginStart_.enabled())) g_debug("the login start entry could not be changed");
    // The mark shows what is on disk, whether or not the change went through.
    if (item_) item_->setChecked(_(kLoginStartTitle), loginStart_.enabled());
}

void TrayMenu::setSessionRunning(bool on) {
    session_ = on;
    if (!item_) return;
    item_->setTitle(title());
    showSession();
}

void TrayMenu::perform(const MenuItem& item) {
    switch (item.action) {
        case MenuAction::MenuCommand:
            if (item.key) sendMenuCommand(page_, companion_, *item.key);
            break;
        case MenuAction::RefreshHQ: workspace_.refreshTasks(); break;
        case MenuAction::ChooseFolder: workspace_.chooseFolder(); break;
        case MenuAction::AskAccessibility: addresses_.ask(); break;
        case MenuAction::ReloadPage: page_.reload(); break;
        case MenuAction::ToggleLoginStart: toggleLoginStart(); break;
        case MenuAction::Terminate: loop_.quit(); break;
        default: break;  // separators, and editing commands, which the platform carries out
    }
}

}  // namespace ostrel
