"""Control+Alt+B and the armed Space reach the page from anywhere; the
panel's own shortcuts work while it has the keyboard."""
import unittest

from harness import wait_for
from shell_support import KeyRecorder, ShellTest


class HotKeys(ShellTest):
    def setUp(self):
        super().setUp()
        # The user's own work, with the keyboard.
        self.work = KeyRecorder(self.desktop)
        self.addCleanup(self.work.close)
        self.desktop.click(100, 100)
        wait_for(lambda: self.desktop.focused_window() == self.work.wid, "the work window to get the focus")

    def hotkeys(self, talk):
        return [m["hotkey"] for m in talk.all() if m.get("t") == "probe" and "hotkey" in m]

    def wait_log(self, app, text):
        wait_for(lambda: any(text in line for line in app.stderr_lines), f"the app to log {text!r}")

    def test_control_alt_b_reaches_the_page_and_focuses_the_panel(self):
        app, talk = self.start_shell()
        self.wait_log(app, "hot key 1 grabbed")
        self.assertEqual(self.desktop.focused_window(), self.work.wid)
        self.desktop.run("xdotool", "key", "ctrl+alt+b")
        wait_for(lambda: self.hotkeys(talk) == ["block"], "the page to hear the block key")
        wait_for(lambda: self.desktop.focused_window() == app.panel(), "the panel to get the focus")
        # Again, from the panel itself this time.
        self.desktop.run("xdotool", "key", "ctrl+alt+b")
        wait_for(lambda: self.hotkeys(talk) == ["block", "block"], "the page to hear it again")
        # The modifiers go down before the grab takes the B.
        self.assertNotIn("b", self.work.keys, "the grabbed B reached the work window")

    def test_armed_space_goes_to_the_page_once_then_back_to_the_user(self):
        app, talk = self.start_shell()
        self.click_control(app, "strike")
        talk.wait("strike", "the page to arm the Space key", on=True)
        self.wait_log(app, "hot key 2 grabbed")
        self.assertEqual(self.desktop.focused_window(), self.work.wid, "a click on the panel took the focus")

        self.desktop.run("xdotool", "key", "space")
        wait_for(lambda: self.hotkeys(talk) == ["block"], "the page to hear the Space key")
        self.desktop.run("xdotool", "key", "space")
        wait_for(lambda: self.work.keys == ["space"], "the next Space to reach the work window")
        self.assertEqual(self.hotkeys(talk), ["block"], "the page heard the second Space")
        self.assertEqual(self.desktop.focused_window(), self.work.wid)


class PanelShortcuts(ShellTest):
    def focus_panel(self, app, talk):
        self.click_control(app, "key")
        talk.wait("key", "the page to ask for the keyboard")
        wait_for(lambda: self.desktop.focused_window() == app.panel(), "the panel to get the focus")

    def test_select_all_and_copy_reach_the_page(self):
        app, talk = self.start_shell()
        self.focus_panel(app, talk)
        self.desktop.run("xdotool", "key", "--delay", "40", "ctrl+a", "ctrl+c")
        wait_for(lambda: self.desktop.clipboard() == "focus text", "the field's text on the clipboard")

    def test_ctrl_q_quits(self):
        app, talk = self.start_shell()
        self.focus_panel(app, talk)
        self.desktop.run("xdotool", "key", "ctrl+q")
        wait_for(lambda: not app.alive(), "the app to quit")
        self.assertEqual(app.proc.returncode, 0)


if __name__ == "__main__":
    unittest.main()
