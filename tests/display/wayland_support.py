"""A headless sway session for the display tests: compositor, session bus and clients.

sway refuses to run as root, so when the tests run as root the compositor,
the bus and every client run as the unprivileged "nobody", in a private
runtime folder and home that user owns. Keys go in through wtype; a click
is sway's own cursor command, which focuses what lies under the pointer
(layer surfaces with an input region there take it instead, and clients
get no button events). The screen is read back with grim.
"""

import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import unittest

from coach_support import Conversation
from harness import GTK_APP
from session_base import DEADLINE, PAGES, PrivateSession, Running, gi_python, require, wait_for, wait_until

WIDTH, HEIGHT = 1280, 800
WAYLAND_PAGE = os.path.join(PAGES, "wayland.html")
BLOCK = (34, 170, 85)  # the page's solid block, 200x40 at (20, 20) in the panel


def foot_version():
    out = subprocess.run(["foot", "--version"], capture_output=True, text=True).stdout
    m = re.search(r"version: (\d+)\.(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


def bare_env():
    """A compositor session starts from nothing of the host's but its PATH."""
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}


def as_nobody():
    """sway refuses to run as root: then it and its clients run as nobody."""
    if os.geteuid() != 0:
        return []
    user = pwd.getpwnam("nobody")
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]


def ppm(data):
    """(width, height, rgb bytes) of a binary PPM picture with 8-bit channels."""
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][:width * height * 3]


class SwaySession(PrivateSession):
    def __init__(self, outputs=1, scale=1):
        require("sway", "swaymsg", "foot", "wtype", "grim", "dbus-daemon")
        super().__init__("ostrel-sway-", bare_env(), as_nobody())
        self.outputs = outputs
        self.scale = scale
        self.env.update(WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS=str(outputs), WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman")
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            for n in range(outputs):
                # The layout stays WIDTH x HEIGHT at any scale: the outputs have that many pixels times the scale.
                f.write(f"output HEADLESS-{n + 1} resolution {round(WIDTH * scale)}x{round(HEIGHT * scale)} "
                        f"scale {scale} position {n * WIDTH} 0\n"
                        f"workspace {n + 1} output HEADLESS-{n + 1}\n")
            f.write("xwayland disable\ndefault_border none\nfocus_follows_mouse no\n")
        if self.runner:
            user = pwd.getpwnam("nobody")
            for root, dirs, files in os.walk(self.tmp):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.chown(name, user.pw_uid, user.pw_gid)
        self.starting(self._start, config)

    @property
    def prefix(self):
        """The runner under its earlier name, which test_card_pixels.py still uses."""
        return self.runner

    def _start(self, config):
        self.start(["sway", "-c", config], stdout=self.log_file("sway.log"), stderr=subprocess.STDOUT)
        wait_for(lambda: any(n.startswith("sway-ipc.") for n in os.listdir(self.runtime))
                 and os.path.exists(os.path.join(self.runtime, "wayland-1")), "sway to listen")
        sock = next(n for n in os.listdir(self.runtime) if n.startswith("sway-ipc."))
        self.env.update(SWAYSOCK=os.path.join(self.runtime, sock), WAYLAND_DISPLAY="wayland-1",
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway")
        self.start_bus()
        self.set_info(TavikWebFile=WAYLAND_PAGE)

    def run(self, *args, check=True):
        return subprocess.run(self.runner + list(args), env=self.env, capture_output=True, text=True, check=check,
                              timeout=DEADLINE)

    # The compositor's view
    def tree(self):
        return json.loads(self.run("swaymsg", "-t", "get_tree").stdout)

    def views(self):
        """Every window: {app_id: (rect, focused, in the scratchpad)}."""
        out = {}

        def walk(node, scratch):
            scratch = scratch or node.get("name") == "__i3_scratch"
            if node.get("app_id"):
                out[node["app_id"]] = (node["rect"], node["focused"], scratch)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, scratch)

        walk(self.tree(), False)
        return out

    def focused(self):
        return next((a for a, (_, focused, _) in self.views().items() if focused), None)

    def start_terminal(self, app_id, title, *options):
        """A foot terminal, a Wayland-native client, once sway shows it."""
        if foot_version() >= (1, 26):  # [colors] became [colors-dark], and later went
            options = [re.sub(r"^colors\.", "colors-dark.", o) for o in options]
        self.start(["foot", *options, "-a", app_id, "-T", title, "sleep", "600"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        wait_for(lambda: app_id in self.views(), f"the {app_id} window")

    def click(self, x, y):
        self.run("swaymsg", "seat", "seat0", "cursor", "set", str(x), str(y))
        self.run("swaymsg", "seat", "seat0", "cursor", "press", "button1")
        self.run("swaymsg", "seat", "seat0", "cursor", "release", "button1")

    def pointer_click(self, x, y):
        """A left click the client under the pointer gets, from a virtual pointer."""
        pointer = os.environ.get("OSTREL_VIRTUAL_POINTER") or os.path.abspath(
            "../../build/tests/display/ostrel_virtual_pointer")
        require(pointer)
        self.run(pointer, "click", str(x), str(y), str(WIDTH * self.outputs), str(HEIGHT))

    def screenshot(self, output=None):
        """(width, height, rgb bytes) of the whole screen, or of one output, in the layout's pixels at any
        scale."""
        scaled = ["-s", "1"] if self.scale != 1 else []
        return ppm(self.run_bytes("grim", "-t", "ppm", *scaled, *(["-o", output] if output else []), "-"))

    def brightness(self, output):
        """The mean of an output's pixels, 0 to 255, from a sample of them."""
        _, _, rgb = self.screenshot(output)
        sample = rgb[::997]
        return sum(sample) / max(1, len(sample))

    def run_bytes(self, *args):
        return subprocess.run(self.runner + list(args), env=self.env, capture_output=True, check=True,
                              timeout=DEADLINE).stdout

    def find_block(self):
        """The top left of the page's solid block on the screen, or None."""
        return find_block(*self.screenshot())


def find_block(width, height, rgb):
    """The top left of the page's solid block in a picture, or None."""
    pixel = bytes(BLOCK)
    # Rows from the bottom: the panel rests at the bottom right unless told otherwise.
    for y in range(height - 1, -1, -2):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        x = row.find(pixel)
        while x >= 0 and x % 3:
            x = row.find(pixel, x + 1)
        if x >= 0:
            top = y
            while top > 0 and rgb[((top - 1) * width + x // 3) * 3:((top - 1) * width + x // 3) * 3 + 3] == pixel:
                top -= 1
            left = x // 3
            while left > 0 and rgb[(top * width + left - 1) * 3:(top * width + left) * 3] == pixel:
                left -= 1
            return left, top
    return None


class CompositorTest(unittest.TestCase):
    """A test in a compositor session of its own (`make_session`), with Ostrel started in it."""

    def setUp(self):
        self.session = self.make_session()
        self.addCleanup(self.session.close)

    def start_app(self):
        app = Running(self.session)
        return app, Conversation.ready(app)

    def wait_sample(self, talk, what, **fields):
        return talk.sample(what, **fields)


class SwayTest(CompositorTest):
    outputs = 1
    scale = 1

    def make_session(self):
        return SwaySession(self.outputs, self.scale)

    def wait_block(self, where, condition):
        """The block's place once it satisfies the condition."""
        try:
            return wait_until(self.session.find_block, condition, where)
        except AssertionError:
            raise AssertionError(f"the panel is not {where}; it is at {self.session.find_block()}") from None


class KwinSession(PrivateSession):
    """A headless KWin with its own bus. Its file capability makes exec fail
    in a container, so a plain copy runs; KWin's permission checks stay on.

    What KWin knows of its windows is read through scripts of our own,
    whose print() lines KWin writes to its log."""

    def __init__(self):
        require("kwin_wayland", "dbus-daemon", "gdbus")
        super().__init__("ostrel-kwin-", bare_env())
        self.scripts = 0
        self.env.update(QT_LOGGING_RULES="js.debug=true")
        self.starting(self._start)

    def _start(self):
        self.fake_input = os.environ.get("OSTREL_FAKE_INPUT") or os.path.abspath("../../build/tests/display/"
                                                                                  "ostrel_fake_input")
        require(self.fake_input)
        # KWin grants its fake-input protocol to the executable this desktop file names.
        apps = os.path.join(self.data, "applications")
        os.makedirs(apps)
        # KWin finds desktop files through the applications menu, which KDE
        # Frameworks 6 no longer ship (Plasma's workspace does): without one it
        # knows no application and grants the protocol to no one.
        config_dirs = os.environ.get("XDG_CONFIG_DIRS") or "/etc/xdg"
        if not any(glob.glob(os.path.join(d, "menus", "*applications.menu")) for d in config_dirs.split(":")):
            menus = os.path.join(self.config, "menus")
            os.makedirs(menus)
            with open(os.path.join(menus, "applications.menu"), "w") as f:
                f.write('<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"\n'
                        ' "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">\n'
                        "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
                        "<Include><All/></Include></Menu>\n")
        with open(os.path.join(apps, "ostrel-fake-input.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Ostrel test input\nExec={self.fake_input}\n"
                    "NoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        # And its screenshot interface to this one.
        self.screenshooter = os.environ.get("OSTREL_KWIN_SCREENSHOT") or os.path.abspath(
            "../../build/tests/display/ostrel_kwin_screenshot")
        with open(os.path.join(apps, "ostrel-kwin-screenshot.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Ostrel test screenshots\nExec={self.screenshooter}\n"
                    "NoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")
        self.start_bus()
        kwin = os.path.join(self.tmp, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        log = self.log_file("kwin.log")
        self.log_path = log.name
        self.kwin = self.start([kwin, "--virtual", "--width", str(WIDTH), "--height", str(HEIGHT), "--socket",
                                "wayland-ostrel"], stdout=log, stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, "wayland-ostrel")), "KWin to listen")
        wait_for(lambda: self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded", "none",
                                   check=False).returncode == 0, "KWin's scripting on the bus")
        self.env.update(WAYLAND_DISPLAY="wayland-ostrel", XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE")
        self.set_info(TavikWebFile=WAYLAND_PAGE)

    def call(self, dest, path, method, *args, check=True):
        return subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method",
                               method, *args], env=self.env, capture_output=True, text=True, check=check,
                              timeout=DEADLINE)

    def script(self, body):
        """Runs a script in KWin; the lines it printed, once it printed "end"."""
        self.scripts += 1
        tag = f"probe{self.scripts}"
        path = os.path.join(self.tmp, f"{tag}.js")
        with open(path, "w") as f:
            f.write(f'const all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n'
                    f'function out(text) {{ print("{tag} " + text); }}\n{body}\nout("end");\n')
        loaded = self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", path, tag).stdout
        # Runs every loaded script not yet running: ids of unloaded scripts are reused.
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
        prefix = f"js: {tag} "

        def printed():
            with open(self.log_path, errors="replace") as f:
                lines = [line[len(prefix):].rstrip("\n") for line in f if line.startswith(prefix)]
            return lines if "end" in lines else None

        try:
            lines = wait_for(printed, f"KWin to run {tag}")
        except AssertionError as e:
            with open(self.log_path, errors="replace") as f:
                tail = "".join(f.readlines()[-15:])
            state = "running" if self.kwin.poll() is None else f"gone ({self.kwin.returncode})"
            raise AssertionError(f"{e}\nloadScript said {loaded!r}; KWin is {state}; its log ends:\n{tail}") from None
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", tag, check=False)
        return lines[:-1]

    def screenshot(self):
        """(width, height, rgb bytes) of the whole screen."""
        require(self.screenshooter)
        data = subprocess.run([self.screenshooter, "0", "0", str(WIDTH), str(HEIGHT)], env=self.env,
                              capture_output=True, check=True, timeout=DEADLINE).stdout
        return ppm(data)

    def key(self, *codes):
        """Presses the evdev key codes together, as a person would."""
        subprocess.run([self.fake_input, "key", *map(str, codes)], env=self.env, check=True, timeout=DEADLINE)

    def click(self, x, y):
        subprocess.run([self.fake_input, "click", str(x), str(y)], env=self.env, check=True, timeout=DEADLINE)

    def windows(self):
        """{caption: (pid, x, y, width, height, minimised, active)} for every window KWin manages."""
        out = {}
        for line in self.script('const active = "activeWindow" in workspace ? workspace.activeWindow : '
                                'workspace.activeClient;\n'
                                'for (const w of all) { const g = w.frameGeometry; '
                                'out(JSON.stringify([String(w.caption), w.pid, g.x, g.y, g.width, g.height, '
                                'w.minimized, w === active])); }'):
            caption, *rest = json.loads(line)
            out[caption] = tuple(rest)
        return out

    def start_window(self, app_id, title):
        """A GTK window on Wayland, made the active one."""
        self.start([gi_python(), "-c", GTK_APP, app_id, title], dict(self.env, GDK_BACKEND="wayland"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: title in self.windows(), f"the window {title!r}")
        # A headless KWin has no input to focus a new window with.
        self.script(f'for (const w of all) if (String(w.caption) === {json.dumps(title)}) '
                    '{ if ("activeWindow" in workspace) workspace.activeWindow = w; else workspace.activeClient = w; }')


class KwinTest(CompositorTest):
    def make_session(self):
        return KwinSession()
