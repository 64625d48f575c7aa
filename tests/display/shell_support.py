"""The tray, the hot keys and the dialogs, seen from outside the app.

The tray item is reached the way a desktop's tray host reaches it: through a
StatusNotifierWatcher on the session bus (sni_watcher.py) and the item's own
D-Bus objects. The shell probe page (pages/shell.html) reports each call the
app makes into it as a "probe" message, which the app logs.
"""

import os
import re
import subprocess
import threading

from coach_support import Conversation
from harness import DEADLINE, HERE, PAGES, DesktopTest, gi_python, wait_for

SHELL_PAGE = os.path.join(PAGES, "shell.html")
# The shell page's controls, as it reports them in its "hits" message.
SHELL_HITS = {"session": (20, 20, 200, 40), "strike": (20, 80, 200, 40), "key": (20, 140, 200, 40),
              "typed": (20, 200, 200, 40)}

ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"


class Watcher:
    """The tray host's registry, collecting the items that register."""

    def __init__(self, session):
        self.items = []
        self.proc = session.start([gi_python(), os.path.join(HERE, "sni_watcher.py")], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("the StatusNotifierWatcher stand-in did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("item "):
                self.items.append(line.split(None, 1)[1].strip())


class Tray:
    """One registered item: its properties and its menu, over the bus."""

    def __init__(self, session, item):
        self.session = session
        slash = item.index("/")
        self.bus_name, self.path = item[:slash], item[slash:]

    def gdbus(self, path, method, *args, check=True, timeout=DEADLINE):
        return subprocess.run(["gdbus", "call", "--session", "--dest", self.bus_name, "--object-path", path,
                               "--method", method, "--", *args], env=self.session.env, capture_output=True,
                              text=True, timeout=timeout, check=check).stdout

    def prop(self, name):
        out = self.gdbus(self.path, "org.freedesktop.DBus.Properties.Get", ITEM, name)
        m = re.search(r"<(?:objectpath )?'(.*)'>", out)
        return m.group(1) if m else None

    def layout(self):
        """The menu's items as (id, label) in order, separators as (id, None)."""
        out = self.gdbus(self.prop("Menu"), f"{DBUSMENU}.GetLayout", "0", "-1", "[]")
        items = []
        for m in re.finditer(r"<\((\d+), \{([^}]*)\}", out):
            label = re.search(r"'label': <'([^']*)'>", m.group(2))
            items.append((int(m.group(1)), label.group(1) if label else None))
        return items

    def item_id(self, label):
        ids = [i for i, text in self.layout() if text == label]
        if not ids:
            raise AssertionError(f"no menu item {label!r} in {self.layout()}")
        return ids[0]

    def click(self, label):
        """Chooses a menu item as a tray host does. Does not wait: the item may open a modal dialog."""
        args = ["gdbus", "call", "--session", "--dest", self.bus_name, "--object-path", self.prop("Menu"),
                "--method", f"{DBUSMENU}.Event", "--", str(self.item_id(label)), "clicked", "<int32 0>", "0"]
        return self.session.start(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class ShellTest(DesktopTest):
    """The app on the shell probe page, with a tray host's registry on its bus."""

    def new_session(self):
        session = super().new_session()
        session.set_info(TavikWebFile=SHELL_PAGE)
        self.watcher = Watcher(session)
        return session

    def start_shell(self):
        app = self.start_app()
        talk = Conversation.ready(app)
        app.wait_hits(list(SHELL_HITS.values()))
        return app, talk

    def tray(self):
        item = wait_for(lambda: self.watcher.items and self.watcher.items[0], "the tray item to register")
        return Tray(self.session, item)

    def click_control(self, app, name):
        x, y, w, h = SHELL_HITS[name]
        ox, oy = app.origin()
        self.desktop.click(ox + x + w // 2, oy + y + h // 2)
