#pragma once
// The tray item with its menu, the panel's Ctrl shortcuts, and the global
// hot keys: Control+Alt+B for the whole life of the app, and the one-shot
// Space the page arms while it waits for a strike.
#include <memory>
#include <string>
#include <vector>

#include "panel/companion.h"
#include "bridge/page_bridge.h"
#include "focus/focus_enforcer.h"
#include "platform/platform.h"
#include "workspace/workspace.h"

namespace ostrel {

inline constexpr uint32_t kHotKeyBlock = 1;
inline constexpr uint32_t kHotKeySpace = 2;
inline constexpr KeyChord kBlockChord{XKB_KEY_b, kControlMask | kAltMask};
inline constexpr KeyChord kStrikeChord{XKB_KEY_space, 0};

class Tray {
public:
    Tray(Platform& platform, PageBridge& page, Companion& companion, const FocusEnforcer& focus, Workspace& workspace);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // What the menus hold.
    static std::vector<MenuItem> trayMenu();
    static std::vector<Menu> panelShortcuts();

    void installShortcuts();
    void show();
    // The hot keys, and the same actions asked for from outside.
    void grabHotKeys();

    // The title, the icon and the session items show whether a focus session runs.
    void setSessionRunning(bool on);
    bool sessionRunning() const { return session_; }
    std::string title() const;
    std::string iconName() const;

    void armStrikeKey(bool on);
    bool strikeKeyArmed() const { return strikeKey_ != nullptr; }

    // What choosing an item does, and a hot key press on the main loop.
    void perform(const MenuItem& item);
    void hotKeyPressed(uint32_t id);
    // A request from outside: "show" shows a hidden tavik, "block" and
    // "space" act as those keys do. One that arrives before the page first
    // said it is ready waits for it: the bus starts Ostrel for a key
    // binding's `--action block`, and that press must not be lost.
    void remoteAction(const std::string& action);
    void pageReady();

private:
    void pageCommand(const std::string& key);
    void showSession();
    void toggleLoginStart();
    void askToReadOtherApps();
    void keepReadingAddresses();

    Platform& platform_;
    PageBridge& page_;
    Companion& companion_;
    const FocusEnforcer& focus_;
    Workspace& workspace_;
    bool session_ = false;
    bool pageReady_ = false;
    std::vector<std::string> heldActions_;
    std::unique_ptr<StatusItem> item_;
    std::unique_ptr<HotKey> blockKey_;
    std::unique_ptr<HotKey> strikeKey_;
};

}  // namespace ostrel
