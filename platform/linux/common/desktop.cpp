// Default applications through GIO, the clipboard through GTK.
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

class DesktopWorkspace final : public Desktop {
public:
    // Without waiting: starting a D-Bus-activated handler goes through the
    // session bus, which may be slow to answer or not answer at all.
    bool openUri(const std::string& uri) override {
        // The default application is looked up among the desktop entries.
        if (!desktopEntriesReadable()) return false;
        GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
        launchWithUsersEnvironment(context.get());
        g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, &DesktopWorkspace::opened,
                                                g_strdup(uri.c_str()));
        return true;
    }

    // The text lives while Ostrel runs, or longer where a clipboard manager keeps it.
    void copyToClipboard(const std::string& text) override {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    }

private:
    static void opened(GObject*, GAsyncResult* result, gpointer uri) {
        g_autofree char* opening = static_cast<char*>(uri);
        g_autoptr(GError) error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
            g_debug("opening %s failed: %s", opening, error->message);
        }
    }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<DesktopWorkspace>(); }

}  // namespace ostrel::linux_desktop
