/*
 * Checks qtKeyFor, which turns an X11 keysym and modifier mask into Qt's single key number, or
 * into nothing when the chord has none.
 */
#include "platform/linux/kde/qt_keys.h"

#include <gtest/gtest.h>

namespace ostrel::linux_desktop {
namespace {

TEST(QtKeys, PrintableKeysWithTheirModifierBits) {
    struct Case {
        KeyChord chord;
        std::optional<int> code;
    };
    for (const Case& c : {
             // Qt numbers a letter by its capital, so b gives 0x42; Ctrl (0x04000000) and Alt
             // (0x08000000) add 0x0C000000.
             Case{{XKB_KEY_b, kControlMask | kAltMask}, 0x0C000042},
             Case{{XKB_KEY_B, kShiftMask}, 0x02000042},
             Case{{XKB_KEY_space, 0}, 0x20},
             Case{{XKB_KEY_1, kSuperMask}, 0x10000031},
             Case{{XKB_KEY_F1, 0}, std::nullopt},       // Qt numbers function keys its own way
             Case{{XKB_KEY_b, 1u << 1}, std::nullopt},  // Caps Lock is no chord modifier
             Case{{0, kControlMask}, std::nullopt},
         }) {
        EXPECT_EQ(qtKeyFor(c.chord), c.code) << std::hex << c.chord.keysym << " " << c.chord.modifiers;
    }
}

}  // namespace
}  // namespace ostrel::linux_desktop
