/*
 * Looks up and stores string settings in JSON files, parsing the file afresh on each call, so
 * nothing is cached here. A missing file, bad JSON, a non-object and a non-string member all read
 * as nullopt. Storing rewrites the whole defaults object under the same mutex that its lookups
 * take.
 */
#include "platform/file_settings.h"

#include <glib.h>

#include "platform/files.h"
#include "platform/json.h"

namespace ostrel {
namespace {

std::optional<Json> readObject(const std::filesystem::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    auto value = readJson(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> textMember(const std::optional<Json>& object, std::string_view key) {
    if (!object) return std::nullopt;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<std::string> FileSettings::infoString(std::string_view key) const {
    return textMember(readObject(paths_.info), key);
}

std::optional<std::string> FileSettings::defaultString(std::string_view key) const {
    std::lock_guard lock(defaultsLock_);
    return textMember(readObject(paths_.defaults), key);
}

bool FileSettings::setDefaultString(std::string_view key, const std::string& value) {
    std::lock_guard lock(defaultsLock_);
    std::error_code statError;
    // True only when the check itself succeeded: exists also returns false on an error, and that
    // must not pass for a fresh start.
    const bool absent = !std::filesystem::exists(paths_.defaults, statError) && !statError;
    auto object = readObject(paths_.defaults);
    // A defaults file we cannot understand, or even examine, is the user's; never overwrite it.
    if (!absent && !object) {
        g_debug("defaults file %s is not a JSON object; not writing %.*s", paths_.defaults.c_str(),
                static_cast<int>(key.size()), key.data());
        return false;
    }
    // Other members are carried over; with no file yet, this starts from an empty object.
    Json next = object.value_or(Json::object());
    next[std::string(key)] = value;
    auto text = writeJson(next, 2);
    std::error_code ec;
    // The error goes unchecked because without the folder the write below fails and returns false.
    std::filesystem::create_directories(paths_.defaults.parent_path(), ec);
    return text && writeFileAtomically(paths_.defaults, *text + "\n");
}

std::filesystem::path FileSettings::supportDir() const {
    std::error_code ec;
    std::filesystem::create_directories(paths_.support, ec);
    if (ec) g_debug("cannot create %s: %s", paths_.support.c_str(), ec.message().c_str());
    return paths_.support;
}

}  // namespace ostrel
