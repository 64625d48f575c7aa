"""Web addresses open in the default browser, text goes to the clipboard, and
the panel keeps its page throughout."""
import os
import unittest

from harness import PROBE_PAGE, DesktopTest, wait_for


class Outside(DesktopTest):
    def setUp(self):
        super().setUp()
        self.opened_log = self.session.install_fake_browser()
        self.app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the page to load")
        self.app.wait_hits()

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def assert_page_kept(self):
        # A click still reaches the same page, from the same load.
        before = len(self.session.state()["clicks"])
        self.app.click_control("count")
        state = self.session.wait_state(lambda s: len(s["clicks"]) == before + 1, "a click on the page")
        self.assertEqual(state["clicks"][-1][2], 1, "the page was loaded again")
        self.assertEqual(state["href"], "file://" + PROBE_PAGE)

    # (control clicked, the addresses the browser must be asked for)
    WAYS_OUT = [
        ("link", ["https://example.test/link?n=1"]),
        ("blank", ["https://example.test/blank"]),
        # The control first posts an ftp address, which must not be opened.
        ("open", ["https://example.test/message"]),
    ]

    def test_web_addresses_open_in_the_browser_not_the_panel(self):
        expected = []
        for control, urls in self.WAYS_OUT:
            with self.subTest(control=control):
                self.app.click_control(control)
                expected += urls
                wait_for(lambda: len(self.opened()) >= len(expected), f"the browser to open {urls}")
                self.assertEqual(self.opened(), expected)
                self.assert_page_kept()
        self.assertTrue(self.app.alive())

    def test_a_link_to_a_local_file_opens_in_the_panel(self):
        self.app.click_control("local")
        self.session.wait_state(lambda s: s["href"] == "file://" + PROBE_PAGE + "?again", "the linked page to load")
        self.assertEqual(self.opened(), [])

    def test_copy_puts_the_text_on_the_clipboard(self):
        self.app.click_control("copy")
        text = wait_for(lambda: (lambda t: t if t else None)(self.desktop.clipboard()), "text on the clipboard")
        self.assertEqual(text, "focus \u2713 1")


if __name__ == "__main__":
    unittest.main()
