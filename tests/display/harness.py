"""A private X desktop for driving the real ostrel binary.

Each test class gets its own X server (Xvfb on a free display, or Xorg with
the dummy driver for two monitors) and openbox; each test gets its own
session (session_base.py: bus, home and runtime folder), so nothing leaks
between tests or into the user's desktop.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import textwrap
import tempfile
import threading
import time
import unittest

# The shared base's names are the harness's too: the tests import them from here.
from session_base import (DEADLINE, HERE, PAGE_STAYS, PAGES, Owner, PrivateSession, Running, gi_python,  # noqa: F401
                          host_env, ostrel_binary, scaled, spawn, stop_group, wait_for, wait_until)

PROBE_PAGE = os.path.join(PAGES, "probe.html")
# The probe page's controls, as it reports them in its "hits" message.
PROBE_HITS = {"count": (20, 20, 200, 80), "link": (20, 120, 200, 40), "blank": (20, 180, 200, 40),
              "local": (20, 240, 200, 40), "open": (20, 300, 200, 40), "copy": (20, 360, 200, 40),
              "shrink": (20, 420, 200, 40), "key": (20, 480, 200, 40), "typed": (20, 540, 200, 40)}
PANEL_W = 440
PANEL_MAX_H = 740


# A GTK application with one window: its id and its title are the arguments.
GTK_APP = textwrap.dedent("""
    import sys
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    app_id, title = sys.argv[1], sys.argv[2]
    app = Gtk.Application(application_id=app_id)
    def activate(a):
        w = Gtk.ApplicationWindow(application=a, title=title)
        w.set_default_size(400, 300)
        w.show_all()
    app.connect("activate", activate)
    app.run([])
""")


def compile_locale(name):
    """A folder for LOCPATH holding the locale `name`.UTF-8, compiled from the locales package's sources
    without touching the system's; skips the test class where they are missing."""
    folder = tempfile.mkdtemp(prefix="ostrel-locale-")
    made = subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, f"{name}.UTF-8")],
                          capture_output=True, text=True, timeout=120)
    if not os.path.isdir(os.path.join(folder, f"{name}.UTF-8")):
        shutil.rmtree(folder)
        raise unittest.SkipTest(f"no {name} locale (the locales package): {made.stderr.strip()}")
    return folder


class GermanLocale:
    """Mixed into a test class before its base: every session it makes runs under de_DE.UTF-8, compiled
    once for the class into a folder of its own."""

    @classmethod
    def setUpClass(cls):
        cls.locales = compile_locale("de_DE")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.locales)

    def new_session(self):
        session = super().new_session()
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            session.env.pop(name, None)
        session.env.update(LANG="de_DE.UTF-8", LOCPATH=self.locales)
        return session


def read_displayfd(proc, fd, what):
    """The display number an X server chose, written to fd once it listens."""
    buf = b""
    end = time.monotonic() + DEADLINE
    os.set_blocking(fd, False)
    try:
        while not buf.endswith(b"\n"):
            if proc.poll() is not None:
                raise OSError(f"{what} exited with {proc.returncode} before opening a display")
            if time.monotonic() > end:
                raise OSError(f"{what} opened no display within {DEADLINE:.0f} s")
            try:
                chunk = os.read(fd, 64)
                if chunk:
                    buf += chunk
                    continue
            except BlockingIOError:
                pass
            time.sleep(0.02)
    finally:
        os.close(fd)
    return ":" + buf.decode().strip()


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xext = ctypes.CDLL(ctypes.util.find_library("Xext") or "libXext.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xext.XShapeGetRectangles.restype = ctypes.POINTER(_XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    return x11, xext


SHAPE_BOUNDING = 0
SHAPE_INPUT = 2


class Desktop(Owner):
    """An X server with openbox on it."""

    def __init__(self, width=1280, height=1024, xorg_monitors=None):
        super().__init__("ostrel-x-")
        self.env = host_env()
        self.starting(self._start, width, height, xorg_monitors)

    def _start(self, width, height, xorg_monitors):
        if xorg_monitors:
            self.display = self._start_xorg(xorg_monitors)
        else:
            self.display = self._start_xvfb(width, height)
        self.env["DISPLAY"] = self.display
        self._start_openbox()

    def _start_xvfb(self, width, height):
        r, w = os.pipe()
        proc = self.start(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                           "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.log_file("xvfb.log"))
        os.close(w)
        return read_displayfd(proc, r, "Xvfb")

    def _start_xorg(self, monitors):
        """Xorg with the dummy driver: the one X server here whose monitors GTK sees."""
        total_w = sum(w for w, _ in monitors)
        total_h = max(h for _, h in monitors)
        conf = os.path.join(self.tmp, "dummy.conf")
        with open(conf, "w") as f:
            f.write(f"""
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual {total_w} {total_h}
    EndSubSection
EndSection
""")
        r, w = os.pipe()
        log = os.path.join(self.tmp, "xorg.log")
        proc = self.start(["Xorg", "-displayfd", str(w), "-config", conf, "-logfile", log, "-noreset",
                           "-nolisten", "tcp", "-novtswitch", "-sharevts"], pass_fds=(w,),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = read_displayfd(proc, r, "Xorg")
        env = dict(self.env, DISPLAY=display)
        x = 0
        for i, (mw, mh) in enumerate(monitors):
            output = f"DUMMY{i}"
            mode = f"{mw}x{mh}"
            modes = subprocess.run(["xrandr"], env=env, capture_output=True, text=True, check=True).stdout
            if not re.search(rf"^\s+{mode}\s", modes, re.M):
                subprocess.run(["xrandr", "--newmode", mode, *self._modeline(mw, mh)], env=env, check=True,
                               capture_output=True)
            subprocess.run(["xrandr", "--addmode", output, mode], env=env, capture_output=True)
            subprocess.run(["xrandr", "--output", output, "--mode", mode, "--pos", f"{x}x0"], env=env,
                           check=True, capture_output=True)
            x += mw
        return display

    @staticmethod
    def _modeline(w, h):
        # A plain 60 Hz timing; the dummy driver only needs it to be consistent.
        clock = (w + 160) * (h + 30) * 60 / 1e6
        return [f"{clock:.2f}", str(w), str(w + 48), str(w + 80), str(w + 160),
                str(h), str(h + 3), str(h + 8), str(h + 30), "+hsync", "-vsync"]

    def _start_openbox(self):
        home = os.path.join(self.tmp, "wm-home")
        os.makedirs(home)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.start(["openbox", "--sm-disable"], env, stdout=subprocess.DEVNULL, stderr=self.log_file("openbox.log"))
        wait_for(lambda: re.search(r"window id # 0x[0-9a-f]+", self.xprop_root("_NET_SUPPORTING_WM_CHECK")),
                 "openbox to manage the screen")
        wait_for(lambda: self.workarea(), "openbox to publish the work area")

    def run(self, *args, check=True, **kw):
        kw.setdefault("capture_output", True)
        kw.setdefault("text", True)
        kw.setdefault("timeout", DEADLINE)
        return subprocess.run(list(args), env=self.env, check=check, stdin=subprocess.DEVNULL, **kw)

    def xprop_root(self, prop):
        return self.run("xprop", "-root", prop, check=False).stdout

    def workarea(self):
        """The first desktop's work area as (x, y, w, h), or None before openbox sets it."""
        m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", self.xprop_root("_NET_WORKAREA"))
        return tuple(int(v) for v in m.groups()) if m else None

    def xrandr(self, *args):
        self.run("xrandr", *args)

    def set_primary(self, output):
        self.xrandr("--output", output, "--primary")
        # The dummy driver's server reports a new primary monitor to clients
        # only once someone lists the monitors again.
        wait_for(lambda: re.search(rf"^\s*\d+: \+\*{output}\s", self.run("xrandr", "--listmonitors").stdout, re.M),
                 f"{output} to be the primary monitor")

    def geometry(self, wid):
        """A window's absolute position and size on the screen."""
        out = self.run("xwininfo", "-id", str(wid)).stdout
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def visible_windows(self, name, pid=None):
        by_pid = ["--all", "--pid", str(pid)] if pid else []
        out = self.run("xdotool", "search", "--onlyvisible", *by_pid, "--name", name, check=False).stdout
        return [int(w) for w in out.split()]

    def input_shape(self, wid):
        """The rectangles of a window where it takes clicks, in its own coordinates."""
        return self._shape(wid, SHAPE_INPUT)

    def bounding_shape(self, wid):
        """The rectangles of a window that are drawn at all, in its own coordinates."""
        return self._shape(wid, SHAPE_BOUNDING)

    def _shape(self, wid, kind):
        x11, xext = _xlib()
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise OSError(f"cannot open {self.display}")
        try:
            count, ordering = ctypes.c_int(), ctypes.c_int()
            rects = xext.XShapeGetRectangles(dpy, wid, kind, ctypes.byref(count), ctypes.byref(ordering))
            out = sorted((r.x, r.y, r.width, r.height) for r in rects[:count.value])
            if rects:
                x11.XFree(rects)
            return out
        finally:
            x11.XCloseDisplay(dpy)

    def over(self, upper, lower):
        """Whether window `upper` is stacked over `lower`, managed or override-redirect: the order of
        their top-level windows (a managed window's frame) among the root's children."""
        x11, _ = _xlib()
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise OSError(f"cannot open {self.display}")

        def tree(w):
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not x11.XQueryTree(dpy, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                  ctypes.byref(count)):
                raise OSError(f"no window {w}")
            out = [children[i] for i in range(count.value)]
            if children:
                x11.XFree(children)
            return root.value, parent.value, out

        try:
            def top(w):
                root, parent, _ = tree(w)
                while parent != root:
                    w = parent
                    root, parent, _ = tree(w)
                return w

            order = tree(tree(upper)[0])[2]  # bottom to top
            return order.index(top(upper)) > order.index(top(lower))
        finally:
            x11.XCloseDisplay(dpy)

    def net_wm_state(self, wid):
        return set(re.findall(r"_NET_WM_STATE_(\w+)", self.run("xprop", "-id", str(wid), "_NET_WM_STATE").stdout))

    def click(self, x, y):
        """Moves and clicks in one go, with no pause between the two."""
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def composited(self):
        """Whether a compositing manager holds screen 0, as GTK sees it."""
        script = ("import gi; gi.require_version('Gdk', '3.0'); from gi.repository import Gdk; "
                  "print(Gdk.Screen.get_default().is_composited())")
        return self.run(gi_python(), "-c", script, check=False).stdout.strip() == "True"

    def move(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def active_window(self):
        """The window the window manager names active, or None."""
        out = self.run("xdotool", "getactivewindow", check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def focused_window(self):
        out = self.run("xdotool", "getwindowfocus", check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def type_text(self, text):
        self.run("xdotool", "type", "--delay", "20", text)

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", check=False).stdout



class Session(PrivateSession):
    """One user's session on a desktop: own bus, own home, and the apps started in it."""

    def __init__(self, desktop):
        super().__init__("ostrel-home-", desktop.env)
        self.desktop = desktop
        self.env.pop("BROWSER", None)
        self.starting(self.start_bus)
        self.set_info(TavikWebFile=PROBE_PAGE)

    def write_state(self, text):
        os.makedirs(os.path.dirname(self.state_file), exist_ok=True)
        with open(self.state_file, "w") as f:
            f.write(text)

    def start_app(self):
        return App(self)

    def install_fake_browser(self, schemes=("http", "https", "ftp")):
        """A default browser that only writes down the addresses it is asked to open."""
        log = os.path.join(self.tmp, "opened.txt")
        script = os.path.join(self.tmp, "fake-browser")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a" >> "{log}"; done\n')
        os.chmod(script, 0o755)
        apps = os.path.join(self.data, "applications")
        os.makedirs(apps, exist_ok=True)
        mimes = ";".join(f"x-scheme-handler/{s}" for s in schemes)
        with open(os.path.join(apps, "fake-browser.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Fake Browser\nExec={script} %u\n"
                    f"MimeType={mimes};\nNoDisplay=true\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for s in schemes:
                f.write(f"x-scheme-handler/{s}=fake-browser.desktop\n")
        return log



class App(Running):
    """A running ostrel on an X desktop, its output collected for failure messages."""

    def __init__(self, session):
        super().__init__(session)
        self.desktop = session.desktop

    def panel(self):
        """The panel's window id, once it is mapped at its real size.

        Found once: later the panel may fill a monitor for a takeover."""
        if getattr(self, "_panel", None):
            return self._panel
        def find():
            assert self.alive(), f"ostrel exited with {self.proc.returncode}:\n{self.log}"
            for wid in self.desktop.visible_windows("^Ostrel$", pid=self.proc.pid):
                if self.desktop.geometry(wid)[2] >= PANEL_W:  # wider when it starts in a takeover
                    return wid
            return None
        self._panel = wait_for(find, "the panel to be mapped")
        return self._panel

    def wait_geometry(self, expected):
        wid = self.panel()
        try:
            return wait_for(lambda: self.desktop.geometry(wid) == tuple(expected), f"the panel at {expected}")
        except AssertionError as e:
            raise AssertionError(f"{e}; it is at {self.desktop.geometry(wid)}") from None

    def wait_hits(self, rects=None):
        """Waits until the panel takes clicks exactly on the page's controls."""
        wid = self.panel()
        want = sorted(rects or PROBE_HITS.values())
        try:
            wait_for(lambda: self.desktop.input_shape(wid) == want, "the panel's input shape to match the page")
        except AssertionError as e:
            raise AssertionError(f"{e}; it is {self.desktop.input_shape(wid)}") from None
        return wid

    def origin(self):
        x, y, _, _ = self.desktop.geometry(self.panel())
        return x, y

    def click_control(self, name):
        """Clicks the middle of one of the probe page's controls."""
        x, y, w, h = PROBE_HITS[name]
        ox, oy = self.origin()
        self.desktop.click(ox + x + w // 2, oy + y + h // 2)


class ClickRecorder:
    """A plain X window that writes down where it was clicked and, when asked, the keys it got (xev)."""

    def __init__(self, desktop, width, height, keyboard=False):
        self.presses = []
        self.keys = []
        events = ["-event", "button"] + (["-event", "keyboard"] if keyboard else [])
        self.proc = desktop.start(["xev", *events, "-name", "ostrel-below", "-geometry", f"{width}x{height}+0+0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.wid = wait_for(lambda: desktop.visible_windows("^ostrel-below$"), "the window below to be mapped")[0]

    def _read(self):
        pending = None
        for line in self.proc.stdout:
            if line.startswith(("ButtonPress event", "KeyPress event")):
                pending = line.split()[0]
            elif pending == "ButtonPress":
                m = re.search(r"root:\((-?\d+),(-?\d+)\)", line)
                if m:
                    self.presses.append((int(m.group(1)), int(m.group(2))))
                    pending = None
            elif pending == "KeyPress":
                m = re.search(r"keysym 0x[0-9a-f]+, (\w+)\)", line)
                if m:
                    self.keys.append(m.group(1))
                    pending = None

    def close(self):
        stop_group(self.proc)


class DesktopTest(unittest.TestCase):
    """One desktop for the class, one session per test."""

    screen = (1280, 1024)
    xorg_monitors = None

    @classmethod
    def setUpClass(cls):
        ostrel_binary()
        if cls.xorg_monitors:
            try:
                cls.desktop = Desktop(xorg_monitors=cls.xorg_monitors)
            except (OSError, subprocess.CalledProcessError, AssertionError) as e:
                raise unittest.SkipTest(f"Xorg with the dummy driver does not start here: {e}")
        else:
            cls.desktop = Desktop(*cls.screen)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.new_session()

    def new_session(self):
        """A fresh bus and home; the old session's apps are stopped first."""
        old = getattr(self, "session", None)
        if old:
            old.close()
        self.session = Session(self.desktop)
        self.addCleanup(self.session.close)
        return self.session

    def start_app(self):
        app = self.session.start_app()
        self.addCleanup(app.stop)
        return app

    def expected_frame(self, area, corner="br"):
        """Where the panel belongs in a work area (x, y, w, h in X's top-left space)."""
        ax, ay, aw, ah = area
        h = min(PANEL_MAX_H, ah)
        x = ax if corner == "bl" else ax + aw - PANEL_W
        return (x, ay + ah - h, PANEL_W, h)
