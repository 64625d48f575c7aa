#pragma once
#include <filesystem>
#include <optional>

namespace ostrel {

// The user's own folders that a tidy looks at.
struct HomeFolders {
    std::filesystem::path desktop;
    std::filesystem::path downloads;
    std::filesystem::path documents;
};

// The XDG user directories, each falling back to home/"Desktop",
// home/"Downloads", home/"Documents" when it is unset, relative, or the home
// folder itself (xdg-user-dirs' way of switching one off): tidying the whole
// home folder as "Desktop" would be a surprise nobody asked for.
HomeFolders homeFoldersFrom(const std::filesystem::path& home, const std::optional<std::filesystem::path>& desktop,
                            const std::optional<std::filesystem::path>& download,
                            const std::optional<std::filesystem::path>& documents);

// The same for this session, read through GLib (which reads them once per process).
HomeFolders xdgHomeFolders();

}  // namespace ostrel
