#pragma once
// The texts of the browser tab scripts and what their answers mean.
#include <optional>
#include <string>
#include <utility>

namespace ostrel {

// The script that asks a "safari" or "chrome" kind browser for its front tab;
// none for any other kind.
std::optional<std::string> tabScript(const std::string& bundle, const std::string& kind);

// A tab script's answer: the address, then the title whose lines are joined by blanks.
std::pair<std::string, std::string> tabAnswer(const std::string& text);

}  // namespace ostrel
