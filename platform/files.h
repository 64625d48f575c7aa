#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// How much of an outside file is taken in, and whether a link is followed to it.
struct ReadLimits {
    size_t maxBytes = size_t(16) << 20;
    bool followLinks = true;
};

// The whole file, or none when it cannot be read. Only a regular file within
// the limit is read: a FIFO, a device or a folder is refused at once instead
// of waiting for a writer, and each refusal leaves a debug line.
std::optional<std::string> readFile(const std::filesystem::path& path, ReadLimits limits = {});

// Whether something sits at the path that readFile would refuse: a file that
// exists but may not be replaced, since its content was never seen.
bool existsUnreadable(const std::filesystem::path& path, ReadLimits limits = {});

// Replaces the file with these bytes: a temporary file in the same folder,
// flushed to disk and renamed over the target. A link is replaced at its
// target, so files shared through links stay shared; a file the user may not
// write is left alone. On failure the old file stays and false is returned.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The last of the folder's entries named prefix…suffix, in the order
// `before` gives names; none when there is none or the folder cannot be read.
std::optional<std::filesystem::path> lastNamed(
    const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&, const std::string&)>& before = std::less<std::string>());

}  // namespace ostrel
