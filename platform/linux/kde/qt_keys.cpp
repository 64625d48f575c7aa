#include "platform/linux/kde/qt_keys.h"

namespace ostrel::linux_desktop {
namespace {

constexpr int kQtShift = 0x02000000, kQtControl = 0x04000000, kQtAlt = 0x08000000, kQtMeta = 0x10000000;

}  // namespace

std::optional<int> qtKeyFor(KeyChord chord) {
    constexpr uint32_t known = kShiftMask | kControlMask | kAltMask | kSuperMask;
    if (chord.modifiers & ~known) return std::nullopt;
    uint32_t key = chord.keysym;
    if (key < 0x20 || key > 0x7e) return std::nullopt;
    // Qt names a letter key by its capital whatever the shift state.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    int code = int(key);
    if (chord.modifiers & kShiftMask) code |= kQtShift;
    if (chord.modifiers & kControlMask) code |= kQtControl;
    if (chord.modifiers & kAltMask) code |= kQtAlt;
    if (chord.modifiers & kSuperMask) code |= kQtMeta;
    return code;
}

}  // namespace ostrel::linux_desktop
