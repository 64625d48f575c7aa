"""Driving the app's sensing and enforcement through the effects page.

The page (pages/effects.html) has one button per message it can post, at
fixed places near its top left, and sends every activity sample back as a
"sample" message; the app logs both, so a test reads them from its output.
"""

import os
import re
import signal
import socket
import subprocess
import threading
import time
import ctypes

from coach_support import Conversation
from harness import GTK_APP, PAGES, DesktopTest, _xlib, gi_python, scaled, wait_for

EFFECTS_PAGE = os.path.join(PAGES, "effects.html")
BUTTONS = ["takeover", "stay", "off", "whack", "unwhack", "flash", "speak", "again"]


def button_centre(name):
    i = BUTTONS.index(name)
    return 20 + 100, 20 + 60 * i + 20


class MuteSocket:
    """A Unix socket that takes every connection and never says a word: a service that hung."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.accepted.append(self.server.accept()[0])
            except OSError:
                return

    def close(self):
        self.server.close()
        for conn in self.accepted:
            conn.close()


class RootWatcher:
    """Sees every window created and destroyed on the root (xev), override-redirect ones included.

    Short-lived windows, such as a flash that lasts half a second, are missed
    by polling; the server's own notifications are not."""

    PLACED = re.compile(r"^(CreateNotify|ConfigureNotify) event.*?(?:parent|event) 0x[0-9a-f]+, window (0x[0-9a-f]+), "
                        r"\((-?\d+),(-?\d+)\), width (\d+), height (\d+).*?override (YES|NO)", re.S)
    DESTROYED = re.compile(r"^DestroyNotify event.*?event 0x[0-9a-f]+, window (0x[0-9a-f]+)", re.S)

    def __init__(self, desktop, procs):
        self.text = ""
        self.lock = threading.Lock()
        self.proc = desktop.start(["xev", "-root", "-event", "substructure"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: self._probe(desktop) and "CreateNotify" in self.text, "xev to watch the root", interval=0.05)

    @staticmethod
    def _probe(desktop):
        """Creates and destroys a window of our own, which xev reports once it watches."""
        x11, _ = _xlib()
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        dpy = x11.XOpenDisplay(desktop.display.encode())
        try:
            w = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
            x11.XDestroyWindow(dpy, w)
            x11.XSync(dpy, 0)
        finally:
            x11.XCloseDisplay(dpy)
        return True

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.text += line

    def popups(self):
        """Override-redirect windows created so far: {id: (every (x, y, w, h) it had, destroyed)}."""
        with self.lock:
            blocks = self.text.split("\n\n")
        out = {}
        for block in blocks:
            block = block.strip()
            placed = self.PLACED.match(block)
            if placed and placed[7] == "YES":
                geometries, gone = out.get(placed[2], (set(), False))
                geometries.add(tuple(int(v) for v in placed.groups()[2:6]))
                out[placed[2]] = (geometries, gone)
            destroyed = self.DESTROYED.match(block)
            if destroyed and destroyed[1] in out:
                out[destroyed[1]] = (out[destroyed[1]][0], True)
        return out


class FocusTest(DesktopTest):
    def new_session(self):
        session = super().new_session()
        session.set_info(TavikWebFile=EFFECTS_PAGE)
        return session

    def start_effects(self):
        app = self.start_app()
        talk = Conversation.ready(app)
        app.wait_hits([(20, 20 + 60 * i, 200, 40) for i in range(len(BUTTONS))])
        return app, talk

    def press(self, app, name, origin=None):
        """Clicks one of the page's buttons; origin is where the panel's top left is."""
        ox, oy = origin or app.origin()
        x, y = button_centre(name)
        self.desktop.click(ox + x, oy + y)

    def sentinel(self, talk):
        """A remote action answered through the page: what the app told the page before it has arrived.

        The same action twice within 0.4 s is done once: one sentinel a test."""
        self.session.remote_action("block")
        talk.wait("probe", "the remote action to come back through the page", hotkey="block")

    def start_xterm(self, title, geometry="80x24+40+40"):
        self.session.start(["xterm", "-T", title, "-geometry", geometry, "-e", "sleep", "600"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.wait_window(title)

    def start_gtk_app(self, app_id, title):
        self.session.start([gi_python(), "-c", GTK_APP, app_id, title], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        return self.wait_window(title)

    def assert_answers_and_quits(self, app):
        """The page's messages still reach the app, and SIGTERM ends it within two seconds (on an idle machine)."""
        self.press(app, "flash")
        wait_for(lambda: app.logged('page message "flash"'), f"the app to take the page's messages\n{app.log}")
        start = time.monotonic()
        app.proc.send_signal(signal.SIGTERM)
        app.proc.wait(timeout=scaled(10))
        self.assertLess(time.monotonic() - start, scaled(2.0), app.log)

    def wait_window(self, title):
        wid = wait_for(lambda: self.desktop.visible_windows(f"^{re.escape(title)}$"), f"the window {title!r}")[0]
        self.activate(wid)
        return wid

    def activate(self, wid):
        self.desktop.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        wait_for(lambda: self.active_window() == wid, f"window {wid} to be active")

    def active_window(self):
        return self.desktop.active_window()

    def wait_sample(self, talk, what, **fields):
        """The next sample since the mark whose members match."""
        return talk.sample(what, **fields)

    def window_state(self, wid):
        return self.desktop.net_wm_state(wid)

    def windows_named(self, name):
        """Windows of this name, mapped or not, override-redirect ones included."""
        out = self.desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$",
                               check=False).stdout
        return [int(w) for w in out.split()]
