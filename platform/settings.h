#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The application's information list (fixed at install), the user defaults
// (the user's choices) and the app's folders. Thread-safe: the workspace
// folder is resolved from a background thread too.
class Settings {
public:
    virtual ~Settings() = default;
    // A text entry of the information list; none when absent or not text.
    virtual std::optional<std::string> infoString(std::string_view key) const = 0;
    // A text user default as stored at this moment; none when absent or not text.
    virtual std::optional<std::string> defaultString(std::string_view key) const = 0;
    // Stores a text user default; false when it could not be written.
    virtual bool setDefaultString(std::string_view key, const std::string& value) = 0;
    // The per-user support folder, created on demand (a failure is ignored).
    virtual std::filesystem::path supportDir() const = 0;
    // The folder holding the bundled page.
    virtual std::filesystem::path resourceDir() const = 0;
};

}  // namespace ostrel
