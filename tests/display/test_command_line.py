"""What `ostrel` answers on its command line, with and without a running Ostrel."""
import os
import re
import shutil
import subprocess
import unittest

from harness import DEADLINE, ostrel_binary, wait_for
from shell_support import ShellTest

ENTRY = os.path.join("autostart", "org.ostrel.Ostrel.desktop")


class CommandLine(ShellTest):
    def ostrel(self, *args, env=None, binary=None):
        return subprocess.run([binary or ostrel_binary(), *args], env=env or self.session.env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=DEADLINE)

    def test_flags_that_answer_and_exit_before_anything_starts(self):
        # No display and no bus: none of these may need one.
        bare = {k: v for k, v in self.session.env.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        cases = [
            (["--help"], 0, "stdout", r"--autostart=on\|off.*--action=show\|block\|space"),
            (["--version"], 0, "stdout", r"^Ostrel \d+\.\d+\.\d+\n$"),
            (["-V"], 0, "stdout", r"^Ostrel \d+\.\d+\.\d+\n$"),
            (["--frobnicate"], 2, "stderr", r"^ostrel: Unknown option --frobnicate\nTry \"ostrel --help\""),
            (["stray"], 2, "stderr", r"unexpected argument \"stray\""),
            (["--autostart=maybe"], 2, "stderr", r"--autostart takes \"on\" or \"off\""),
            (["--action", "dance"], 2, "stderr", r"--action takes \"show\", \"block\" or \"space\""),
            (["--autostart=on", "--action=show"], 2, "stderr", r"go alone"),
        ]
        for args, code, stream, pattern in cases:
            with self.subTest(args=args):
                run = self.ostrel(*args, env=bare)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertRegex(getattr(run, stream), re.compile(pattern, re.S))

    def test_autostart_on_and_off(self):
        entry = os.path.join(self.session.config, ENTRY)
        on = self.ostrel("--autostart=on")
        self.assertEqual(on.returncode, 0, on.stderr)
        self.assertIn(entry, on.stdout)
        with open(entry) as f:
            self.assertIn(f"Exec={os.path.realpath(ostrel_binary())}\n", f.read())
        self.assertEqual(self.ostrel("--autostart=off").returncode, 0)
        self.assertFalse(os.path.exists(entry))
        # Off when it already is off is no error.
        self.assertEqual(self.ostrel("--autostart=off").returncode, 0)

    def test_an_action_without_a_running_ostrel_fails(self):
        run = self.ostrel("--action", "block")
        self.assertEqual(run.returncode, 1)
        self.assertIn("no running Ostrel took \"block\"", run.stderr)

    def test_a_second_start_shows_the_hidden_panel_and_flags_still_answer(self):
        app, talk = self.start_shell()
        hides = lambda: [m for m in talk.all() if m.get("t") == "probe" and m.get("menu") == "hide"]
        self.tray().click("Show / hide your tavik")
        wait_for(lambda: len(hides()) == 1, "the page to hide the tavik")
        second = self.ostrel()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("already running; its panel is shown", second.stderr)
        wait_for(lambda: len(hides()) == 2, "the page to show the tavik again")
        # Shown already: another start leaves it shown.
        talk.set_mark()
        self.assertEqual(self.ostrel().returncode, 0)
        self.assertEqual(self.ostrel("--version").returncode, 0)
        self.assertEqual(self.ostrel("--frobnicate").returncode, 2)
        block = self.ostrel("--action", "block")
        self.assertEqual(block.returncode, 0, block.stderr)
        talk.wait("probe", "the page to get the block key", hotkey="block")
        self.assertEqual(len(hides()), 2)
        self.assertTrue(app.alive())

    def test_a_data_folder_list_without_the_system_folders_still_starts(self):
        self.session.env["XDG_DATA_DIRS"] = os.path.join(self.session.tmp, "missing")
        app, talk = self.start_shell()
        self.tray()
        self.assertTrue(app.alive())

    def test_a_display_that_cannot_be_opened_is_named(self):
        run = self.ostrel(env=dict(self.session.env, DISPLAY=":97"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("cannot open the display \":97\" (from DISPLAY)", run.stderr)

    def test_a_missing_page_is_an_error_not_an_empty_panel(self):
        # A binary away from its share/ostrel, with no page file configured.
        moved = os.path.join(self.session.tmp, "bin", "ostrel")
        os.makedirs(os.path.dirname(moved))
        shutil.copy(ostrel_binary(), moved)
        self.session.set_info()
        run = self.ostrel(binary=moved)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr, r"no coach page: .*/share/ostrel/ostrel\.html is missing")
        self.assertEqual(self.desktop.visible_windows("^Ostrel$"), [])


if __name__ == "__main__":
    unittest.main()
