"""The tray item as a desktop's tray host sees it: registration, label, menu."""
import os
import re
import subprocess
import unittest

from harness import gi_python, spawn, stop_group, wait_for
from shell_support import ShellTest

MENU = [
    "Open your tavik’s card  (Ctrl+Alt+B)", "✓ Current task done", "☕ 5-minute tea break", "End session", None,
    "Show / hide your tavik", "Practice a block", "Preview the dojo takeover", "House rules…",
    "Your path (belts + stats)…", "Tidy my files / inbox report…", None,
    "Refresh tasks from Corvant HQ", "Choose CLAUDE folder…", "Read page addresses (Accessibility)…",
    "Reload tavik (picks up updates)", None, "Start Ostrel at login", "Quit Ostrel",
]
SESSION_ITEMS = ["✓ Current task done", "☕ 5-minute tea break", "End session"]
LOGIN = "Start Ostrel at login"

# An always-on-top window over the panel's corner; prints its window id once mapped.
COVER = """
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, Gtk
win = Gtk.Window(title="ostrel-test-cover")
win.set_keep_above(True)
win.set_default_size(600, 600)
win.move(600, 300)
def mapped(w, e):
    print(w.get_window().get_xid(), flush=True)
win.connect("map-event", mapped)
win.show_all()
Gtk.main()
"""


def item_properties(tray, label):
    """The dbusmenu properties of one item, as GetLayout prints them."""
    out = tray.gdbus(tray.prop("Menu"), "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
    for m in re.finditer(r"<\((\d+), \{([^}]*)\}", out):
        if f"'label': <'{label}'>" in m.group(2):
            return m.group(2)
    raise AssertionError(f"no menu item {label!r}")


class TrayItem(ShellTest):
    def test_registers_with_the_frog_an_icon_and_the_menu(self):
        app, talk = self.start_shell()
        tray = self.tray()
        wait_for(lambda: tray.prop("XAyatanaLabel") == "🐸", "the label 🐸")
        self.assertEqual(tray.prop("IconName"), "ostrel-tray")
        self.assertTrue(os.path.isfile(os.path.join(tray.prop("IconThemePath"), "ostrel-tray.svg")))
        self.assertEqual([label for _, label in tray.layout()], MENU)
        raw = tray.gdbus(tray.prop("Menu"), "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
        self.assertIn("{'shortcut': <[['Control', 'q']]>, 'label': <'Quit Ostrel'>}", raw)

    def hide_and_show(self, talk):
        """Show / hide chosen twice from the tray: the page hears each choice."""
        tray = self.tray()
        for times in (1, 2):
            tray.click("Show / hide your tavik")
            talk.wait(lambda m: [x.get("menu") for x in talk.since_mark() if x.get("t") == "probe"] == ["hide"] * times,
                      f"the page to get the menu key {times} times")

    def test_a_chosen_item_reaches_the_page(self):
        app, talk = self.start_shell()
        self.hide_and_show(talk)

    def test_the_panel_stays_over_other_always_on_top_windows_and_comes_back_over_them(self):
        app, talk = self.start_shell()
        panel = app.panel()
        cover = spawn([gi_python(), "-c", COVER], self.session.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop_group, cover)
        above = int(cover.stdout.readline())
        wait_for(lambda: "ABOVE" in self.desktop.net_wm_state(above), "the other window to be kept above")
        self.assertTrue(self.desktop.over(panel, above), "a window mapped later covers the panel")
        self.hide_and_show(talk)
        self.assertTrue(self.desktop.over(panel, above))

    def enabled(self, tray, label):
        """Whether the host would let the user choose the item (dbusmenu leaves 'enabled' out when it is)."""
        return "'enabled': <false>" not in item_properties(tray, label)

    def test_label_icon_and_session_items_follow_the_session(self):
        app, talk = self.start_shell()
        tray = self.tray()
        wait_for(lambda: tray.prop("XAyatanaLabel") == "🐸", "the label 🐸")
        self.assertEqual(tray.prop("IconName"), "ostrel-tray")
        self.assertEqual([self.enabled(tray, i) for i in SESSION_ITEMS], [False] * 3)
        self.assertTrue(self.enabled(tray, "Practice a block"))
        self.click_control(app, "session")
        talk.wait("session", "the page to start a session", on=True)
        wait_for(lambda: tray.prop("XAyatanaLabel") == "🐸•", "the label 🐸•")
        wait_for(lambda: tray.prop("IconName") == "ostrel-tray-session", "the session icon")
        self.assertTrue(os.path.isfile(os.path.join(tray.prop("IconThemePath"), "ostrel-tray-session.svg")))
        wait_for(lambda: all(self.enabled(tray, i) for i in SESSION_ITEMS), "the session items enabled")
        self.click_control(app, "session")
        talk.wait("session", "the page to end the session", on=False)
        wait_for(lambda: tray.prop("XAyatanaLabel") == "🐸", "the label back to 🐸")
        wait_for(lambda: tray.prop("IconName") == "ostrel-tray", "the icon at rest")
        wait_for(lambda: not any(self.enabled(tray, i) for i in SESSION_ITEMS), "the session items disabled")

    def test_login_start_item_writes_and_removes_the_autostart_entry(self):
        entry = os.path.join(self.session.config, "autostart", "org.ostrel.Ostrel.desktop")
        app, talk = self.start_shell()
        tray = self.tray()
        checked = lambda: "'toggle-state': <1>" in item_properties(tray, LOGIN)
        self.assertIn("'toggle-type': <'checkmark'>", item_properties(tray, LOGIN))
        self.assertFalse(checked())
        tray.click(LOGIN)
        wait_for(lambda: os.path.isfile(entry), "the autostart entry")
        wait_for(checked, "the check mark")
        with open(entry) as f:
            text = f.read()
        self.assertIn(f"Exec={os.path.realpath(os.environ['OSTREL_BIN'])}\n", text)
        self.assertIn("X-GNOME-Autostart-enabled=true\n", text)
        tray.click(LOGIN)
        wait_for(lambda: not os.path.exists(entry), "the autostart entry removed")
        wait_for(lambda: not checked(), "the check mark cleared")

    def test_the_mark_shows_an_entry_written_before_the_start(self):
        entry = os.path.join(self.session.config, "autostart", "org.ostrel.Ostrel.desktop")
        os.makedirs(os.path.dirname(entry))
        with open(entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Ostrel\nExec=ostrel\n")
        self.start_shell()
        tray = self.tray()
        self.assertIn("'toggle-state': <1>", item_properties(tray, LOGIN))

    def test_quit_from_the_menu_ends_the_app(self):
        app, talk = self.start_shell()
        self.tray().click("Quit Ostrel")
        wait_for(lambda: not app.alive(), "the app to quit")
        self.assertEqual(app.proc.returncode, 0)


if __name__ == "__main__":
    unittest.main()
