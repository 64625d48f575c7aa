"""Where the panel sits and how the window manager is told to treat it."""
import re
import subprocess
import unittest

from harness import PROBE_HITS, DesktopTest, HERE, gi_python, spawn, stop_group, wait_for

HIT = (0x22, 0xaa, 0x55)  # the probe page's controls


class PanelPlacement(DesktopTest):
    def test_rests_on_the_bottom_right_of_the_work_area(self):
        app = self.start_app()
        app.wait_geometry(self.expected_frame(self.desktop.workarea()))

    def test_is_kept_above_on_every_workspace_and_out_of_task_lists(self):
        app = self.start_app()
        wid = app.panel()
        wanted = {"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"}
        state = wait_for(lambda: (lambda s: s if wanted <= s else None)(self.desktop.net_wm_state(wid)),
                         "the window manager to keep the panel above and out of task lists")
        # openbox shows "on every workspace" as desktop 0xFFFFFFFF rather than the sticky state.
        desktop = self.desktop.run("xprop", "-id", str(wid), "_NET_WM_DESKTOP").stdout
        self.assertTrue("STICKY" in state or "4294967295" in desktop, f"not on every workspace: {state} {desktop}")
        wm_class = self.desktop.run("xprop", "-id", str(wid), "WM_CLASS").stdout
        self.assertIn('"ostrel"', wm_class)

    def start_dock(self, side, thickness):
        dock = spawn([gi_python(), f"{HERE}/dock.py", side, str(thickness)], self.session.env,
                     stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop_group, dock)
        self.assertTrue(dock.stdout.readline().strip(), "the dock did not map")
        return dock

    # (side of the dock, corner the page asks for)
    DOCKS = [("bottom", None), ("left", "bl")]

    def test_moves_out_of_the_way_of_a_dock_that_comes_and_goes(self):
        for side, corner in self.DOCKS:
            with self.subTest(dock=side, corner=corner):
                self.new_session()
                if corner:
                    self.session.write_state(f'{{"corner": "{corner}"}}')
                full = self.desktop.workarea()
                app = self.start_app()
                app.wait_geometry(self.expected_frame(full, corner))
                dock = self.start_dock(side, 48)
                reduced = wait_for(lambda: (lambda a: a if a != full else None)(self.desktop.workarea()),
                                   "openbox to shrink the work area")
                self.assertEqual(reduced[3 if side == "bottom" else 2], full[3 if side == "bottom" else 2] - 48)
                app.wait_geometry(self.expected_frame(reduced, corner))
                stop_group(dock)
                wait_for(lambda: self.desktop.workarea() == full, "the work area to grow back")
                app.wait_geometry(self.expected_frame(full, corner))


class BesideFullScreen(DesktopTest):
    """A focused full-screen window: the window manager keeps it above every window it manages."""

    def pixel(self, x, y):
        out = self.desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1]).groups())

    def control_shows(self, app, name):
        ox, oy = app.origin()
        x, y, w, h = PROBE_HITS[name]
        return self.pixel(ox + x + 5, oy + y + 5) == HIT

    def test_the_resting_panel_stays_in_sight_and_the_keyboard_where_the_user_puts_it(self):
        app = self.start_app()
        panel = app.wait_hits()
        proc = spawn(["xterm", "-T", "full screen", "-fullscreen", "-e", "sleep", "600"], self.session.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        full = wait_for(lambda: self.desktop.visible_windows("^full screen$"), "the full-screen xterm")[0]
        wait_for(lambda: "FULLSCREEN" in self.desktop.net_wm_state(full), "the xterm to be full screen")
        wait_for(lambda: self.desktop.focused_window() == full, "the xterm to have the keyboard")
        wait_for(lambda: self.control_shows(app, "count"), "the panel over the full-screen xterm")

        app.click_control("count")
        self.session.wait_state(lambda s: len(s["clicks"]) == 1, "a click on the page")
        self.assertEqual(self.desktop.focused_window(), full, "a click on the panel took the keyboard")

        # Asked for, the keyboard comes to the panel, and the panel is still in sight.
        app.click_control("key")
        wait_for(lambda: self.desktop.focused_window() == panel, "the panel to get the keyboard")
        self.desktop.type_text("notes")
        self.session.wait_state(lambda s: s.get("typed") == "notes", "the typed text in the page")
        self.assertTrue(self.control_shows(app, "count"))

        # Back to the full-screen window, which rises again: the panel stays over it.
        self.desktop.click(100, 100)
        wait_for(lambda: self.desktop.focused_window() == full, "the keyboard back on the xterm")
        wait_for(lambda: self.control_shows(app, "count"), "the panel over the xterm again")
        app.click_control("count")
        self.session.wait_state(lambda s: len(s["clicks"]) == 2, "a second click on the page")
        self.assertEqual(self.desktop.focused_window(), full)

        # A field asks for the keyboard as it is pressed: the click, held as a hand holds it, still
        # lands, and so do the keys.
        ox, oy = app.origin()
        x, y, w, h = PROBE_HITS["typed"]
        self.desktop.run("xdotool", "mousemove", str(ox + x + w // 2), str(oy + y + h // 2),
                         "mousedown", "1", "sleep", "0.3", "mouseup", "1")
        self.session.wait_state(lambda s: s.get("fieldClicks") == 1, "the click on the field")
        wait_for(lambda: self.desktop.focused_window() == panel, "the panel to get the keyboard again")
        self.desktop.type_text(" more")
        self.session.wait_state(lambda s: s.get("typed") == "notes more", "more text in the page")


class ShortScreen(DesktopTest):
    """A screen lower than the panel's full height: the panel fits the work area."""

    screen = (1024, 600)

    def test_is_as_high_as_the_work_area(self):
        area = self.desktop.workarea()
        self.assertLess(area[3], 740)
        app = self.start_app()
        app.wait_geometry((area[0] + area[2] - 440, area[1], 440, area[3]))


if __name__ == "__main__":
    unittest.main()
