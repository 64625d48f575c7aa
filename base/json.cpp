#include "base/json.h"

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

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textMember(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool flagMember(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<std::vector<std::string>> textsMember(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *v) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

}  // namespace ostrel
