"""Ostrel on sway: the window in front, idle time, the layer-shell panel, hot keys and hiding."""
import unittest

from harness import wait_for
from wayland_support import WIDTH, SwayTest

# The panel is 440 wide and rests against the right edge of the screen,
# within its margin; the page's block sits at (20, 20) in it.
PANEL_W = 440


def in_corner(block):
    return WIDTH - 40 <= block[0] - 20 + PANEL_W <= WIDTH


class OnSway(SwayTest):
    def test_names_the_wayland_window_in_front_and_its_title(self):
        self.session.start_terminal("org.ostrel.Probe", "probe title")
        app, talk = self.start_app()
        s = self.wait_sample(talk, "a sample naming the terminal", appId="org.ostrel.Probe")
        self.assertEqual(s["title"], "probe title")
        self.assertEqual(s["app"], "org.ostrel.Probe")  # no desktop entry: the id is its name

    def test_idle_time_rises_and_a_key_press_resets_it(self):
        self.session.start_terminal("org.ostrel.Probe", "idle")
        app, talk = self.start_app()
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two seconds of rest")
        # The compositor tells rest to the second, so a sample a moment after
        # the press may already count one second of rest again.
        talk.set_mark()
        self.session.run("wtype", "x")
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] <= 1, "the rest to start again")

    def test_panel_sits_in_its_corner_above_a_tiled_window_and_passes_clicks(self):
        self.session.start_terminal("org.ostrel.Left", "left")
        self.session.start_terminal("org.ostrel.Right", "right")
        app, talk = self.start_app()
        x, y = self.wait_block("in the bottom right corner above the windows", in_corner)
        right, _, _ = self.session.views()["org.ostrel.Right"]
        self.assertGreaterEqual(x, right["x"])
        self.session.click(100, 100)
        self.assertEqual(self.session.focused(), "org.ostrel.Left")
        # Below the block, inside the panel's frame but on its transparent part.
        self.session.click(x + 100, y + 200)
        wait_for(lambda: self.session.focused() == "org.ostrel.Right" or None,
                 "the click on the transparent part to reach the window below")
        # On the block the panel takes the click: the focus stays where it was. sway focuses what a press
        # lands on while it carries out the command, so the tree read after it shows where the press went.
        self.session.click(100, 100)
        wait_for(lambda: self.session.focused() == "org.ostrel.Left" or None, "the left window to have the focus")
        self.session.click(x + 100, y + 20)
        self.assertEqual(self.session.focused(), "org.ostrel.Left")
        # sway has no tray host: the tray item waits for one without GTK complaining.
        self.assertFalse(app.logged("CRITICAL"), app.log)

    def test_the_bound_command_reaches_the_page_as_the_hot_key(self):
        self.session.start_terminal("org.ostrel.Probe", "keys")
        app, talk = self.start_app()
        # What `ostrel --action block` sends, as a sway binding would run it.
        self.session.run("gdbus", "call", "--session", "--dest", "org.ostrel.Ostrel", "--object-path",
                         "/org/ostrel/Ostrel", "--method", "org.ostrel.Ostrel.Action", "block")
        talk.wait("probe", "the hot key in the page", hotkey="block")

    def test_takeover_hides_the_window_in_front_and_the_panel_returns(self):
        self.session.start_terminal("org.ostrel.Probe", "hide me")
        app, talk = self.start_app()
        before = self.wait_block("in its corner", in_corner)
        talk.wait("takeover", "the takeover", on=True)
        wait_for(lambda: self.session.views()["org.ostrel.Probe"][2] or None, "the window in the scratchpad")
        talk.wait("takeover", "the end of the takeover", on=False)
        self.assertEqual(self.wait_block("back in its corner", lambda b: b == before), before)


class TwoOutputs(SwayTest):
    outputs = 2

    def test_takeover_covers_the_other_output_and_uncovers_it_after(self):
        # A white window on the second output, then the one to hide on the first.
        self.session.run("swaymsg", "workspace", "2")
        self.session.start_terminal("org.ostrel.White", "white", "-o", "colors.background=ffffff")
        self.session.run("swaymsg", "workspace", "1")
        self.session.run("swaymsg", "seat", "seat0", "cursor", "set", "100", "100")
        app, talk = self.start_app()
        self.assertGreater(self.session.brightness("HEADLESS-2"), 200)
        self.session.start_terminal("org.ostrel.Probe", "hide me")
        talk.wait("takeover", "the takeover", on=True)
        wait_for(lambda: self.session.brightness("HEADLESS-2") < 60 or None, "the second output to be covered")
        talk.wait("takeover", "the end of the takeover", on=False)
        wait_for(lambda: self.session.brightness("HEADLESS-2") > 200 or None, "the cover to go")


if __name__ == "__main__":
    unittest.main()
