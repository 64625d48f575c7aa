#pragma once
// Fakes of the tray, the menus, the hot keys and the dialogs: each records
// what the app asked for and lets a test act as the user.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/dialogs.h"
#include "platform/hot_keys.h"
#include "platform/login_start.h"
#include "platform/menus.h"
#include "platform/remote_control.h"

namespace ostrel::fake {

class FakeMenus;

class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(FakeMenus& menus) : menus_(menus) {}
    void setTitle(const std::string& title) override;
    void setIcon(const std::string& name) override;
    void setSensitive(const std::string& itemTitle, bool sensitive) override;
    void setChecked(const std::string& itemTitle, bool checked) override;

private:
    FakeMenus& menus_;
};

class FakeMenus final : public Menus {
public:
    std::unique_ptr<StatusItem> makeStatusItem(const std::string& title, const std::vector<MenuItem>& menu,
                                               MenuChoice chosen) override;
    void setPanelShortcuts(const std::vector<Menu>& menus, MenuChoice chosen) override;

    // The user picks the tray item with this title; false when there is none.
    bool choose(const std::string& title) const;
    // The user presses Ctrl + this letter in the panel; false when no shortcut has it.
    bool pressShortcut(const std::string& letter) const;

    int trayItems = 0;
    std::vector<MenuItem> trayMenu;
    std::vector<std::string> titles;  // the creation title first, then every change
    std::string icon;
    std::map<std::string, bool> sensitive;  // by item title; an item never set is sensitive
    std::map<std::string, bool> checked;    // by item title
    MenuChoice trayChosen;
    std::vector<Menu> shortcuts;
    int shortcutSets = 0;
    MenuChoice shortcutChosen;
};

class FakeHotKeys final : public HotKeys {
public:
    struct Registration {
        KeyChord chord;
        uint32_t id;
        bool operator==(const Registration&) const = default;
    };

    void setHandler(std::function<void(uint32_t id)> pressed) override { handler = std::move(pressed); }
    std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) override;

    // The window system reports a press of a registered key; false when nothing holds it.
    bool press(KeyChord chord) const;
    std::vector<Registration> live() const;

    std::function<void(uint32_t id)> handler;
    std::vector<Registration> registered;  // every successful registration, in order
    std::vector<uint32_t> unregistered;    // the ids, in order
    // Combinations another program holds: registering them fails.
    std::vector<KeyChord> heldElsewhere;

private:
    friend class FakeHotKey;
    std::map<int, Registration> live_;
    int next_ = 0;
};

class FakeRemoteControl final : public RemoteControl {
public:
    void setHandler(std::function<void(const std::string&)> handler) override { this->handler = std::move(handler); }
    // What a request from outside does; false when nothing takes it.
    bool request(const std::string& action) const {
        if (!handler) return false;
        handler(action);
        return true;
    }
    std::function<void(const std::string&)> handler;
};

// An autostart entry only in memory; a test may make writing it fail.
class FakeLoginStart final : public LoginStart {
public:
    bool enabled() const override { return on; }
    bool setEnabled(bool value) override {
        if (failWrites) return false;
        on = value;
        return true;
    }
    bool on = false;
    bool failWrites = false;
};

class FakeDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> chooseFolder(const std::string& title, const std::string& message) override;
    void alert(const std::string& message, const std::string& informative) override;
    bool confirm(const std::string& message, const std::string& informative, const std::string& yes) override;

    std::optional<std::filesystem::path> folderAnswer;  // what the user picks; none cancels
    std::vector<std::pair<std::string, std::string>> choosers;
    std::vector<std::pair<std::string, std::string>> alerts;
    bool confirmAnswer = true;
    std::vector<std::string> questions;  // the message of each
};

// Off until asked, unless isTrusted says it is on already; asking turns it on
// unless canTurnOn says the desktop refuses.
class FakeAccessibility final : public Accessibility {
public:
    bool mayReadOtherApps(bool prompt) override {
        prompts.push_back(prompt);
        if (prompt && canTurnOn) isTrusted = true;
        return isTrusted;
    }
    std::vector<std::string> browsersToRestart() override { return runningBrowsers; }
    bool isTrusted = true;
    bool canTurnOn = true;
    std::vector<std::string> runningBrowsers;
    std::vector<bool> prompts;
};

}  // namespace ostrel::fake
