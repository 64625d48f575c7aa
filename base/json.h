#pragma once
// The app's JSON reader and writer: strict in what they accept, so a value
// that could not round-trip is never sent to the page or stored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel {

// Keeps members in the order they were read or added.
using Json = nlohmann::ordered_json;

// Parses strict JSON whose top level is an object or an array; none otherwise
// (syntax error, comments, trailing commas, invalid UTF-8, a bare scalar).
std::optional<Json> readJson(std::string_view text);

// Serialises any value; none when it holds a non-finite number or invalid
// UTF-8. indent < 0 gives compact text.
std::optional<std::string> writeJson(const Json& value, int indent = -1);

// Like writeJson, but only for an object or an array at the top level.
std::optional<std::string> writeJsonDocument(const Json& value, int indent = -1);

// Keeps members sorted by key, for files written that way.
using SortedJson = nlohmann::json;

// readJson and writeJson for documents kept sorted.
std::optional<SortedJson> readSortedJson(std::string_view text);
std::optional<std::string> writeSortedJson(const SortedJson& value, int indent = -1);

// An object's members by key. Each is null or none when the value is not
// an object, lacks the key, or holds another type there.
const Json* member(const Json& object, std::string_view key);
std::optional<std::string> textMember(const Json& object, std::string_view key);
// True only for a boolean true.
bool flagMember(const Json& object, std::string_view key);
// A list of texts; none when any item is not text.
std::optional<std::vector<std::string>> textsMember(const Json& object, std::string_view key);

}  // namespace ostrel
