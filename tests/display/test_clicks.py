"""Clicks land on the page's controls and pass through everywhere else."""
import unittest

from harness import PROBE_HITS, ClickRecorder, DesktopTest, wait_for


class ClickThrough(DesktopTest):
    def setUp(self):
        super().setUp()
        self.below = ClickRecorder(self.desktop, *self.screen)
        self.addCleanup(self.below.close)
        self.app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the page to load")
        self.panel = self.app.wait_hits()
        self.ox, self.oy = self.app.origin()

    def assert_landed(self, clicks):
        """clicks: [(x, y, "page" | "below")] in panel coordinates, in the order made."""
        on_page = [[x, y] for x, y, where in clicks if where == "page"]
        below = [(self.ox + x, self.oy + y) for x, y, where in clicks if where == "below"]
        try:
            wait_for(lambda: len(self.page_clicks()) >= len(on_page) and len(self.below.presses) >= len(below),
                     "every click to arrive")
        except AssertionError:
            pass  # the comparison below shows which ones went astray
        # Both sides have seen all their clicks; anything extra would be a misdelivery.
        self.assertEqual(self.page_clicks(), on_page, "clicks on the page")
        self.assertEqual(self.below.presses, below, "clicks below the panel")

    def page_clicks(self):
        state = self.session.state()
        return [c[:2] for c in state["clicks"]] if state else []

    def sentinel(self):
        """A last click on each side, so that everything clicked before has arrived."""
        return [(120, 60, "page"), (300, 600, "below")]

    def click_all(self, clicks):
        for x, y, _ in clicks:
            self.desktop.click(self.ox + x, self.oy + y)

    def test_the_input_shape_is_the_union_of_the_hit_rectangles(self):
        self.assertEqual(self.desktop.input_shape(self.panel), sorted(PROBE_HITS.values()))

    def test_the_shape_follows_new_hit_rectangles(self):
        self.app.click_control("shrink")
        self.app.wait_hits([PROBE_HITS["count"]])
        # Where the controls were, clicks now pass through.
        x, y, w, h = PROBE_HITS["shrink"]
        clicks = [(x + 10, y + 10, "below"), (20, 60, "page"), (x + w - 1, y + h - 1, "below")] + self.sentinel()
        self.click_all(clicks)
        self.assert_landed(clicks)

    # Points just inside and just outside each edge of the count button
    # (x 20..219, y 20..99 in the panel), and some well away from it.
    POINTS = [
        (20, 60, "page"), (19, 60, "below"),
        (219, 60, "page"), (220, 60, "below"),
        (120, 20, "page"), (120, 19, "below"),
        (120, 99, "page"), (120, 100, "below"),
        (20, 20, "page"), (219, 99, "page"),
        (120, 110, "below"),  # between two controls
        (400, 60, "below"), (439, 739, "below"), (0, 0, "below"),
    ]

    def test_each_point_goes_to_its_own_side(self):
        # The pointer starts away from the panel, so each click follows a move.
        self.desktop.move(5, 5)
        clicks = self.POINTS + self.sentinel()
        self.click_all(clicks)
        self.assert_landed(clicks)

    def test_clicks_right_after_crossing_an_edge_land_on_the_new_side(self):
        # Back and forth across every edge, with no pause between moving and
        # clicking: a panel that decides by polling the pointer gets these wrong.
        edges = [(self.POINTS[i], self.POINTS[i + 1]) for i in range(0, 8, 2)]
        clicks = []
        for _ in range(3):
            for inside, outside in edges:
                clicks += [inside, outside]
        self.desktop.move(self.ox + 19, self.oy + 60)
        clicks += self.sentinel()
        self.click_all(clicks)
        self.assert_landed(clicks)


if __name__ == "__main__":
    unittest.main()
