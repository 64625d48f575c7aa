// What names a running application: its Flatpak sandbox and the desktop
// entries GIO reads.
#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <set>

#include "base/files.h"
#include "base/text.h"
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {

// From the sandbox's own description, which lies in a root the process
// chose: read like any outside file.
std::optional<std::string> flatpakId(int pid) {
    if (pid <= 0) return std::nullopt;
    const auto text = readFile("/proc/" + std::to_string(pid) + "/root/.flatpak-info", {.maxBytes = size_t(1) << 20});
    g_autoptr(GKeyFile) info = g_key_file_new();
    if (!text || !g_key_file_load_from_data(info, text->data(), text->size(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    g_autofree gchar* name = g_key_file_get_string(info, "Application", "name", nullptr);
    if (!name) return std::nullopt;
    return std::string(name);
}

bool desktopEntriesReadable() {
    std::vector<std::filesystem::path> dirs{std::filesystem::path(g_get_user_data_dir()) / "applications"};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        dirs.push_back(std::filesystem::path(*dir) / "applications");
    }
    static std::set<std::string> told;
    for (const auto& dir : dirs) {
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".desktop") continue;
            // A link that leads nowhere only fails to open; these would be read from forever.
            const auto type = it->status(ec).type();
            using Type = std::filesystem::file_type;
            if (type != Type::fifo && type != Type::character && type != Type::block) continue;
            if (told.insert(it->path()).second) {
                g_debug("%s is not a regular file: desktop entries are not read while it is there", it->path().c_str());
            }
            return false;
        }
    }
    return true;
}

// The short name (Name=), not the display name, which prefers GNOME's long
// one ("Firefox ESR Web Browser").
std::string entryName(GDesktopAppInfo* info) { return g_app_info_get_name(G_APP_INFO(info)); }

// The desktop entry of a window: the one named after its id, else the one
// whose StartupWMClass is the window's class or instance.
std::optional<std::string> desktopName(const std::string& id, const std::optional<std::string>& klass,
                                       const std::optional<std::string>& instance) {
    if (!desktopEntriesReadable()) return std::nullopt;
    const std::string file = id + ".desktop";
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(file.c_str()));
    if (!info) info.reset(g_desktop_app_info_new(asciiLower(file).c_str()));
    if (info) return entryName(info.get());
    std::optional<std::string> found;
    GList* all = g_app_info_get_all();
    for (GList* entry = all; entry && !found; entry = entry->next) {
        if (!G_IS_DESKTOP_APP_INFO(entry->data)) continue;
        auto* desktop = G_DESKTOP_APP_INFO(entry->data);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(desktop);
        if (!wmClass) continue;
        for (const auto* name : {&klass, &instance}) {
            if (*name && asciiLower(**name) == asciiLower(wmClass)) found = entryName(desktop);
        }
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

}  // namespace ostrel::linux_desktop
