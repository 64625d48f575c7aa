"""The panel on a desktop of two monitors: it follows the primary one."""
import unittest

from harness import DesktopTest, PANEL_MAX_H, PANEL_W


class TwoMonitors(DesktopTest):
    xorg_monitors = [(1920, 1080), (1600, 900)]

    # (primary output, where its top-left corner is, its size)
    PRIMARIES = [("DUMMY1", (1920, 0), (1600, 900)), ("DUMMY0", (0, 0), (1920, 1080))]

    def expected_on(self, origin, size):
        h = min(PANEL_MAX_H, size[1])
        return (origin[0] + size[0] - PANEL_W, origin[1] + size[1] - h, PANEL_W, h)

    def test_lands_on_the_primary_monitor(self):
        for output, origin, size in self.PRIMARIES:
            with self.subTest(primary=output):
                self.new_session()
                self.desktop.set_primary(output)
                app = self.start_app()
                app.wait_geometry(self.expected_on(origin, size))

    def test_follows_the_primary_monitor_when_it_changes(self):
        (first, o1, s1), (second, o2, s2) = self.PRIMARIES
        self.desktop.set_primary(first)
        app = self.start_app()
        app.wait_geometry(self.expected_on(o1, s1))
        self.desktop.set_primary(second)
        app.wait_geometry(self.expected_on(o2, s2))


if __name__ == "__main__":
    unittest.main()
