// Ostrel: a focus coach living in a transparent panel at the corner of the screen.
#include <glib-unix.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <csignal>

#include "app/app.h"
#include "base/app_identity.h"
#include "platform/linux/common/command_line.h"
#include "platform/linux/common/common.h"
#include "platform/linux/common/session.h"
#include "platform/linux/linux_platform.h"

namespace {

gboolean quitOnSignal(gpointer loop) {
    static_cast<ostrel::MainLoop*>(loop)->quit();
    return G_SOURCE_REMOVE;
}

// The display GDK was asked for, so a failure names it.
std::string displayTried(ostrel::linux_desktop::Session session) {
    if (const char* named = gdk_get_display_arg_name()) return std::string("\"") + named + "\"";
    const bool wayland = std::string(ostrel::linux_desktop::gdkBackendFor(session)) == "wayland";
    const char* variable = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char* value = g_getenv(variable);
    if (!value || !*value) return ostrel::linux_desktop::fill(_("none: %s is not set"), variable);
    return ostrel::linux_desktop::fill(_("\"%s\" (from %s)"), value, variable);
}

}  // namespace

int main(int argc, char** argv) {
    namespace desktop = ostrel::linux_desktop;
    const desktop::Session session = desktop::detectSession(desktop::sessionEnvironment());
    g_setenv("GDK_BACKEND", desktop::gdkBackendFor(session), FALSE);
    // Before the command line, whose messages are translated too.
    setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE, desktop::localeFolder().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    g_set_prgname("ostrel");
    g_set_application_name(ostrel::kAppName);
    // Before GTK's options are parsed, which is when GDK reads how to use GL.
    desktop::chooseWebRendering();
    // Before the one-instance check, so every flag is answered while one runs.
    if (auto exitCode = desktop::runCommandLine(argc, argv)) return *exitCode;
    // Exported before the name is taken: a second start that finds the name
    // finds the object too, even in the instant after the first took it.
    auto remote = desktop::makeRemoteControl();
    if (!desktop::claimSingleInstance()) {
        std::string error;
        if (!desktop::sendRemoteAction("show", error)) {
            g_printerr("ostrel: %s\n",
                       desktop::fill(_("Ostrel is already running, but did not answer: %s"), error.c_str()).c_str());
            return 1;
        }
        g_printerr("ostrel: %s\n", _("Ostrel is already running; its panel is shown."));
        return 0;
    }
    desktop::keepSystemDataDirs();
    desktop::findAccessibilityBus(std::string(desktop::gdkBackendFor(session)) == "x11");
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("ostrel: %s\n",
                   desktop::fill(_("cannot open the display %s"), displayTried(session).c_str()).c_str());
        return 1;
    }
    g_debug("session: %s", desktop::sessionName(session));
    desktop::LinuxPlatform platform(session, std::move(remote));
    if (!ostrel::PageBridge::findPage(platform.settings())) {
        const auto page = platform.settings().resourcePath() / "ostrel.html";
        g_printerr(
            "ostrel: %s\n",
            desktop::fill(_("no coach page: %s is missing and info.json names no page file"), page.c_str()).c_str());
        return 1;
    }
    ostrel::App app(platform);
    app.start();
    g_unix_signal_add(SIGTERM, quitOnSignal, &platform.loop());
    g_unix_signal_add(SIGINT, quitOnSignal, &platform.loop());
    gtk_main();
    return 0;
}
