#pragma once
// The global hot keys: Control+Alt+B for the whole life of the app, and the
// one-shot Space the page arms while it waits for a strike; and the same
// actions asked for from outside, over the bus.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/page_calls.h"
#include "focus/focus_enforcer.h"
#include "panel/companion.h"
#include "platform/hot_keys.h"
#include "platform/main_loop.h"
#include "platform/remote_control.h"

namespace ostrel {

inline constexpr uint32_t kHotKeyBlock = 1;
inline constexpr uint32_t kHotKeySpace = 2;
inline constexpr KeyChord kBlockChord{XKB_KEY_b, kControlMask | kAltMask};
inline constexpr KeyChord kStrikeChord{XKB_KEY_space, 0};

class Keys {
public:
    Keys(MainLoop& loop, HotKeys& hotKeys, RemoteControl& remote, PageCalls& page, Companion& companion,
         const FocusEnforcer& focus);
    ~Keys();
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

    // The hot keys, and the same actions asked for from outside.
    void grab();

    void armStrikeKey(bool on);
    bool strikeKeyArmed() const { return strikeKey_ != nullptr; }

    // A hot key press, on the main loop.
    void hotKeyPressed(uint32_t id);
    // A request from outside: "show" shows a hidden tavik, "block" and
    // "space" act as those keys do. One that arrives before the page first
    // said it is ready waits for it: the bus starts Ostrel for a key
    // binding's `--action block`, and that press must not be lost.
    void remoteAction(const std::string& action);
    void pageReady();

private:
    MainLoop& loop_;
    HotKeys& hotKeys_;
    RemoteControl& remote_;
    PageCalls& page_;
    Companion& companion_;
    const FocusEnforcer& focus_;
    bool pageReady_ = false;
    std::vector<std::string> heldActions_;
    std::unique_ptr<HotKey> blockKey_;
    std::unique_ptr<HotKey> strikeKey_;
};

}  // namespace ostrel
