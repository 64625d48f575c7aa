#pragma once
// KDE's global shortcut service speaks Qt key codes: a key with its
// modifier bits or'ed in.
#include <optional>

#include "platform/hot_keys.h"

namespace ostrel::linux_desktop {

// None for a key Qt numbers differently from its keysym (only printable
// ASCII keys map one to one) or a modifier outside the four chord ones.
std::optional<int> qtKeyFor(KeyChord chord);

}  // namespace ostrel::linux_desktop
