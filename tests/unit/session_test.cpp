#include <gtest/gtest.h>

#include "platform/linux/common/session.h"

namespace ostrel::linux_desktop {
namespace {

TEST(DetectSession, ReadsTheSessionTypeThenTheDesktop) {
    struct Case {
        SessionEnvironment env;
        Session session;
    };
    for (const Case& c : {
             Case{{"x11", "", "XFCE", ""}, Session::X11},
             Case{{"", "", "", ""}, Session::X11},
             Case{{"tty", "", "", ""}, Session::X11},
             // A nested compositor started from an X session leaves its display behind.
             Case{{"x11", "wayland-1", "GNOME", ""}, Session::GnomeX11},
             Case{{"wayland", "wayland-0", "GNOME", ""}, Session::GnomeWayland},
             Case{{"wayland", "wayland-0", "ubuntu:GNOME", ""}, Session::GnomeWayland},
             Case{{"", "wayland-0", "GNOME-Classic:GNOME", ""}, Session::GnomeWayland},
             Case{{"wayland", "wayland-0", "KDE", ""}, Session::KdeWayland},
             Case{{"wayland", "wayland-0", "", "/run/user/1000/sway-ipc.sock"}, Session::WlrootsWayland},
             Case{{"wayland", "wayland-1", "sway", ""}, Session::WlrootsWayland},
             Case{{"Wayland", "wayland-1", "Hyprland", ""}, Session::WlrootsWayland},
             Case{{"wayland", "wayland-1", "niri", ""}, Session::OtherWayland},
             Case{{"wayland", "", "", ""}, Session::OtherWayland},
             // "GNOMEish" is not GNOME: the list is matched by whole names.
             Case{{"wayland", "wayland-0", "GNOMEish", ""}, Session::OtherWayland},
         }) {
        EXPECT_EQ(detectSession(c.env), c.session)
            << c.env.sessionType << "|" << c.env.waylandDisplay << "|" << c.env.currentDesktop;
    }
}

// Only the sessions with layer-shell facilities leave XWayland.
TEST(DetectSession, NativeWaylandOnlyForKdeAndWlroots) {
    for (Session s : {Session::X11, Session::GnomeX11, Session::GnomeWayland, Session::OtherWayland}) {
        EXPECT_STREQ(gdkBackendFor(s), "x11") << sessionName(s);
    }
    for (Session s : {Session::KdeWayland, Session::WlrootsWayland}) {
        EXPECT_STREQ(gdkBackendFor(s), "wayland") << sessionName(s);
    }
}

}  // namespace
}  // namespace ostrel::linux_desktop
