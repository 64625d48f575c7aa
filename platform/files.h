#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The whole file, or none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Replaces the file with these bytes: a temporary file in the same folder,
// flushed to disk and renamed over the target. On failure the old file stays
// and false is returned.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The last of the folder's entries named prefix…suffix, in the order
// `before` gives names; none when there is none or the folder cannot be read.
std::optional<std::filesystem::path> lastNamed(
    const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&, const std::string&)>& before = std::less<std::string>());

}  // namespace ostrel
