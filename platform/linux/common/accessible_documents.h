#pragma once
// What a browser's accessibility tree says about its front tab, decided
// from the values read off the accessibility bus.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// The address a document's attributes carry: Gecko names it "DocURL",
// Chromium "URI". None when neither holds one.
std::optional<std::string> documentAddress(const std::vector<std::pair<std::string, std::string>>& attributes);

// Which of a browser's top-level frames shows the window with this title:
// the one named like it, else the only one; none when that is unsure.
std::optional<size_t> frameOfWindow(const std::vector<std::string>& frameNames, const std::string& windowTitle);

}  // namespace ostrel
