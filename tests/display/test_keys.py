"""The panel takes the keyboard only when the page asks for it."""
import unittest

from harness import ClickRecorder, DesktopTest, wait_for


class Keys(DesktopTest):
    def test_keys_reach_the_page_only_after_it_asks(self):
        # A window with the focus, as the user's own work would have.
        below = ClickRecorder(self.desktop, *self.screen)
        self.addCleanup(below.close)
        self.desktop.click(300, 300)
        wait_for(lambda: below.presses, "the window below to be clicked")
        work = wait_for(self.desktop.focused_window, "a focused window")

        app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the page to load")
        panel = app.wait_hits()
        self.assertEqual(self.desktop.focused_window(), work, "the panel took the focus when it appeared")
        app.click_control("count")
        self.session.wait_state(lambda s: len(s["clicks"]) == 1, "a click on the page")
        self.assertEqual(self.desktop.focused_window(), work, "a click on the panel took the focus")

        app.click_control("key")
        wait_for(lambda: self.desktop.focused_window() == panel, "the panel to get the focus")
        self.desktop.type_text("deep work")
        self.session.wait_state(lambda s: s.get("typed") == "deep work", "the typed text in the page")

        # Once the user turns back to their work, clicks on the panel leave the focus there.
        self.desktop.click(300, 300)
        wait_for(lambda: self.desktop.focused_window() == work, "the focus back on the window below")
        app.click_control("count")
        self.session.wait_state(lambda s: len(s["clicks"]) == 2, "a second click on the page")
        self.assertEqual(self.desktop.focused_window(), work, "the panel kept taking the focus")


if __name__ == "__main__":
    unittest.main()
