"""The panel on a desktop without a compositor, and as compositors come and go."""
import os
import re
import subprocess
import unittest

from harness import PROBE_HITS, DesktopTest, gi_python, spawn, stop_group, wait_for

ROOT = (0x33, 0x66, 0xcc)  # the desktop beneath, painted by xsetroot
HIT = (0x22, 0xaa, 0x55)   # the probe page's controls


class NoCompositor(DesktopTest):
    def setUp(self):
        super().setUp()
        self.desktop.run("xsetroot", "-solid", "#%02x%02x%02x" % ROOT)

    def pixel(self, x, y):
        out = self.desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1]).groups())

    def compositing(self):
        script = ("import gi; gi.require_version('Gdk', '3.0'); from gi.repository import Gdk; "
                  "print(Gdk.Screen.get_default().is_composited())")
        return self.desktop.run(gi_python(), "-c", script, check=False).stdout.strip() == "True"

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
        wait_for(self.compositing, "the compositor to run")
        _, _, w, h = self.desktop.geometry(panel)
        wait_for(lambda: self.desktop.bounding_shape(panel) == [(0, 0, w, h)], "the whole panel again")
        # Transparent now, and drawn by the compositor: the same picture.
        # Transparent now and blended by the compositor, which paints the desktop its own colour.
        beneath = lambda: self.pixel(5, 5)
        wait_for(lambda: self.seen(app, points) == [HIT] + [beneath()] * 3, "the transparent panel over the desktop")
        self.assertEqual(self.desktop.input_shape(panel), hits)

        stop_group(compositor)
        wait_for(lambda: not self.compositing(), "the compositor to stop")
        wait_for(lambda: self.desktop.bounding_shape(panel) == hits, "the panel cut again")
        # A web view that once drew composited must still draw: WebKit would leave it black.
        wait_for(lambda: self.seen(app, points) == shaped, "the controls over the desktop again")
        self.assertTrue(app.alive())


if __name__ == "__main__":
    unittest.main()
