// Ostrel: a focus coach living in a transparent panel at the corner of the screen.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "app/app.h"
#include "platform/app_identity.h"
#include "platform/linux/linux.h"
#include "platform/linux/session.h"

namespace {

gboolean quitOnSignal(gpointer loop) {
    static_cast<ostrel::MainLoop*>(loop)->quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    namespace desktop = ostrel::linux_desktop;
    const desktop::Session session = desktop::detectSession(desktop::sessionEnvironment());
    g_setenv("GDK_BACKEND", desktop::gdkBackendFor(session), FALSE);
    desktop::chooseWebRendering();
    g_set_prgname("ostrel");
    g_set_application_name(ostrel::kAppName);
    if (!desktop::claimSingleInstance()) {
        g_debug("Ostrel is already running in this session");
        return 0;
    }
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("ostrel: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    g_debug("session: %s", desktop::sessionName(session));
    desktop::LinuxPlatform platform(session);
    ostrel::App app(platform);
    app.start();
    g_unix_signal_add(SIGTERM, quitOnSignal, &platform.loop());
    g_unix_signal_add(SIGINT, quitOnSignal, &platform.loop());
    gtk_main();
    return 0;
}
