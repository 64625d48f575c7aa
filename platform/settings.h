#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The package settings (fixed at install), the user settings (the user's
// choices) and the app's folders. Thread-safe: the workspace folder is
// resolved from a background thread too.
class Settings {
public:
    virtual ~Settings() = default;
    // A text package setting; none when absent or not text.
    virtual std::optional<std::string> packageString(std::string_view key) const = 0;
    // A text user setting as stored at this moment; none when absent or not text.
    virtual std::optional<std::string> userString(std::string_view key) const = 0;
    // Stores a text user setting; false when it could not be written.
    virtual bool setUserString(std::string_view key, const std::string& value) = 0;
    // The per-user data folder, created on demand (a failure is ignored).
    virtual std::filesystem::path dataPath() const = 0;
    // The folder holding the bundled page.
    virtual std::filesystem::path resourcePath() const = 0;
};

}  // namespace ostrel
