#include "base/home_folders.h"

#include <glib.h>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

fs::path chosen(const fs::path& home, const std::optional<fs::path>& dir, const char* fallback) {
    if (dir && dir->is_absolute() && (*dir / "").lexically_normal() != (home / "").lexically_normal()) return *dir;
    return home / fallback;
}

std::optional<fs::path> special(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    return dir ? std::optional<fs::path>(dir) : std::nullopt;
}

}  // namespace

HomeFolders homeFoldersFrom(const fs::path& home, const std::optional<fs::path>& desktop,
                            const std::optional<fs::path>& download, const std::optional<fs::path>& documents) {
    return {chosen(home, desktop, "Desktop"), chosen(home, download, "Downloads"),
            chosen(home, documents, "Documents")};
}

HomeFolders xdgHomeFolders() {
    return homeFoldersFrom(g_get_home_dir(), special(G_USER_DIRECTORY_DESKTOP), special(G_USER_DIRECTORY_DOWNLOAD),
                           special(G_USER_DIRECTORY_DOCUMENTS));
}

}  // namespace ostrel
