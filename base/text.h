#pragma once
// Text rules that must not follow the user's locale.
#include <string>
#include <string_view>

namespace ostrel {

// ASCII letters lower-cased, every other byte kept: window classes, ids and
// file extensions are compared this way, so a Turkish "I" stays an "i".
std::string asciiLower(std::string_view text);

// Orders texts with runs of digits compared by value, so "v10" follows "v9".
// Returns -1, 0 or 1.
int compareNumeric(std::string_view a, std::string_view b);

}  // namespace ostrel
