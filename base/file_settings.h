#pragma once
#include <filesystem>
#include <mutex>

#include "platform/settings.h"

namespace ostrel {

struct SettingsPaths {
    std::filesystem::path package;    // the package settings, a JSON object
    std::filesystem::path user;       // the user settings, a JSON object
    std::filesystem::path data;       // the per-user data folder
    std::filesystem::path resources;  // the bundled page's folder
};

// Settings kept in JSON files. Every read goes to the file, so a value is
// the one stored at the moment of use; writes replace the file atomically.
class FileSettings final : public Settings {
public:
    explicit FileSettings(SettingsPaths paths) : paths_(std::move(paths)) {}

    std::optional<std::string> packageString(std::string_view key) const override;
    std::optional<std::string> userString(std::string_view key) const override;
    bool setUserString(std::string_view key, const std::string& value) override;
    std::filesystem::path dataPath() const override;
    std::filesystem::path resourcePath() const override { return paths_.resources; }

private:
    SettingsPaths paths_;
    mutable std::mutex userLock_;  // orders a write against reads on other threads
};

}  // namespace ostrel
