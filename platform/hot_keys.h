#pragma once
// System-wide keyboard shortcuts that reach the app while another program
// has the keyboard.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel {

// X modifier masks, which GDK's GdkModifierType shares for these four.
inline constexpr uint32_t kShiftMask = 1u << 0;
inline constexpr uint32_t kControlMask = 1u << 2;
inline constexpr uint32_t kAltMask = 1u << 3;    // Mod1
inline constexpr uint32_t kSuperMask = 1u << 6;  // Mod4

// A key as its keysym (XKB_KEY_b, XKB_KEY_space: X and xkbcommon number
// them alike) held with exactly these modifiers.
struct KeyChord {
    uint32_t keysym = 0;
    uint32_t modifiers = 0;
    bool operator==(const KeyChord&) const = default;
};

// One registered hot key; destroying it releases the key.
class HotKey {
public:
    virtual ~HotKey() = default;
};

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // The one handler for every registration, called with the id of the key pressed.
    virtual void setHandler(std::function<void(uint32_t id)> pressed) = 0;
    // None when the key cannot be had: held by another program, not on the
    // keyboard, a modifier outside the four above, or no display.
    virtual std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) = 0;
};

}  // namespace ostrel
