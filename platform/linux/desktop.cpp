// Default applications through GIO, the clipboard through GTK.
#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {
namespace {

class DesktopWorkspace final : public Desktop {
public:
    bool openUri(const std::string& uri) override {
        g_autoptr(GError) error = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
        g_debug("opening %s failed: %s", uri.c_str(), error->message);
        return false;
    }

    // The text lives while Ostrel runs, or longer where a clipboard manager keeps it.
    void copyToClipboard(const std::string& text) override {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<DesktopWorkspace>(); }

}  // namespace ostrel::linux_desktop
