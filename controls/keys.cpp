#include "controls/keys.h"

#include <utility>

#include "controls/menu_command.h"

namespace ostrel {

Keys::Keys(MainLoop& loop, HotKeys& hotKeys, RemoteControl& remote, PageCalls& page, Companion& companion,
           const FocusEnforcer& focus)
    : loop_(loop), hotKeys_(hotKeys), remote_(remote), page_(page), companion_(companion), focus_(focus) {}

// The handlers call into this object, and the facilities outlive it.
Keys::~Keys() {
    hotKeys_.setHandler({});
    remote_.setHandler({});
}

// A press is only queued here: the page call and the focus change run on a
// later turn of the main loop, never inside the window system's callback.
void Keys::grab() {
    hotKeys_.setHandler([this](uint32_t id) { loop_.post([this, id] { hotKeyPressed(id); }); });
    blockKey_ = hotKeys_.registerHotKey(kBlockChord, kHotKeyBlock);
    remote_.setHandler([this](const std::string& action) { remoteAction(action); });
}

void Keys::remoteAction(const std::string& action) {
    if (!pageReady_) {
        heldActions_.push_back(action);
        return;
    }
    if (action == "show") {
        // As the tray's "Show / hide" does.
        if (companion_.hidden()) sendMenuCommand(page_, companion_, "hide");
    } else if (action == "block") {
        hotKeyPressed(kHotKeyBlock);
    } else if (action == "space") {
        hotKeyPressed(kHotKeySpace);
    }
}

void Keys::pageReady() {
    if (pageReady_) return;
    pageReady_ = true;
    for (const auto& action : std::exchange(heldActions_, {})) remoteAction(action);
}

void Keys::armStrikeKey(bool on) {
    if (!on) {
        strikeKey_.reset();
    } else if (!strikeKey_) {
        strikeKey_ = hotKeys_.registerHotKey(kStrikeChord, kHotKeySpace);
    }
}

void Keys::hotKeyPressed(uint32_t id) {
    if (id == kHotKeyBlock) {
        page_.call("TAVIK.hotkey", "block");
        if (!focus_.active()) companion_.takeKeyboard();
    } else if (id == kHotKeySpace && strikeKey_) {
        // A press queued after the key was released (a held key repeats) is not a second strike.
        page_.call("TAVIK.hotkey", "block");
        strikeKey_.reset();
    }
}

}  // namespace ostrel
