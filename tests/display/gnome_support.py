"""A headless GNOME Shell session on Wayland, with XWayland, for the real binary.

Each test class gets its own shell (`gnome-shell --headless --wayland`) with
a private system bus, session bus, home and runtime folder; Ostrel's shell
extension from the source tree is installed in that home and enabled, unless
the class says otherwise, written as the build writes it for the binary
under test and in the form the installed shell loads. The shell runs in unsafe mode so the tests can ask
it through `org.gnome.Shell.Eval` where windows are and make input with
Clutter's virtual devices; Ostrel's own code never uses Eval.
"""

import glob
import threading
import json
import os
import re
import subprocess
import sys
import textwrap
import time
import unittest

from harness import App
from session_base import (DEADLINE, HERE, PrivateSession, gi_python, host_env, ostrel_binary, require, scaled,
                          stop_group, wait_for, wait_until)

EXTENSION = os.path.join(HERE, "..", "..", "gnome-shell", "ostrel@ostrel.org")
EXTENSION_FORM = os.path.join(HERE, "..", "..", "gnome-shell", "extension-form.cmake")


def shell_major():
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout
    m = re.search(r"(\d+)", out)
    return int(m.group(1)) if m else 0


def install_extension(into):
    """The extension in the form the installed shell loads (45 and later take only the module form), serving
    the binary under test as a build tree's copy serves its own."""
    module = "ON" if shell_major() >= 45 else "OFF"
    subprocess.run(["cmake", f"-DSOURCE={EXTENSION}", f"-DOUT={into}", f"-DMODULE={module}",
                    f"-DBINARY={os.path.realpath(ostrel_binary())}", "-P", EXTENSION_FORM], check=True,
                   capture_output=True)


WIDTH, HEIGHT = 1920, 1080

# A Wayland-native GTK window that prints each button press and each key it gets.
RECORDER = textwrap.dedent("""
    import sys
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk
    w = Gtk.Window(title=sys.argv[1])
    w.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
    w.set_default_size(int(sys.argv[2]), int(sys.argv[3]))
    last = [None]
    def pressed(widget, event):
        # One press comes as a single click and again as part of a double; count it once.
        if event.type != Gdk.EventType.BUTTON_PRESS or event.time == last[0]:
            return
        last[0] = event.time
        print("press", int(event.x), int(event.y), flush=True)
    w.connect("button-press-event", pressed)
    w.connect("key-press-event", lambda widget, event: print("key", Gdk.keyval_name(event.keyval), flush=True))
    w.connect("destroy", Gtk.main_quit)
    w.show_all()
    Gtk.main()
""")

# Sends each window given an Expose of all of it.
EXPOSE = textwrap.dedent("""
    import ctypes, ctypes.util, sys
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XClearArea.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("no X display")
    for wid in sys.argv[1:]:
        x11.XClearArea(dpy, int(wid), 0, 0, 0, 0, True)
    x11.XCloseDisplay(dpy)
""")


class GnomeSession(PrivateSession):
    """gnome-shell on its own buses, and the apps started in it."""

    def __init__(self, extension=True):
        super().__init__("ostrel-gnome-", host_env())
        require("gnome-shell")
        self.desktop = None
        self.env.update(GSETTINGS_BACKEND="keyfile")
        self.starting(self._start, extension)

    def _start(self, extension):
        self.start_bus("DBUS_SYSTEM_BUS_ADDRESS")
        self.start_bus()
        if extension:
            install_extension(os.path.join(self.data, "gnome-shell", "extensions", "ostrel@ostrel.org"))
            subprocess.run(["gsettings", "set", "org.gnome.shell", "enabled-extensions", "['ostrel@ostrel.org']"],
                           env=self.env, check=True)
        self._start_shell()

    @staticmethod
    def _x11_socket_folder():
        """Mutter makes /tmp/.X11-unix through the umask (1755) when it is missing, then refuses to start
        XWayland in a folder others cannot write; a desktop gets it from tmpfiles, a test machine may not."""
        folder = "/tmp/.X11-unix"
        os.makedirs(folder, exist_ok=True)
        if os.stat(folder).st_uid == os.geteuid() and os.stat(folder).st_mode & 0o7777 != 0o1777:
            os.chmod(folder, 0o1777)

    def _start_shell(self):
        self._x11_socket_folder()
        log = self.log_file("shell.log")
        self.shell_log = log.name
        self.start(["gnome-shell", "--headless", "--virtual-monitor", f"{WIDTH}x{HEIGHT}", "--wayland",
                    "--unsafe-mode"], stdout=log, stderr=subprocess.STDOUT)
        display = wait_for(lambda: re.search(r"Using public X11 display (:\d+)", self.log()), "XWayland's display")
        auth = wait_for(lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")),
                        "XWayland's auth file")
        self.env.update(DISPLAY=display.group(1), XAUTHORITY=auth[0], WAYLAND_DISPLAY="wayland-0",
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        wait_for(lambda: self.eval("Main.layoutManager._startingUp === false") is True, "the shell to start")
        # It starts in the overview, where no window has the keyboard.
        self.eval("Main.overview.hide()")
        wait_for(lambda: self.eval("Main.overview.visible") is False, "the overview to close")
        # A new virtual device drops its first events (a later shell, 51, its first button too): make both now
        # and use them once, the button on the empty desktop.
        self.eval(self.POINTER + "p.notify_absolute_motion(t, 5, 5); return true;")
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        self.eval(self.POINTER + """p.notify_button(t++, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
            p.notify_button(t++, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED); return true;""")
        self.eval(self.KEYBOARD + """k.notify_keyval(t, Clutter.KEY_Shift_L, Clutter.KeyState.PRESSED);
            k.notify_keyval(t + 1, Clutter.KEY_Shift_L, Clutter.KeyState.RELEASED); return true;""")

    def log(self):
        with open(self.shell_log, errors="replace") as f:
            return f.read()

    def eval(self, code):
        """The JSON value of a JavaScript expression evaluated in the shell."""
        out = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
                              "-m", "org.gnome.Shell.Eval", f"(() => {{ {code} }})()" if "return" in code else code], env=self.env, capture_output=True, text=True,
                             timeout=DEADLINE)
        m = re.match(r"\((true|false), '(.*)'\)\s*$", out.stdout, re.S)
        if not m or m.group(1) != "true":
            raise AssertionError(f"Eval failed: {out.stdout}{out.stderr}")
        text = m.group(2).encode().decode("unicode_escape")
        return json.loads(text) if text else None

    def windows(self):
        """Every managed window: title, frame, minimised, focused, above, full screen, above the chrome, shown."""
        return self.eval("""return global.display.list_all_windows().map(w => {
            const r = w.get_frame_rect(); const a = w.get_compositor_private();
            return {title: w.get_title(), rect: [r.x, r.y, r.width, r.height], minimized: w.minimized,
                    focus: w.has_focus(), above: w.is_above(), fullscreen: w.is_fullscreen(),
                    wayland: w.get_client_type() === 0, pid: w.get_pid(),
                    overChrome: Boolean(a) && a.get_parent() === global.top_window_group,
                    shown: Boolean(a) && a.visible};
        });""")

    def window(self, title):
        return next((w for w in self.windows() if w["title"] == title), None)

    def wait_shown(self, title):
        """The window once the shell has shown it: until then it may still place it, undoing any move."""
        return wait_until(lambda: self.window(title), lambda w: w["shown"], f"the window {title!r}")

    def stacked(self, *titles):
        """The titles from bottom to top as the shell stacks them."""
        return self.eval(f"""const ts = {json.dumps(list(titles))};
            const ws = global.display.list_all_windows().filter(w => ts.includes(w.get_title()));
            return global.display.sort_windows_by_stacking(ws).map(w => w.get_title());""")

    def activate(self, title):
        self.eval(f"""const w = global.display.list_all_windows().find(w => w.get_title() === {json.dumps(title)});
            Main.activateWindow(w); return true;""")

    def place(self, title, x, y):
        self.eval(f"""const w = global.display.list_all_windows().find(w => w.get_title() === {json.dumps(title)});
            w.move_frame(false, {x}, {y}); return false;""")

    # Clutter's default backend is gone in later shells (51): there it is the stage's context's.
    SEAT = ("(Clutter.get_default_backend ? Clutter.get_default_backend() "
            ": global.stage.get_context().get_backend()).get_default_seat()")
    POINTER = """const { Clutter, GLib } = imports.gi;
        const seat = SEAT;
        global._ostrelPointer ??= seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        const p = global._ostrelPointer; let t = GLib.get_monotonic_time();"""
    KEYBOARD = """const { Clutter, GLib } = imports.gi;
        const seat = SEAT;
        global._ostrelKeyboard ??= seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        const k = global._ostrelKeyboard; let t = GLib.get_monotonic_time();"""
    POINTER = POINTER.replace("SEAT", SEAT)
    KEYBOARD = KEYBOARD.replace("SEAT", SEAT)

    def move_pointer(self, x, y):
        """Moves the pointer there, and again while it is not there: later shells (51) can hold a jump from the
        top edge at that edge."""
        there = lambda: self.eval("const [x, y] = global.get_pointer(); return [x, y];") == [x, y]
        for _ in range(3):
            self.eval(self.POINTER + f"p.notify_absolute_motion(t, {x}, {y}); return true;")
            try:
                return wait_for(there, f"the pointer at {x}, {y}", timeout=scaled(0.5))
            except AssertionError:
                pass
        raise AssertionError(f"the pointer does not go to {x}, {y}")

    def click(self, x, y):
        """A left click; the pointer moves first in a turn of its own, so the press lands on what is there."""
        self.move_pointer(x, y)
        time.sleep(0.1)
        self.eval(self.POINTER + """p.notify_button(t++, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
            p.notify_button(t++, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED); return true;""")

    def screenshot(self, x, y, width, height):
        """(width, height, rgb bytes) of that area of the screen, as the shell draws it: its screenshot
        interface answers any caller in unsafe mode."""
        from wayland_support import ppm
        path = os.path.join(self.tmp, "screenshot.png")
        out = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell/Screenshot",
                              "-m", "org.gnome.Shell.Screenshot.ScreenshotArea", str(x), str(y), str(width),
                              str(height), "false", path], env=self.env, capture_output=True, text=True,
                             timeout=DEADLINE)
        if not out.stdout.startswith("(true,"):
            raise AssertionError(f"the shell took no screenshot: {out.stdout}{out.stderr}")
        return ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                                  timeout=DEADLINE).stdout)

    def expose(self, pid, title):
        """That process's X11 window of that title draws itself again, as when a window that covered it goes.
        (XWayland's windows are composited: uncovering one sends it no Expose of its own.)"""
        wids = subprocess.run(["xdotool", "search", "--onlyvisible", "--all", "--pid", str(pid), "--name",
                               f"^{title}$"], env=self.env, capture_output=True, text=True,
                              timeout=DEADLINE).stdout.split()
        subprocess.run([sys.executable, "-c", EXPOSE, *wids], env=self.env, check=True, timeout=DEADLINE)

    def press(self, *keyvals):
        """Presses the keys in order and releases them in reverse, as a chord."""
        names = json.dumps(list(keyvals))
        self.eval(self.KEYBOARD + f"""const keys = {names}.map(n => Clutter[`KEY_${{n}}`]);
            for (const v of keys) k.notify_keyval(t++, v, Clutter.KeyState.PRESSED);
            for (const v of keys.reverse()) k.notify_keyval(t++, v, Clutter.KeyState.RELEASED);
            return true;""")

    def start_recorder(self, title, width, height, keys=None):
        """A Wayland GTK window; its presses are read from its output, and its keys into `keys` when given."""
        proc = self.start([gi_python(), "-c", RECORDER, title, str(width), str(height)],
                          dict(self.env, GDK_BACKEND="wayland"), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True)
        presses = []

        def read():
            for line in proc.stdout:
                kind, *rest = line.split()
                if kind == "press":
                    presses.append(rest)
                elif keys is not None:
                    keys.extend(rest)

        threading.Thread(target=read, daemon=True).start()
        self.wait_shown(title)
        return presses

    def start_calculator(self):
        require("gnome-calculator")
        # One calculator per session: started while the last test's still goes, it hands over to that one and quits.
        wait_for(lambda: not self.window("Calculator"), "the last calculator to go")
        self.start(["gnome-calculator"], dict(self.env, GDK_BACKEND="wayland"), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        return self.wait_shown("Calculator")


class GnomeTest(unittest.TestCase):
    """One shell for the class; each test starts its own Ostrel and apps in it."""

    extension = True

    @classmethod
    def setUpClass(cls):
        ostrel_binary()
        cls.gnome = GnomeSession(extension=cls.extension)

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def setUp(self):
        # What a test starts goes with it, so the next finds the shell as it was.
        started = len(self.gnome.procs)

        def stop_started():
            while len(self.gnome.procs) > started:
                stop_group(self.gnome.procs.pop())
        self.addCleanup(stop_started)

    def start_ostrel(self, page=None):
        """Ostrel on a test page, or with none the page it ships."""
        self.gnome.set_info(**({"TavikWebFile": page} if page else {}))
        app = App(self.gnome)

        def stop():
            app.stop()
            wait_for(lambda: not self.gnome.window("Ostrel"), "Ostrel's panel to go")
        self.addCleanup(stop)
        panel = wait_until(lambda: self.gnome.window("Ostrel"), lambda w: w["rect"][2] > 100, "Ostrel's panel")
        return app, panel
