#pragma once
// Which desktop session Ostrel runs in, decided once at start from the
// environment the session manager gives every program. The desktop
// facilities, and the GDK backend, are chosen by it.
#include <string>

namespace ostrel::linux_desktop {

enum class Session {
    X11,             // an X server of its own, or anything not named below
    GnomeX11,        // GNOME on X11: X11's facilities, and GNOME's own settings where it keeps a switch
    GnomeWayland,    // GNOME Shell (mutter) on Wayland
    KdeWayland,      // KDE Plasma (KWin) on Wayland
    WlrootsWayland,  // sway and other wlroots compositors
    OtherWayland,    // a Wayland compositor Ostrel has no facilities for: XWayland only
};

// The variables that decide it, as the process found them ("" when unset).
struct SessionEnvironment {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP, a colon-separated list
    std::string swaySocket;      // SWAYSOCK
};

SessionEnvironment sessionEnvironment();
Session detectSession(const SessionEnvironment& env);
const char* sessionName(Session session);

// The GDK backend the session's facilities are written for: "x11" (XWayland
// on a Wayland session) or "wayland".
const char* gdkBackendFor(Session session);

}  // namespace ostrel::linux_desktop
