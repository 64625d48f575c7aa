// The tray item with its menu, and the application menu that becomes the
// panel's keyboard shortcuts.
#include <glib.h>

#include "app/app_delegate.h"

namespace ostrel {
namespace {

MenuItem command(const char* title, const char* key) { return {title, MenuAction::MenuCommand, key, ""}; }
MenuItem native(const char* title, MenuAction action) { return {title, action, std::nullopt, ""}; }

}  // namespace

std::vector<MenuItem> AppDelegate::statusMenu() {
    return {
        command("Open the dojo  (⌃⌥B)", "open"),
        command("✓ Current task done", "done"),
        command("☕ 5-minute tea break", "break"),
        command("End session", "end"),
        MenuItem::separator(),
        command("Show / hide your tavik", "hide"),
        command("Practice a block", "practice"),
        command("Preview the dojo takeover", "dojo"),
        command("House rules…", "rules"),
        command("Your path (belts + stats)…", "path"),
        command("Tidy my files / inbox report…", "tidy"),
        MenuItem::separator(),
        native("Refresh tasks from Corvant HQ", MenuAction::RefreshHQ),
        native("Choose CLAUDE folder…", MenuAction::ChooseFolder),
        native("Read window titles (Accessibility)…", MenuAction::AskAccessibility),
        native("Reload tavik (picks up updates)", MenuAction::ReloadPage),
        MenuItem::separator(),
        {"Quit Ostrel", MenuAction::Terminate, std::nullopt, "q"},
    };
}

std::vector<Menu> AppDelegate::mainMenu() {
    return {
        {"", {{std::string("Quit ") + kTitle, MenuAction::Terminate, std::nullopt, "q"}}},
        {"Edit",
         {
             {"Undo", MenuAction::Undo, std::nullopt, "z"},
             {"Cut", MenuAction::Cut, std::nullopt, "x"},
             {"Copy", MenuAction::Copy, std::nullopt, "c"},
             {"Paste", MenuAction::Paste, std::nullopt, "v"},
             {"Select All", MenuAction::SelectAll, std::nullopt, "a"},
         }},
    };
}

std::string AppDelegate::statusTitle() const { return inSession ? "🐸•" : "🐸"; }

void AppDelegate::buildMainMenu() {
    platform.menus().setMainMenu(mainMenu(), [this](const MenuItem& item) { perform(item); });
}

void AppDelegate::setupStatusItem() {
    statusItem = platform.menus().makeStatusItem(statusTitle(), statusMenu(),
                                                 [this](const MenuItem& item) { perform(item); });
}

void AppDelegate::refreshStatusTitle() {
    if (statusItem) statusItem->setTitle(statusTitle());
}

void AppDelegate::perform(const MenuItem& item) {
    switch (item.action) {
        case MenuAction::MenuCommand: menuCommand(item); break;
        case MenuAction::RefreshHQ: refreshHQ(); break;
        case MenuAction::ChooseFolder: chooseFolder(); break;
        case MenuAction::AskAccessibility: askAccessibility(); break;
        case MenuAction::ReloadPage: reloadPage(); break;
        case MenuAction::Terminate: platform.loop().quit(); break;
        default: break;  // separators, and editing commands, which the platform carries out
    }
}

void AppDelegate::menuCommand(const MenuItem& item) {
    if (!item.key) return;
    const std::string& key = *item.key;
    if (key == "hide") {
        hidden = !hidden;
        if (!hidden && panel) panel->showInactive();
    }
    callJS("TAVIK.menu", key);
    if ((key == "open" || key == "rules" || key == "path") && panel) panel->makeKey();
}

void AppDelegate::askAccessibility() {
    if (!platform.accessibility().trusted(true)) return;
    platform.dialogs().alert("Window titles are on",
                             "Master Tolm can already read window titles (useful for Firefox and apps).");
}

// The choice is not checked: a folder without the dashboard is still the user's workspace.
void AppDelegate::chooseFolder() {
    auto folder = platform.dialogs().chooseFolder("Choose your CLAUDE folder",
                                                  "Pick the folder that contains dashboards/command-center.html");
    if (!folder) return;
    if (!platform.settings().setDefaultString("claudeFolder", folder->string())) {
        g_debug("could not store the chosen folder");
        return;
    }
    refreshHQ();
}

}  // namespace ostrel
