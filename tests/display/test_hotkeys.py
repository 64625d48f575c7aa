"""Control+Alt+B and the armed Space reach the page from anywhere; the
panel's own shortcuts work while it has the keyboard."""
import ctypes
import unittest

from harness import ClickRecorder, _xlib, scaled, wait_for
from shell_support import ShellTest


class HotKeys(ShellTest):
    def setUp(self):
        super().setUp()
        # The user's own work, with the keyboard.
        self.work = ClickRecorder(self.desktop, 600, 400, keyboard=True)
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

    def test_control_alt_b_works_with_caps_lock_and_num_lock_on(self):
        app, talk = self.start_shell()
        self.wait_log(app, "hot key 1 grabbed")
        self.desktop.run("xdotool", "key", "Caps_Lock", "Num_Lock")
        self.addCleanup(self.desktop.run, "xdotool", "key", "Caps_Lock", "Num_Lock")
        self.desktop.run("xdotool", "key", "ctrl+alt+b")
        wait_for(lambda: self.hotkeys(talk) == ["block"], "the page to hear the block key")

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

    def test_quitting_while_armed_gives_space_back(self):
        app, talk = self.start_shell()
        self.click_control(app, "strike")
        self.wait_log(app, "hot key 2 grabbed")
        self.tray().click("Quit Ostrel")
        wait_for(lambda: not app.alive(), "the app to quit")
        self.desktop.run("xdotool", "key", "space")
        wait_for(lambda: self.work.keys == ["space"], "Space to reach the work window")

    def test_a_combination_held_elsewhere_is_done_without(self):
        x11, _ = _xlib()
        dpy = x11.XOpenDisplay(self.desktop.display.encode())
        self.addCleanup(x11.XCloseDisplay, dpy)
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        control_alt = (1 << 2) | (1 << 3)
        keycode = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(b"b"))
        x11.XGrabKey(dpy, keycode, control_alt, x11.XDefaultRootWindow(dpy), 0, 1, 1)
        x11.XSync(dpy, 0)

        app, talk = self.start_shell()
        self.wait_log(app, "hot key 1 not available")
        self.click_control(app, "strike")
        self.wait_log(app, "hot key 2 grabbed")
        self.desktop.run("xdotool", "key", "space")
        wait_for(lambda: self.hotkeys(talk) == ["block"], "the armed Space to work all the same")
        self.assertTrue(app.alive())


class KeyboardMapping(ShellTest):
    """A new keyboard mapping moves B to another key; the grab follows it."""

    def test_control_alt_b_follows_b_to_its_new_key(self):
        app, talk = self.start_shell()
        grabs = lambda: sum("hot key 1 grabbed" in line for line in app.stderr_lines)
        wait_for(lambda: grabs() >= 1, "the grab")
        before = self.desktop.run("xmodmap", "-pke").stdout
        old = next(line.split()[1] for line in before.splitlines() if line.split()[3:4] == ["b"])
        spare = next(line.split()[1] for line in before.splitlines() if len(line.split()) == 3)
        self.addCleanup(self.desktop.run, "xmodmap", "-e", f"keycode {spare} =", "-e", f"keycode {old} = b B")
        # Other mapping changes (a keyboard set up late, xdotool's own) re-grab too:
        # only a grab after this change counts.
        grabbed_before = grabs()
        self.desktop.run("xmodmap", "-e", f"keycode {old} =", "-e", f"keycode {spare} = b B")
        wait_for(lambda: grabs() > grabbed_before, "the grab again")

        heard = lambda: [m for m in talk.all() if m.get("hotkey") == "block"]

        def press_heard():
            # xmodmap's changes arrive as several mapping events; a press that
            # slips between a release and the grab after it is lost, so press
            # until one is heard.
            self.desktop.run("xdotool", "key", "ctrl+alt+b")
            return wait_for(heard, "the block key", timeout=scaled(2))

        wait_for(press_heard, "the page to hear the block key")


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
