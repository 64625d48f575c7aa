"""The folder chooser and the page-address question, driven as a user would."""
import json
import os
import subprocess
import unittest

from harness import DEADLINE, wait_for
from shell_support import ShellTest

CHOOSER = "Choose your CLAUDE folder"


class Dialogs(ShellTest):
    def defaults(self):
        try:
            with open(os.path.join(self.session.config, "ostrel", "defaults.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait_front(self, name, app):
        """The dialog's window once it is mapped and has the keyboard."""
        def find():
            for wid in self.desktop.visible_windows(name, pid=app.proc.pid):
                if wid != app.panel() and self.desktop.focused_window() == wid:
                    return wid
            return None
        return wait_for(find, f"{name!r} to open in front with the keyboard")

    def keys(self, *names):
        self.desktop.run("xdotool", "key", "--delay", "40", *names)

    def open_chooser(self, app):
        self.tray().click("Choose CLAUDE folder…")
        return self.wait_front(f"^{CHOOSER}$", app)

    def test_chosen_folder_is_stored(self):
        folder = os.path.join(self.session.home, "CLAUDE work")  # no dashboard in it: still accepted
        os.makedirs(folder)
        app, talk = self.start_shell()
        chooser = self.open_chooser(app)
        self.keys("ctrl+l")
        self.desktop.type_text(folder + "/")
        # The location field completes inline; Delete drops the completion.
        self.keys("Delete", "Return")
        wait_for(lambda: self.defaults().get("claudeFolder") == folder, "the folder to be stored")
        wait_for(lambda: chooser not in self.desktop.visible_windows(f"^{CHOOSER}$"), "the chooser to close")
        self.assertTrue(app.alive())

    def test_cancelled_chooser_keeps_the_earlier_folder(self):
        os.makedirs(os.path.join(self.session.config, "ostrel"))
        with open(os.path.join(self.session.config, "ostrel", "defaults.json"), "w") as f:
            json.dump({"claudeFolder": "/srv/earlier"}, f)
        app, talk = self.start_shell()
        chooser = self.open_chooser(app)
        wait_for(lambda: self.desktop.over(chooser, app.panel()), "the chooser over the panel")
        # Choosing the item again while it is open brings back the same chooser.
        self.desktop.click(20, 20)
        wait_for(lambda: self.desktop.focused_window() != chooser, "the chooser to lose the focus")
        self.assertEqual(self.open_chooser(app), chooser)
        self.assertTrue(self.desktop.over(chooser, app.panel()))
        self.assertEqual(self.desktop.visible_windows(f"^{CHOOSER}$"), [chooser])
        self.keys("Escape")
        wait_for(lambda: chooser not in self.desktop.visible_windows(f"^{CHOOSER}$"), "the chooser to close")
        self.assertEqual(self.defaults(), {"claudeFolder": "/srv/earlier"})
        # The app is still responsive: the menu works again.
        self.open_chooser(app)

    def test_quit_while_the_chooser_is_open_quits_and_stores_nothing(self):
        app, talk = self.start_shell()
        self.open_chooser(app)
        self.tray().click("Quit Ostrel")
        wait_for(lambda: not app.alive(), "the app to quit")
        self.assertEqual(app.proc.returncode, 0)
        self.assertEqual(self.defaults(), {})

    def answer_with_return(self, app, what):
        dialog = self.wait_front("^Ostrel$", app)
        self.keys("Return")
        wait_for(lambda: dialog not in self.desktop.visible_windows("^Ostrel$"), f"the {what} to close")

    def accessibility_switch(self):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                              "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status",
                              "IsEnabled"], env=self.session.env, capture_output=True, text=True, timeout=DEADLINE)
        return out.stdout.strip()

    def test_address_reading_asks_once_turns_the_switch_on_and_remembers(self):
        app, talk = self.start_shell()
        self.assertEqual(self.accessibility_switch(), "(<false>,)")
        self.tray().click("Read page addresses (Accessibility)…")
        self.answer_with_return(app, "question")
        self.answer_with_return(app, "alert")
        self.assertEqual(self.accessibility_switch(), "(<true>,)")
        self.assertEqual(self.defaults().get("readPageAddresses"), "on")
        # Asked again, it only says it is on.
        self.tray().click("Read page addresses (Accessibility)…")
        self.answer_with_return(app, "alert")


if __name__ == "__main__":
    unittest.main()
