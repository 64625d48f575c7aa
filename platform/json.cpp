#include "platform/json.h"

#include <cmath>

namespace ostrel {
namespace {

bool allFinite(const Json& v) {
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_structured()) {
        for (const auto& child : v) {
            if (!allFinite(child)) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> readJson(std::string_view text) {
    Json v = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (v.is_discarded() || !v.is_structured()) return std::nullopt;
    return v;
}

std::optional<std::string> writeJson(const Json& value, int indent) {
    if (!allFinite(value)) return std::nullopt;
    try {
        return value.dump(indent);
    } catch (const Json::exception&) {  // invalid UTF-8 in a string
        return std::nullopt;
    }
}

std::optional<std::string> writeJsonDocument(const Json& value, int indent) {
    if (!value.is_structured()) return std::nullopt;
    return writeJson(value, indent);
}

}  // namespace ostrel
