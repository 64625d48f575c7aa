// The login start entry: $XDG_CONFIG_HOME/autostart/org.ostrel.Ostrel.desktop.
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/app_identity.h"
#include "base/files.h"
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// The desktop entry Exec quoting: a path with a space or a reserved
// character goes in double quotes, with ", `, $ and \ escaped.
std::string execArgument(const std::string& path) {
    std::string percent;  // a lone % would start a field code
    for (char c : path) percent += c == '%' ? std::string("%%") : std::string(1, c);
    if (percent.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return percent;
    std::string quoted = "\"";
    for (char c : percent) {
        // A literal backslash is doubled once for the quoting and once more for the key file's own escapes.
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

// A key file string holding a path: backslashes and line breaks escaped.
std::string keyFileString(const std::string& path) {
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

// The program this process runs, or nothing when it is the "ostrel" found on
// PATH: the entry then names it plainly, so it survives a move of the install
// and goes inert through TryExec once the package is removed. A build tree or
// a copy elsewhere is named by its path, so that one starts itself.
std::optional<std::string> ownBinaryOffPath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    g_autofree char* onPath = g_find_program_in_path("ostrel");
    if (onPath && std::filesystem::equivalent(onPath, exe, ec)) return std::nullopt;
    return exe.string();
}

class AutostartEntry final : public LoginStart {
public:
    bool enabled() const override {
        // Read like any outside file: a FIFO in its place must not hold the menu.
        const auto text = readFile(autostartEntryPath(), {.maxBytes = size_t(64) << 10});
        g_autoptr(GKeyFile) entry = g_key_file_new();
        if (!text || !g_key_file_load_from_data(entry, text->data(), text->size(), G_KEY_FILE_NONE, nullptr))
            return false;
        // Session managers skip a hidden entry or one switched off in the GNOME settings.
        if (g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr))
            return false;
        g_autoptr(GError) error = nullptr;
        const gboolean on = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, "X-GNOME-Autostart-enabled",
                                                   &error);
        return on || error;
    }

    bool setEnabled(bool on) override {
        const auto path = autostartEntryPath();
        if (!on) {
            if (g_remove(path.c_str()) == 0 || errno == ENOENT) return true;
            g_debug("cannot remove %s: %s", path.c_str(), g_strerror(errno));
            return false;
        }
        if (g_mkdir_with_parents(path.parent_path().c_str(), 0755) != 0) {
            g_debug("cannot create %s: %s", path.parent_path().c_str(), g_strerror(errno));
            return false;
        }
        const auto binary = ownBinaryOffPath();
        const std::string tryExec = binary ? keyFileString(*binary) : "ostrel";
        const std::string exec = binary ? execArgument(*binary) : "ostrel";
        const std::string text = std::string("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=") +
                                 kAppName +
                                 "\n"
                                 "Comment=Your focus coach, in the corner of the screen\n"
                                 "TryExec=" +
                                 tryExec +
                                 "\n"
                                 "Exec=" +
                                 exec +
                                 "\n"
                                 "Icon=" +
                                 kAppId +
                                 "\n"
                                 "Terminal=false\n"
                                 "NoDisplay=false\n"
                                 "StartupNotify=false\n"
                                 "X-GNOME-Autostart-enabled=true\n";
        g_autoptr(GError) error = nullptr;
        if (!g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
            g_debug("cannot write %s: %s", path.c_str(), error->message);
            return false;
        }
        return true;
    }
};

}  // namespace

std::filesystem::path autostartEntryPath() {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" / (std::string(kAppId) + ".desktop");
}

std::unique_ptr<LoginStart> makeLoginStart() { return std::make_unique<AutostartEntry>(); }

}  // namespace ostrel::linux_desktop
