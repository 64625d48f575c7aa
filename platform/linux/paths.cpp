// Where Ostrel keeps its settings and finds its page on Linux.
#include <glib.h>

#include "platform/linux/linux.h"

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
