#include "platform/linux/common/accessible_documents.h"

#include <algorithm>

namespace ostrel {

std::optional<std::string> documentAddress(const std::vector<std::pair<std::string, std::string>>& attributes) {
    for (const char* key : {"DocURL", "URI"}) {
        auto found = std::find_if(attributes.begin(), attributes.end(),
                                  [key](const auto& attribute) { return attribute.first == key; });
        if (found != attributes.end() && !found->second.empty()) return found->second;
    }
    return std::nullopt;
}

std::optional<size_t> frameOfWindow(const std::vector<std::string>& frameNames, const std::string& windowTitle) {
    auto named = std::find(frameNames.begin(), frameNames.end(), windowTitle);
    if (named != frameNames.end()) return size_t(named - frameNames.begin());
    if (frameNames.size() == 1) return 0;
    return std::nullopt;
}

}  // namespace ostrel
