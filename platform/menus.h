#pragma once
// Menus as data: the app describes them, the platform shows them and reports
// which item was chosen. The tray item carries one; the panel's keyboard
// shortcuts are the other, never shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

enum class MenuAction {
    Separator,
    MenuCommand,  // hands the item's menu key to the page
    RefreshHQ,
    ChooseFolder,
    AskAccessibility,
    ReloadPage,
    ToggleLoginStart,
    Terminate,  // quits; the app handles it
    // Editing commands go to whatever has the keyboard focus (the web view).
    Undo,
    Cut,
    Copy,
    Paste,
    SelectAll,
};

struct MenuItem {
    std::string title;
    MenuAction action = MenuAction::Separator;
    std::optional<std::string> key;  // the menu key handed to the page; none for native commands
    std::string ctrlKey;             // a lower-case letter pressed with Ctrl in the panel; "" for none
    bool checkable = false;          // shown with a check mark the app sets
    bool needsSession = false;       // does something only while a focus session runs
    bool operator==(const MenuItem&) const = default;

    static MenuItem separator() { return {}; }
    bool isSeparator() const { return action == MenuAction::Separator; }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

// Runs on the main loop with the item the user chose.
using MenuChoice = std::function<void(const MenuItem&)>;

// The app's item in the desktop's tray. It may be invisible where no tray
// host runs; that is not an error.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setTitle(const std::string& title) = 0;
    // The icon's name in Ostrel's own icon folder.
    virtual void setIcon(const std::string& name) = 0;
    // The menu item with this title: whether it can be chosen, and its check mark.
    virtual void setSensitive(const std::string& itemTitle, bool sensitive) = 0;
    virtual void setChecked(const std::string& itemTitle, bool checked) = 0;
};

class Menus {
public:
    virtual ~Menus() = default;
    // A tray item with this title and menu, built once.
    virtual std::unique_ptr<StatusItem> makeStatusItem(const std::string& title, const std::vector<MenuItem>& menu,
                                                       MenuChoice chosen) = 0;
    // Installs the panel's Ctrl shortcuts. The editing commands are the
    // platform's to carry out; every other choice goes to `chosen`.
    virtual void setPanelShortcuts(const std::vector<Menu>& menus, MenuChoice chosen) = 0;
};

}  // namespace ostrel
