#pragma once
#include <filesystem>
#include <mutex>

#include "platform/settings.h"

namespace ostrel {

struct SettingsPaths {
    std::filesystem::path info;       // the information list, a JSON object
    std::filesystem::path defaults;   // the user defaults, a JSON object
    std::filesystem::path support;    // the support folder
    std::filesystem::path resources;  // the bundled page's folder
};

// Settings kept in JSON files. Every read goes to the file, so a value is
// the one stored at the moment of use; writes replace the file atomically.
class FileSettings final : public Settings {
public:
    explicit FileSettings(SettingsPaths paths) : paths_(std::move(paths)) {}

    std::optional<std::string> infoString(std::string_view key) const override;
    std::optional<std::string> defaultString(std::string_view key) const override;
    bool setDefaultString(std::string_view key, const std::string& value) override;
    std::filesystem::path supportDir() const override;
    std::filesystem::path resourceDir() const override { return paths_.resources; }

private:
    SettingsPaths paths_;
    mutable std::mutex defaultsLock_;  // orders a write against reads on other threads
};

}  // namespace ostrel
