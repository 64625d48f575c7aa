#include "platform/files.h"

#include <glib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace ostrel {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old {};
    const int mode = ::stat(path.c_str(), &old) == 0 ? int(old.st_mode & 07777) : 0644;
    g_autoptr(GError) error = nullptr;
    const auto flags = GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    if (g_file_set_contents_full(path.c_str(), bytes.data(), gssize(bytes.size()), flags, mode, &error)) return true;
    g_debug("cannot write %s: %s", path.c_str(), error->message);
    return false;
}

std::optional<std::filesystem::path> lastNamed(
    const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&, const std::string&)>& before) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> last;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
            continue;
        }
        if (!last || before(*last, name)) last = std::move(name);
    }
    if (!last) return std::nullopt;
    return folder / *last;
}

}  // namespace ostrel
