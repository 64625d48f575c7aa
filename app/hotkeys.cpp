// Control+Alt+B for the whole life of the app, and the one-shot Space the
// page arms while it waits for a strike.
#include "app/app_delegate.h"

namespace ostrel {
namespace {

constexpr uint32_t kKeyB = 11;
constexpr uint32_t kKeySpace = 49;
constexpr uint32_t kControl = 4096;
constexpr uint32_t kOption = 2048;

}  // namespace

void AppDelegate::setupHotKeys() {
    // The press is only queued here: the page call and the focus change run
    // on a later turn of the main loop, never inside the window system's callback.
    platform.hotKeys().setHandler([this](uint32_t id) { platform.loop().post([this, id] { hotKey(id); }); });
    hkBlock = registerHotKey(kKeyB, kControl | kOption, kHotKeyBlock);
}

std::unique_ptr<HotKey> AppDelegate::registerHotKey(uint32_t keyCode, uint32_t modifiers, uint32_t id) {
    return platform.hotKeys().registerHotKey(keyCode, modifiers, id);
}

void AppDelegate::setSpaceHotKey(bool on) {
    if (!on) {
        hkSpace.reset();
    } else if (!hkSpace) {
        hkSpace = registerHotKey(kKeySpace, 0, kHotKeySpace);
    }
}

void AppDelegate::hotKey(uint32_t id) {
    if (id == kHotKeyBlock) {
        callJS("TAVIK.hotkey", "block");
        if (!takeover && panel) panel->makeKey();
    } else if (id == kHotKeySpace && hkSpace) {
        // A press queued after the key was released (a held key repeats) is not a second strike.
        callJS("TAVIK.hotkey", "block");
        hkSpace.reset();
    }
}

}  // namespace ostrel
