"""Driving the app's sensing and enforcement through the effects page.

The page (pages/effects.html) has one button per message it can post, at
fixed places near its top left, and sends every activity sample back as a
"sample" message; the app logs both, so a test reads them from its output.
"""

import os
import re
import subprocess
import sys
import textwrap

from coach_support import Conversation
from harness import PAGES, DesktopTest, gi_python, spawn, wait_for

EFFECTS_PAGE = os.path.join(PAGES, "effects.html")
BUTTONS = ["takeover", "stay", "off", "whack", "unwhack", "flash", "speak", "again"]


def button_centre(name):
    i = BUTTONS.index(name)
    return 20 + 100, 20 + 60 * i + 20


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


class FocusTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.session.set_info(TavikWebFile=EFFECTS_PAGE)

    def new_session(self):
        session = super().new_session()
        session.set_info(TavikWebFile=EFFECTS_PAGE)
        return session

    def start_effects(self):
        app = self.start_app()
        talk = Conversation(app)
        talk.wait("ready", "the page to say it is ready")
        app.wait_hits([(20, 20 + 60 * i, 200, 40) for i in range(len(BUTTONS))])
        return app, talk

    def press(self, app, name, origin=None):
        """Clicks one of the page's buttons; origin is where the panel's top left is."""
        ox, oy = origin or app.origin()
        x, y = button_centre(name)
        self.desktop.click(ox + x, oy + y)

    def start_xterm(self, title, geometry="80x24+40+40"):
        proc = spawn(["xterm", "-T", title, "-geometry", geometry, "-e", "sleep", "600"], self.session.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        return self.wait_window(title, proc)

    def start_gtk_app(self, app_id, title):
        proc = spawn([gi_python(), "-c", GTK_APP, app_id, title], self.session.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        return self.wait_window(title, proc)

    def wait_window(self, title, proc):
        wid = wait_for(lambda: self.desktop.visible_windows(f"^{re.escape(title)}$"), f"the window {title!r}")[0]
        self.activate(wid)
        return wid

    def activate(self, wid):
        self.desktop.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        wait_for(lambda: self.active_window() == wid, f"window {wid} to be active")

    def active_window(self):
        out = self.desktop.run("xdotool", "getactivewindow", check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def wait_sample(self, talk, what, **fields):
        """The next sample since the mark whose members match."""
        return talk.wait(lambda m: m.get("t") == "sample" and all(m["s"].get(k) == v for k, v in fields.items()),
                         what)["s"]

    def window_state(self, wid):
        return self.desktop.net_wm_state(wid)

    def windows_named(self, name):
        """Windows of this name, mapped or not, override-redirect ones included."""
        out = self.desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$",
                               check=False).stdout
        return [int(w) for w in out.split()]
