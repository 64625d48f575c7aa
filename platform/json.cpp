#include "platform/json.h"

#include <cmath>

namespace ostrel {
namespace {

// Deeper documents are refused: the writer and the checks recurse, and a
// page message nested a hundred thousand deep would overflow the stack.
constexpr int kMaxDepth = 512;  // nested objects and arrays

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
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        // depth counts the containers around this one
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxDepth) tooDeep = true;
        return !tooDeep;  // nothing more is kept once refused
    };
    Json v = Json::parse(text, limitDepth, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (tooDeep || v.is_discarded() || !v.is_structured()) return std::nullopt;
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
