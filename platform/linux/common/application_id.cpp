#include "platform/linux/common/application_id.h"

namespace ostrel {
namespace {

bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::optional<std::string> applicationId(const std::optional<std::string>& gtkId,
                                         const std::optional<std::string>& flatpakId,
                                         const std::optional<std::string>& instance,
                                         const std::optional<std::string>& windowClass) {
    for (const auto* id : {&gtkId, &flatpakId, &windowClass, &instance}) {
        if (given(*id)) return *id;
    }
    return std::nullopt;
}

std::optional<std::string> desktopFileId(const std::string& shellAppId) {
    constexpr std::string_view kSuffix = ".desktop";
    std::string id = shellAppId;
    if (id.size() > kSuffix.size() && id.ends_with(kSuffix)) id.resize(id.size() - kSuffix.size());
    if (id.empty() || id == kSuffix) return std::nullopt;
    return id;
}

}  // namespace ostrel
