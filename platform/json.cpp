#include "platform/json.h"

#include <cmath>

namespace ostrel {
namespace {

// Deeper documents are refused: the writer and the checks recurse, and a
// page message nested a hundred thousand deep would overflow the stack.
constexpr int kMaxDepth = 512;  // nested objects and arrays

template <class J>
bool allFinite(const J& v) {
    if (v.is_number_float()) return std::isfinite(v.template get<double>());
    if (v.is_structured()) {
        for (const auto& child : v) {
            if (!allFinite(child)) return false;
        }
    }
    return true;
}

// Counted on the text, outside strings, before parsing: a parser callback
// would do it too, but the library's callback parser costs time quadratic in
// the length of a list of objects.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

template <class J>
std::optional<J> read(std::string_view text) {
    if (nestsTooDeep(text)) return std::nullopt;
    J v = J::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (v.is_discarded() || !v.is_structured()) return std::nullopt;
    return v;
}

template <class J>
std::optional<std::string> write(const J& value, int indent) {
    if (!allFinite(value)) return std::nullopt;
    try {
        return value.dump(indent);
    } catch (const typename J::exception&) {  // invalid UTF-8 in a string
        return std::nullopt;
    }
}

}  // namespace

std::optional<Json> readJson(std::string_view text) { return read<Json>(text); }

std::optional<std::string> writeJson(const Json& value, int indent) { return write(value, indent); }

std::optional<SortedJson> readSortedJson(std::string_view text) { return read<SortedJson>(text); }

std::optional<std::string> writeSortedJson(const SortedJson& value, int indent) { return write(value, indent); }

std::optional<std::string> writeJsonDocument(const Json& value, int indent) {
    if (!value.is_structured()) return std::nullopt;
    return writeJson(value, indent);
}

}  // namespace ostrel
