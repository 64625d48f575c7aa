#include "base/file_settings.h"

#include <glib.h>

#include "base/files.h"
#include "base/json.h"

namespace ostrel {
namespace {

std::optional<Json> readObject(const std::filesystem::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    auto value = readJson(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> stringIn(const std::filesystem::path& file, std::string_view key) {
    auto object = readObject(file);
    if (!object) return std::nullopt;
    return textMember(*object, key);
}

}  // namespace

std::optional<std::string> FileSettings::packageString(std::string_view key) const {
    return stringIn(paths_.package, key);
}

std::optional<std::string> FileSettings::userString(std::string_view key) const {
    std::lock_guard lock(userLock_);
    return stringIn(paths_.user, key);
}

bool FileSettings::setUserString(std::string_view key, const std::string& value) {
    std::lock_guard lock(userLock_);
    std::error_code statError;
    const bool absent = !std::filesystem::exists(paths_.user, statError) && !statError;
    auto object = readObject(paths_.user);
    // A settings file we cannot understand, or even examine, is the user's; never overwrite it.
    if (!absent && !object) {
        g_debug("settings file %s is not a JSON object; not writing %.*s", paths_.user.c_str(),
                static_cast<int>(key.size()), key.data());
        return false;
    }
    Json next = object.value_or(Json::object());
    next[std::string(key)] = value;
    auto text = writeJson(next, 2);
    std::error_code ec;
    std::filesystem::create_directories(paths_.user.parent_path(), ec);
    return text && writeFileAtomically(paths_.user, *text + "\n");
}

std::filesystem::path FileSettings::dataPath() const {
    std::error_code ec;
    std::filesystem::create_directories(paths_.data, ec);
    if (ec) g_debug("cannot create %s: %s", paths_.data.c_str(), ec.message().c_str());
    return paths_.data;
}

}  // namespace ostrel
