"""What the page finds at boot, and how its saved state survives restarts and crashes."""
import os
import re
import signal
import unittest

from harness import PROBE_PAGE, DesktopTest, wait_for


def without_boot(state):
    return {k: v for k, v in state.items() if k != "boot"}


class BootAndSave(DesktopTest):
    def test_first_start_has_no_saved_state(self):
        app = self.start_app()
        state = self.session.wait_state(lambda s: s["loads"] == 1, "the page to save on load")
        self.assertEqual(state["bootType"], "undefined")
        self.assertEqual(state["href"], "file://" + PROBE_PAGE)
        app.panel()

    def test_saved_state_is_the_next_starts_boot_state(self):
        app = self.start_app()
        first = self.session.wait_state(lambda s: s["loads"] == 1, "the first load's save")
        with open(self.session.state_file) as f:
            self.assertNotIn("\n", f.read().strip(), "the state file is not compact")
        app.stop()
        self.start_app()
        second = self.session.wait_state(lambda s: s["loads"] == 2, "the second load's save")
        self.assertEqual(second["boot"], without_boot(first))

    # What a state file may hold, and what the page must find as TAVIK_BOOT.
    STATE_FILES = [
        ("object", '{"loads": 4, "note": "caf\\u00e9 \\u2713 \\u2028 </script>", "n": [1, 2.5, null]}',
         {"loads": 4, "note": "caf\u00e9 \u2713 \u2028 </script>", "n": [1, 2.5, None]}),
        ("code after an object", '{"a": 1}; window.TAVIK_INJECTED = 1; ({"b": 2}', None),
        ("code inside braces", '{window.TAVIK_INJECTED = 1}', None),
        ("list", '[1, 2]', None),
        ("cut short", '{"loads": 4', None),
        ("empty", '', None),
        ("not text", '{"a": "\xff\xfe"}'.encode("latin-1"), None),
    ]

    def test_only_a_json_object_reaches_the_page(self):
        for name, content, boot in self.STATE_FILES:
            with self.subTest(state_file=name):
                self.new_session()
                if isinstance(content, bytes):
                    os.makedirs(os.path.dirname(self.session.state_file), exist_ok=True)
                    with open(self.session.state_file, "wb") as f:
                        f.write(content)
                else:
                    self.session.write_state(content)
                self.start_app()
                state = self.session.wait_state(lambda s: "href" in s, "the page to save on load")
                self.assertEqual(state["injected"], "undefined", "the state file ran as code")
                if boot is None:
                    self.assertEqual(state["bootType"], "undefined")
                else:
                    self.assertEqual(state["boot"], boot)


class WebProcessCrash(DesktopTest):
    def test_killed_web_process_brings_the_page_back_with_the_last_state(self):
        app = self.start_app()
        self.session.wait_state(lambda s: s["loads"] == 1, "the first load")
        panel = app.wait_hits()
        # State saved after the load, so a reload from the first save would lose it.
        app.click_control("count")
        clicked = self.session.wait_state(lambda s: len(s["clicks"]) == 1, "the click to be saved")
        web = wait_for(app.web_process, "the web process")
        os.kill(web, signal.SIGKILL)
        reloaded = self.session.wait_state(lambda s: s["loads"] == 2, "the page to load again")
        self.assertEqual(reloaded["boot"], without_boot(clicked))
        self.assertEqual(reloaded["clicks"], clicked["clicks"])
        new_web = wait_for(app.web_process, "a new web process")
        self.assertNotEqual(new_web, web)
        self.assertTrue(app.alive())
        self.assertEqual(app.panel(), panel)
        # The reloaded page is live in the same panel: it takes clicks again.
        app.wait_hits()
        app.click_control("count")
        again = self.session.wait_state(lambda s: len(s["clicks"]) == 2, "a click on the reloaded page")
        self.assertEqual(again["clicks"][1][2], 2)


class WebProcessThatCannotStart(DesktopTest):
    def test_is_started_again_less_and_less_often_and_ostrel_stays(self):
        # Without an EGL vendor the web process aborts as it starts.
        self.session.env["__EGL_VENDOR_LIBRARY_DIRS"] = os.path.join(self.session.tmp, "no-egl")
        app = self.start_app()
        ends = lambda: sum("web process ended" in line for line in list(app.stderr_lines))
        delays = lambda: re.findall(r"the page is loaded again in (\d+) s", "\n".join(app.stderr_lines))
        # At once, then after 1 s, 2 s and 4 s: not dozens of starts. By the time the fourth end is
        # logged, every end before it has been.
        wait_for(lambda: "4" in delays(), "the web process to end a fourth time")
        self.assertEqual(delays(), ["1", "2", "4"], app.log)
        self.assertEqual(ends(), 4, app.log)
        self.assertTrue(app.alive(), app.log)


if __name__ == "__main__":
    unittest.main()
