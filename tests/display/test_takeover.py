"""Takeover and whack mode on a desktop of two monitors, and the red flash over both."""
import os
import re
import subprocess
import time
import unittest

from focus_support import FocusTest, RootWatcher
from harness import scaled, spawn, wait_for

MONITORS = [(1920, 1080), (1600, 900)]
FRAMES = [(0, 0, 1920, 1080), (1920, 0, 1600, 900)]


class TwoMonitors(FocusTest):
    xorg_monitors = MONITORS

    def start_on(self, primary):
        """The app with its panel on monitor `primary`, and an xterm in front on the other one."""
        self.desktop.set_primary(f"DUMMY{primary}")
        other = FRAMES[1 - primary]
        xterm = self.start_xterm("busy shell", geometry=f"80x24+{other[0] + 60}+{other[1] + 60}")
        app, talk = self.start_effects()
        self.activate(xterm)
        self.wait_sample(talk, "the xterm to be seen", title="busy shell")
        return app, talk, xterm

    def covers(self):
        return sorted(self.desktop.geometry(w) for w in self.windows_named("Ostrel cover"))

    def pixel(self, x, y):
        out = self.desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out).groups())

    def test_takeover_fills_the_panels_monitor_and_covers_the_other(self):
        for primary in (0, 1):
            with self.subTest(primary=primary):
                self.new_session()
                app, talk, xterm = self.start_on(primary)
                wid = app.panel()
                home = self.desktop.geometry(wid)
                self.press(app, "takeover")
                wait_for(lambda: self.desktop.geometry(wid) == FRAMES[primary], "the panel to fill its monitor")
                wait_for(lambda: self.covers() == [FRAMES[1 - primary]], "one cover on the other monitor")
                other = FRAMES[1 - primary]
                # No compositor runs here: the cover is its colour, unblended.
                self.assertEqual(self.pixel(other[0] + 300, other[1] + 300), (10, 28, 20))
                wait_for(lambda: self.active_window() == wid, "the panel to take the keyboard")
                wait_for(lambda: "HIDDEN" in self.window_state(xterm), "the xterm to be minimised")
                self.assertEqual(self.desktop.input_shape(wid), [(0, 0) + FRAMES[primary][2:]])

                talk.set_mark()
                self.press(app, "off", origin=FRAMES[primary][:2])
                app.wait_geometry(home)
                wait_for(lambda: self.covers() == [], "the cover to go")
                self.assertIn("HIDDEN", self.window_state(xterm), "a minimised window stays minimised")
                self.wait_sample(talk, "samples to come again")

    def test_ending_a_takeover_gives_the_keyboard_back(self):
        app, talk, xterm = self.start_on(0)
        wid = app.panel()
        self.press(app, "stay")
        wait_for(lambda: self.active_window() == wid, "the panel to take the keyboard")
        self.press(app, "off", origin=FRAMES[0][:2])
        wait_for(lambda: self.active_window() == xterm, "the xterm to have the keyboard again")
        self.assertNotIn("HIDDEN", self.window_state(xterm))

    def test_after_a_takeover_that_hid_the_app_typing_reaches_the_next_window(self):
        typed = os.path.join(self.session.tmp, "typed.txt")
        proc = spawn(["xterm", "-T", "next shell", "-geometry", "80x24+60+60", "-e", "sh", "-c",
                      f'read line; echo "$line" > "{typed}"; sleep 600'], self.session.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        below = self.wait_window("next shell")
        app, talk, xterm = self.start_on(0)
        wid = app.panel()
        self.press(app, "takeover")
        wait_for(lambda: self.active_window() == wid, "the panel to take the keyboard")
        wait_for(lambda: "HIDDEN" in self.window_state(xterm), "the app in front to be minimised")
        self.press(app, "off", origin=FRAMES[0][:2])
        wait_for(lambda: self.active_window() == below, "the next window to have the keyboard")
        # The terminal takes Ctrl+Q as its own (flow control) and keeps the line.
        self.desktop.type_text("one")
        self.desktop.run("xdotool", "key", "ctrl+q")
        self.desktop.type_text("two")
        self.desktop.run("xdotool", "key", "Return")
        wait_for(lambda: os.path.exists(typed) and open(typed).read() == "onetwo\n", "the typing to reach the xterm")
        self.assertTrue(app.alive(), "Ctrl+Q went to the xterm, not to Ostrel")

    def stacking(self):
        """Managed windows from bottom to top."""
        out = self.desktop.xprop_root("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def test_takeover_rises_above_a_focused_full_screen_window(self):
        self.desktop.set_primary("DUMMY0")
        app, talk = self.start_effects()
        wid = app.panel()
        self.desktop.move(100, 100)  # the takeover fills the monitor under the pointer
        # The page starts the takeover once it sees this title in front.
        proc = spawn(["xterm", "-T", "take over now", "-fullscreen", "-e", "sleep", "600"], self.session.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        full = wait_for(lambda: self.desktop.visible_windows("^take over now$"), "the full-screen xterm")[0]
        wait_for(lambda: "FULLSCREEN" in self.window_state(full), "the xterm to be full screen")
        talk.wait("takeover", "the page to start the takeover", on=True)
        wait_for(lambda: self.desktop.geometry(wid) == FRAMES[0], "the panel to fill its monitor")
        wait_for(lambda: self.stacking().index(wid) > self.stacking().index(full), "the panel over the xterm")
        self.assertEqual(self.active_window(), wid)

    def test_no_samples_during_a_takeover(self):
        app, talk, xterm = self.start_on(0)
        self.press(app, "stay")
        talk.wait("takeover", "the takeover message")
        wait_for(lambda: self.covers(), "the cover")
        talk.set_mark()
        # Two ticks of the sampler go by under the cover; the sentinel then comes after any sample they sent.
        time.sleep(2.2)
        self.sentinel(talk)
        self.assertEqual([m for m in talk.since_mark() if m.get("t") == "sample"], [])

    def test_whack_fills_the_monitor_and_lets_clicks_through(self):
        app, talk, xterm = self.start_on(1)
        wid = app.panel()
        home = self.desktop.geometry(wid)
        self.press(app, "whack")
        wait_for(lambda: self.desktop.geometry(wid) == FRAMES[1], "the panel to fill its monitor")
        self.assertEqual(self.desktop.input_shape(wid), [])
        self.assertEqual(self.covers(), [])
        app.wait_geometry(home)

    def flash_over_both_monitors(self, app):
        watcher = RootWatcher(self.desktop, self.session.procs)
        self.press(app, "flash")
        screens = lambda: sorted(g for seen, _ in watcher.popups().values() for g in seen if g in FRAMES)
        wait_for(lambda: screens() == sorted(FRAMES), "a flash window on each monitor")
        wait_for(lambda: all(gone for _, gone in watcher.popups().values()), "the flashes to go", timeout=scaled(3))
        # The app logs each flash's end just before its window goes; the log is read on another thread.
        flashes_over = lambda: sum(1 for line in list(app.stderr_lines) if line.endswith("flash over"))
        wait_for(lambda: flashes_over() >= 2 or None, "both flashes to log their end", timeout=scaled(3))
        self.assertEqual(flashes_over(), 2)

    def test_flash_covers_both_monitors_then_goes(self):
        app, talk, xterm = self.start_on(0)
        self.flash_over_both_monitors(app)

    def test_quitting_during_a_takeover_leaves_nothing_behind(self):
        app, talk, xterm = self.start_on(0)
        self.press(app, "stay")
        wait_for(lambda: self.covers(), "the cover")
        self.press(app, "flash", origin=FRAMES[0][:2])
        app.proc.terminate()
        self.assertEqual(app.proc.wait(10), 0)
        self.assertEqual(self.covers(), [])
        self.assertEqual(self.windows_named("Ostrel flash"), [])

    def test_with_a_compositor_the_flash_fades_over_both_monitors(self):
        compositor = spawn(["xcompmgr", "-n"], self.session.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        self.session.procs.append(compositor)
        wait_for(self.desktop.composited, "the compositor to run")
        app, talk, xterm = self.start_on(1)
        self.flash_over_both_monitors(app)



if __name__ == "__main__":
    unittest.main()
