#pragma once
#include <filesystem>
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

}  // namespace ostrel
