// Where Ostrel keeps its settings and finds its page on Linux.
#include <glib.h>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// Beside the binary in a build tree (build/share/ostrel), else <prefix>/share/ostrel.
std::filesystem::path resourceFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::path(g_get_user_data_dir()) / "ostrel";
    const auto beside = exe.parent_path() / "share" / "ostrel";
    if (std::filesystem::is_directory(beside, ec)) return beside;
    return (exe.parent_path().parent_path() / "share" / "ostrel").lexically_normal();
}

}  // namespace

void keepSystemDataDirs() {
    // Where XDG_DATA_DIRS is unset these are the defaults; where it is set
    // without them, GTK finds no MIME database, cannot read its own PNG
    // icons and aborts. Appended last, so every folder named still wins.
    const char* set = g_getenv("XDG_DATA_DIRS");
    if (!set || !*set) return;
    std::string dirs = set;
    g_auto(GStrv) named = g_strsplit(set, ":", -1);
    auto isNamed = [&](const char* dir) {
        for (char** d = named; *d; ++d) {
            if (std::filesystem::path(*d).lexically_normal() == std::filesystem::path(dir).lexically_normal())
                return true;
        }
        return false;
    };
    for (const char* dir : {"/usr/local/share/", "/usr/share/"}) {
        if (!isNamed(dir)) dirs += std::string(":") + dir;
    }
    g_setenv("XDG_DATA_DIRS", dirs.c_str(), TRUE);
}

// Beside the page's folder: build/share/locale in a build tree, else <prefix>/share/locale.
std::filesystem::path localeFolder() { return resourceFolder().parent_path() / "locale"; }

SettingsPaths settingsPaths() {
    const auto resources = resourceFolder();
    const char* info = g_getenv("OSTREL_INFO");
    return {
        .package = info && *info ? std::filesystem::path(info) : resources / "info.json",
        .user = std::filesystem::path(g_get_user_config_dir()) / "ostrel" / "defaults.json",
        .data = std::filesystem::path(g_get_user_data_dir()) / "ostrel",
        .resources = resources,
    };
}

}  // namespace ostrel::linux_desktop
