#pragma once
// System-wide keyboard shortcuts that reach the app while another program
// has the keyboard.
#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel {

// One registered hot key; destroying it releases the key.
class HotKey {
public:
    virtual ~HotKey() = default;
};

// Key codes and modifier masks use the app's own numbering: B is 11, Space
// is 49; control 4096, option (Alt) 2048, shift 512, command (Super) 256.
// The platform translates them for its window system.
class HotKeys {
public:
    virtual ~HotKeys() = default;
    // The one handler for every registration, called with the id of the key pressed.
    virtual void setHandler(std::function<void(uint32_t id)> pressed) = 0;
    // None when the key cannot be had: held by another program, unknown, or no display.
    virtual std::unique_ptr<HotKey> registerHotKey(uint32_t keyCode, uint32_t modifiers, uint32_t id) = 0;
};

}  // namespace ostrel
