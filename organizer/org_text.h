#pragma once
// Text rules of the organizer that must not depend on the user's locale.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The Unicode default full lower-case mapping, the same under every locale
// (a Turkish "I" still lowers to "i"). Bytes that are not UTF-8 lower as ASCII.
std::string orgLower(std::string_view text);

bool orgIsAscii(std::string_view text);

// The canonically composed form; none when the text is not UTF-8.
std::optional<std::string> orgNFC(std::string_view text);

}  // namespace ostrel
