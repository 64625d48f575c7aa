#pragma once
#include <string_view>

namespace ostrel {

// Orders texts with runs of digits compared by value, so "v10" follows "v9".
// Returns -1, 0 or 1.
int compareNumeric(std::string_view a, std::string_view b);

// Whether the address's scheme, exactly as written, is "http" or "https".
bool hasWebScheme(std::string_view uri);

}  // namespace ostrel
