// The user's workspace folder, resolved afresh at every use so a new choice,
// or a folder that went away, counts at once.
#include "app/app_delegate.h"

namespace ostrel {
namespace {

std::optional<std::filesystem::path> existing(const std::optional<std::string>& path) {
    std::error_code ec;
    if (!path || path->empty() || !std::filesystem::exists(*path, ec)) return std::nullopt;
    return std::filesystem::path(*path);
}

}  // namespace

std::optional<std::filesystem::path> AppDelegate::claudeFolder() const {
    if (auto chosen = existing(platform.settings().defaultString("claudeFolder"))) return chosen;
    return existing(platform.settings().infoString("TavikClaudeFolder"));
}

std::optional<std::filesystem::path> AppDelegate::orgDir() const {
    auto folder = claudeFolder();
    if (!folder) return std::nullopt;
    return *folder / "00_ADMIN" / "ostrel" / "organizer";
}

}  // namespace ostrel
