"""The panel on a desktop without a compositor, and as compositors come and go."""
import os
import re
import subprocess
import time
import unittest

from coach_support import CoachTest
from harness import PROBE_HITS, DesktopTest, scaled, spawn, stop_group, wait_for

ROOT = (0x33, 0x66, 0xcc)  # the desktop beneath, painted by xsetroot
HIT = (0x22, 0xaa, 0x55)   # the probe page's controls


class NoCompositor(DesktopTest):
    def setUp(self):
        super().setUp()
        self.desktop.run("xsetroot", "-solid", "#%02x%02x%02x" % ROOT)

    def pixel(self, x, y):
        out = self.desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1]).groups())


    def seen(self, app, points):
        ox, oy = app.origin()
        return [self.pixel(ox + x, oy + y) for x, y in points]

    def shot(self, app, name):
        shots = os.environ.get("OSTREL_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            x, y, w, h = self.desktop.geometry(app.panel())
            self.desktop.run("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                             os.path.join(shots, name + ".png"))

    def test_the_panel_is_cut_to_its_areas_and_follows_a_compositor(self):
        app = self.start_app()
        panel = app.panel()
        app.wait_hits()
        hits = sorted(PROBE_HITS.values())
        # A point in a control, one between two controls, one beside them, one near the panel's far corner.
        points = [(25, 95), (100, 110), (300, 60), (430, 700)]
        shaped = [HIT, ROOT, ROOT, ROOT]
        wait_for(lambda: self.desktop.bounding_shape(panel) == hits, "the panel cut to its controls")
        wait_for(lambda: self.seen(app, points) == shaped, "the page's controls over the desktop")
        self.shot(app, "no-compositor")

        compositor = spawn(["xcompmgr", "-n"], self.session.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        self.session.procs.append(compositor)
        wait_for(self.desktop.composited, "the compositor to run")
        _, _, w, h = self.desktop.geometry(panel)
        wait_for(lambda: self.desktop.bounding_shape(panel) == [(0, 0, w, h)], "the whole panel again")
        # Transparent now, and drawn by the compositor: the same picture.
        # Transparent now and blended by the compositor, which paints the desktop its own colour.
        beneath = lambda: self.pixel(5, 5)
        wait_for(lambda: self.seen(app, points) == [HIT] + [beneath()] * 3, "the transparent panel over the desktop")
        self.assertEqual(self.desktop.input_shape(panel), hits)

        stop_group(compositor)
        wait_for(lambda: not self.desktop.composited(), "the compositor to stop")
        wait_for(lambda: self.desktop.bounding_shape(panel) == hits, "the panel cut again")
        # A web view that once drew composited must still draw: WebKit would leave it black.
        wait_for(lambda: self.seen(app, points) == shaped, "the controls over the desktop again")
        self.assertTrue(app.alive())


def leap_ready_state(now_ms):
    """A block a few minutes in, its ladder one rung short of the whack, the last step two minutes ago."""
    start = now_ms - 5 * 60_000
    return {"v": 1, "welcomed": True, "session": {
        "since": start, "count": 0, "ms": 0, "task": {"id": "", "title": "Write the report", "hq": False},
        "project": "", "mins": 25, "brk": None,
        "block": {"phase": "run", "s": start, "planned": 25 * 60_000, "pausedMs": 0, "pausedSince": None,
                  "practice": False, "nudges": 3,
                  "esc": {"level": 3, "lastStepAt": now_ms - 2 * 60_000, "calmSince": None}}}}


class LeapWithoutCompositor(CoachTest):
    """The whack leap of the shipped page, drawn without a compositor."""

    def setUp(self):
        super().setUp()
        self.desktop.run("xsetroot", "-solid", "#%02x%02x%02x" % ROOT)

    def region(self, x, y, w, h):
        """The screen's pixels in a rectangle, as (r, g, b) tuples."""
        out = self.desktop.run("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                               "rgb:-", text=False).stdout
        return [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]

    def test_the_leaping_tavik_is_drawn_and_nothing_else_covers_the_screen(self):
        app, talk = self.start_coach(leap_ready_state(int(time.time() * 1000)))
        panel = app.panel()
        home = self.desktop.geometry(panel)
        # A distraction in front, small and out of the leap's way, climbs the last rung.
        xterm = spawn(["xterm", "-T", "YouTube", "-geometry", "20x4+0+0", "-e", "sleep", "600"], self.session.env,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(xterm)
        talk.wait("whack", "the page to start the whack", on=True)
        talk.set_mark()
        screen = (0, 0) + self.screen
        wait_for(lambda: self.desktop.geometry(panel) == screen, "the panel over the screen")

        # The leap lasts under three seconds; once it is over the panel goes home and takes clicks on its
        # areas again, so a look that ends after the page said so shows the panel at rest, not the leap.
        over = lambda: any(m.get("t") == "whack" and m.get("on") is False for m in talk.since_mark())
        # Each look: the window's drawn parts, and what the screen shows inside them.
        looks = []
        def look():
            if over():
                return True
            shape = self.desktop.bounding_shape(panel)
            clicks = self.desktop.input_shape(panel)
            if shape:
                # The whole cut at once: the leap's area reaches ahead of the tavik, which may be in any part.
                x0, y0 = min(r[0] for r in shape), min(r[1] for r in shape)
                x1, y1 = max(r[0] + r[2] for r in shape), max(r[1] + r[3] for r in shape)
                pixels = self.region(x0, y0, x1 - x0, y1 - y0)
                inside = [pixels[(y - y0) * (x1 - x0) + (x - x0)] for rx, ry, rw, rh in shape
                          for y in range(ry, ry + rh) for x in range(rx, rx + rw)]
                # The page's word that the leap is over is logged as the app takes it: it may reach this
                # test a moment after the panel took clicks again.
                if clicks:
                    try:
                        return wait_for(over, "the leap's end to be logged", timeout=scaled(0.5), interval=0.05)
                    except AssertionError:
                        self.assertEqual(clicks, [], "the leap takes a click")
                if over():
                    return True
                looks.append((shape, inside))
            return len(looks) >= 6
        wait_for(look, "the leap to be drawn a few times", interval=0.1)
        app.wait_geometry(home)
        self.assertGreaterEqual(len(looks), 3, "the leap was over before it was seen three times")

        area = self.screen[0] * self.screen[1]
        for shape, pixels in looks:
            drawn = sum(w * h for _, _, w, h in shape)
            self.assertLess(drawn, area // 8, f"a large part of the screen is covered: {shape}")
            # The frog's skin is green; a web view drawing nothing inside a shape leaves it black.
            green = sum(1 for r, g, b in pixels if g > r + 40 and g > b + 40)
            largest = max(w * h for _, _, w, h in shape)
            self.assertGreater(green, largest // 10, f"no tavik inside {shape}")
        # It leapt: not all in the corner it started from.
        self.assertGreater(len({tuple(s[0][:2]) for s, _ in looks}), 2)
        self.assertTrue(app.alive())


if __name__ == "__main__":
    unittest.main()
