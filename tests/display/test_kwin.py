"""Ostrel on KWin: the window in front through its script, idle, the layer-shell panel, hot keys, hiding."""
import unittest

from harness import DEADLINE, wait_for
from wayland_support import WIDTH, HEIGHT, KwinTest

PANEL_W = 440
# evdev key codes
KEY_LEFTCTRL, KEY_LEFTALT, KEY_B, KEY_X = 29, 56, 48, 45


class OnKwin(KwinTest):
    def test_names_the_wayland_window_in_front_and_follows_its_title(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Probe", "kwin probe")
        s = self.wait_sample(talk, "a sample naming the window", title="kwin probe")
        self.assertTrue(s["appId"])
        self.session.start_window("org.ostrel.Other", "second window")
        self.wait_sample(talk, "the newly active window", title="second window")

    def test_the_script_is_loaded_while_ostrel_runs(self):
        app, talk = self.start_app()
        loaded = lambda: self.session.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded",
                                           "ostrel-activity").stdout.strip()
        self.assertEqual(loaded(), "(true,)")
        app.proc.terminate()
        app.proc.wait(timeout=DEADLINE)
        self.assertEqual(loaded(), "(false,)")

    def test_idle_time_rises_and_a_key_press_resets_it(self):
        app, talk = self.start_app()
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two seconds of rest")
        # The compositor tells rest to the second, so a sample a moment after
        # the press may already count one second of rest again.
        talk.set_mark()
        self.session.key(KEY_X)
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] <= 1, "the rest to start again")

    def panel_in_corner(self, pid, what):
        """The panel's (x, y, width, height) once it is a resting panel in the bottom-right corner."""
        def panel():
            w = next((w for w in self.session.windows().values() if w[0] == pid and w[3] == PANEL_W), None)
            if w is None:
                return None
            _, x, y, width, height, _, _ = w
            return (x, y, width, height) if x + width > WIDTH - 40 and y + height > HEIGHT - 40 else None

        x, y, width, height = wait_for(panel, what)
        self.assertTrue(x + width <= WIDTH and y + height <= HEIGHT, (x, y, width, height))
        return x, y, width, height

    def test_panel_is_a_layer_surface_in_the_corner(self):
        app, talk = self.start_app()
        self.panel_in_corner(app.proc.pid, "the panel in its corner among KWin's windows")
        # With no tray host on KWin's bus alone, the tray item waits for one without GTK complaining.
        self.assertFalse(app.logged("CRITICAL"), app.log)

    def test_control_alt_b_reaches_the_page_while_a_wayland_window_has_the_keyboard(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Probe", "typing here")
        wait_for(lambda: "ostrel" in self.session.call("org.kde.kglobalaccel", "/kglobalaccel",
                                                       "org.kde.KGlobalAccel.allMainComponents").stdout,
                 "Ostrel's shortcuts to be registered")
        self.session.key(KEY_LEFTCTRL, KEY_LEFTALT, KEY_B)
        talk.wait("probe", "the hot key in the page", hotkey="block")

    def test_clicks_on_the_transparent_part_reach_the_window_below(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Below", "below")
        self.session.start_window("org.ostrel.Other", "other")
        pid = app.proc.pid
        panel = wait_for(lambda: next((w for w in self.session.windows().values() if w[0] == pid and w[3] == PANEL_W),
                                      None), "the panel among KWin's windows")
        _, px, py, pw, ph, _, _ = panel
        below = self.session.windows()["below"]
        # Move "below" under the panel's transparent lower part, with "other" active.
        self.session.script('for (const w of all) if (String(w.caption) === "below") '
                            f'w.frameGeometry = {{x: {px - 100}, y: {py + ph - 300}, width: 400, height: 250}};')
        self.assertTrue(self.session.windows()["other"][6])
        self.session.click(px + 100, py + ph - 100)
        wait_for(lambda: self.session.windows()["below"][6] or None, "the click to activate the window below")

    def test_takeover_minimises_the_window_in_front_and_the_panel_returns(self):
        app, talk = self.start_app()
        before = self.panel_in_corner(app.proc.pid, "the panel in its corner")
        self.session.start_window("org.ostrel.Probe", "hide me")
        talk.wait("takeover", "the takeover", on=True)
        wait_for(lambda: self.session.windows()["hide me"][5] or None, "the window to be minimised")
        talk.wait("takeover", "the end of the takeover", on=False)
        self.assertEqual(self.panel_in_corner(app.proc.pid, "the panel back in its corner"), before)

    def test_a_window_report_from_another_process_is_refused_and_its_victim_is_never_hidden(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Victim", "victim")
        self.wait_sample(talk, "the victim in front", title="victim")
        victim_pid = self.session.windows()["victim"][0]
        self.session.start_window("org.ostrel.Probe", "working")
        self.wait_sample(talk, "the window worked in", title="working")
        # What the script sends, from a process that is not KWin: a made-up
        # window that would start a takeover, with the victim's pid.
        fake = self.session.call("org.ostrel.Ostrel", "/org/ostrel/Ostrel/KWin", "org.ostrel.KWinWindows.Activated",
                                 "hide me", "org.ostrel.Probe", "", str(victim_pid), "{00000000-fake}", check=False)
        self.assertIn("AccessDenied", fake.stderr)
        talk.set_mark()
        talk.wait(lambda m: m.get("t") == "sample", "a sample after the fake report")
        talk.wait(lambda m: m.get("t") == "sample", "another")
        self.assertEqual([m["s"]["title"] for m in talk.since_mark() if m.get("t") == "sample"
                          and m["s"]["title"] != "working"], [])
        self.assertEqual([m for m in talk.all() if m.get("t") == "takeover"], [])
        # A takeover of the window really in front hides that one alone.
        self.session.start_window("org.ostrel.Front", "hide me")
        talk.wait("takeover", "the takeover", on=True)
        wait_for(lambda: self.session.windows()["hide me"][5] or None, "the window in front to be minimised")
        # One script minimises every window of the application in front: had it taken the victim for one,
        # the victim would be minimised by now.
        self.assertFalse(self.session.windows()["victim"][5], "the victim was minimised")
        self.assertIn("which is not KWin", app.log)


if __name__ == "__main__":
    unittest.main()
