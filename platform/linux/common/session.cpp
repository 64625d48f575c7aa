#include "platform/linux/common/session.h"

#include <glib.h>

#include <sstream>

#include "base/text.h"

namespace ostrel::linux_desktop {
namespace {

std::string variable(const char* name) {
    const char* value = g_getenv(name);
    return value ? value : "";
}

bool namesDesktop(const std::string& list, const char* desktop) {
    std::istringstream names(asciiLower(list));
    for (std::string name; std::getline(names, name, ':');) {
        if (name == desktop) return true;
    }
    return false;
}

}  // namespace

SessionEnvironment sessionEnvironment() {
    return {variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("XDG_CURRENT_DESKTOP"),
            variable("SWAYSOCK")};
}

// A session type of "x11" wins over a stray WAYLAND_DISPLAY (a nested
// compositor started from an X session sets one for its own clients).
Session detectSession(const SessionEnvironment& env) {
    const std::string type = asciiLower(env.sessionType);
    const bool gnome = namesDesktop(env.currentDesktop, "gnome");
    if (type == "x11" || (type != "wayland" && env.waylandDisplay.empty()))
        return gnome ? Session::GnomeX11 : Session::X11;
    if (gnome) return Session::GnomeWayland;
    if (namesDesktop(env.currentDesktop, "kde")) return Session::KdeWayland;
    if (!env.swaySocket.empty() || namesDesktop(env.currentDesktop, "sway") ||
        namesDesktop(env.currentDesktop, "wlroots") || namesDesktop(env.currentDesktop, "hyprland"))
        return Session::WlrootsWayland;
    return Session::OtherWayland;
}

const char* sessionName(Session session) {
    switch (session) {
        case Session::X11: return "X11";
        case Session::GnomeX11: return "GNOME on X11";
        case Session::GnomeWayland: return "GNOME on Wayland";
        case Session::KdeWayland: return "KDE Plasma on Wayland";
        case Session::WlrootsWayland: return "a wlroots compositor on Wayland";
        case Session::OtherWayland: return "Wayland";
    }
    return "unknown";
}

// KWin and wlroots place and stack a native panel through layer-shell and
// report windows of both kinds; elsewhere XWayland keeps the panel's
// corner, keep-above and click-through where the compositor offers nothing better.
const char* gdkBackendFor(Session session) {
    return session == Session::KdeWayland || session == Session::WlrootsWayland ? "wayland" : "x11";
}

}  // namespace ostrel::linux_desktop
