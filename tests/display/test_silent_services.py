"""Services that take the connection and never answer: the app starts, answers and quits as if they were not there.

The session bus itself can be such a service (a socket that accepts and says
nothing), and so can any peer on a working bus (the tray's watcher, the
accessibility bus launcher, a media player) or the X clipboard manager."""
import ctypes
import json
import os
import signal
import subprocess
import time
import unittest

from focus_support import FocusTest, MuteSocket
from harness import DEADLINE, HERE, PROBE_PAGE, DesktopTest, _xlib, gi_python, scaled, spawn, wait_for


class SessionBusThatNeverAnswers(FocusTest):
    def setUp(self):
        super().setUp()
        path = os.path.join(self.session.tmp, "mute-bus.sock")
        self.bus = MuteSocket(path)
        self.addCleanup(self.bus.close)
        self.session.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={path}"

    def test_the_app_starts_without_it_answers_and_quits(self):
        start = time.monotonic()
        app, talk = self.start_effects()
        self.assertTrue(self.bus.accepted, "the app never tried the bus")
        self.assertLess(time.monotonic() - start, scaled(15.0), app.log)
        self.assertTrue(any("no session bus: it did not answer" in line for line in app.stderr_lines), app.log)
        self.assert_answers_and_quits(app)

    def test_a_browser_it_opens_gets_the_users_own_bus_addresses(self):
        """Ostrel points itself away from the silent bus; what it launches is the user's to point."""
        self.session.install_fake_browser()
        seen = os.path.join(self.session.tmp, "browser-env.txt")
        with open(os.path.join(self.session.tmp, "fake-browser"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s|%s\\n" "$DBUS_SESSION_BUS_ADDRESS" "${{AT_SPI_BUS_ADDRESS-unset}}" > "{seen}"\n')
        self.session.set_info(TavikWebFile=PROBE_PAGE)
        app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the page to load")
        app.wait_hits()
        app.click_control("open")
        wait_for(lambda: os.path.exists(seen) and os.path.getsize(seen), f"the browser to start\n{app.log}")
        with open(seen) as f:
            self.assertEqual(f.read().strip(), self.session.env["DBUS_SESSION_BUS_ADDRESS"] + "|unset")


class PeersThatNeverAnswer(FocusTest):
    NAMES = ["org.kde.StatusNotifierWatcher", "org.a11y.Bus", "org.mpris.MediaPlayer2.mute",
             "org.freedesktop.Notifications"]

    def setUp(self):
        super().setUp()
        peer = spawn([gi_python(), os.path.join(HERE, "mute_peer.py")] + self.NAMES, self.session.env,
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.session.procs.append(peer)
        self.assertEqual(peer.stdout.readline().strip(), "ready")
        # Asks the accessibility launcher at start, as after the user's earlier yes.
        os.makedirs(os.path.join(self.session.config, "ostrel"), exist_ok=True)
        with open(os.path.join(self.session.config, "ostrel", "defaults.json"), "w") as f:
            json.dump({"readPageAddresses": "on"}, f)

    def test_the_tray_the_accessibility_switch_and_media_hold_nothing(self):
        app, talk = self.start_effects()
        self.assertTrue(any("its launcher did not answer" in line for line in app.stderr_lines), app.log)
        self.assertTrue(any("no Do Not Disturb: no notification server answers" in line
                            for line in app.stderr_lines), app.log)
        self.press(app, "takeover")  # pauses media: the player is asked and never answers
        wait_for(lambda: any('page message "takeover"' in line for line in list(app.stderr_lines)),
                 f"the takeover to reach the app\n{app.log}")
        self.assert_answers_and_quits(app)


class ClipboardManagerThatNeverAnswers(DesktopTest):
    """GTK hands copied text to the clipboard manager when the app ends, and waits for it."""

    def setUp(self):
        super().setUp()
        x11, _ = _xlib()
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # Owns the manager's selection on a connection whose events are never read.
        dpy = x11.XOpenDisplay(self.desktop.display.encode())
        self.addCleanup(x11.XCloseDisplay, dpy)
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        x11.XSetSelectionOwner(dpy, x11.XInternAtom(dpy, b"CLIPBOARD_MANAGER", 0), window, 0)
        x11.XSync(dpy, 0)

    def test_text_copied_from_the_panel_does_not_hold_quitting(self):
        self.session.set_info(TavikWebFile=PROBE_PAGE)
        app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the page to load")
        app.wait_hits()
        app.click_control("copy")
        wait_for(lambda: self.desktop.clipboard(), "text on the clipboard")
        start = time.monotonic()
        app.proc.send_signal(signal.SIGTERM)
        app.proc.wait(timeout=DEADLINE)
        self.assertLess(time.monotonic() - start, scaled(2.0), app.log)


if __name__ == "__main__":
    unittest.main()
