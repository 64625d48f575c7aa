"""A process that floods Ostrel's remote actions neither stops it answering nor grows it, and cannot keep it from quitting."""
import os
import signal
import subprocess
import threading
import time
import unittest

from harness import DEADLINE, HERE, gi_python, scaled, spawn, wait_for
from shell_support import ShellTest

CALLS = 50_000
# The limits hold on an idle machine; a slow one gets them scaled as every wait is.


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class Flood(ShellTest):
    def flood(self, action):
        proc = spawn([gi_python(), os.path.join(HERE, "flood_actions.py"), action, str(CALLS)], self.session.env,
                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.session.procs.append(proc)
        lines = []
        threading.Thread(target=lambda: lines.extend(line.strip() for line in proc.stdout), daemon=True).start()
        wait_for(lambda: "sending" in lines, "the flood to start")
        return proc, lines

    def time_show(self):
        """Seconds until a running Ostrel answers `show`, as a desktop's key binding would send it."""
        start = time.monotonic()
        run = subprocess.run(["gdbus", "call", "--session", "--dest", "org.ostrel.Ostrel", "--object-path",
                              "/org/ostrel/Ostrel", "--method", "org.ostrel.Ostrel.Action", "show"],
                             env=self.session.env, capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(run.returncode, 0, run.stderr)
        return time.monotonic() - start

    def test_a_flood_of_actions_is_done_once_and_ostrel_keeps_answering_and_quits(self):
        app, talk = self.start_shell()
        blocks = lambda: [m for m in talk.all() if m.get("t") == "probe" and m.get("hotkey") == "block"]
        start_rss = rss_kib(app.proc.pid)
        began = time.monotonic()
        flooder, lines = self.flood("block")
        during = self.time_show()
        peak = rss_kib(app.proc.pid)
        flooder.wait(timeout=DEADLINE)
        lasted = time.monotonic() - began
        after = self.time_show()
        peak = max(peak, rss_kib(app.proc.pid))
        print(f"\n{lines[1:]}; show answered in {during:.3f} s during the flood and {after:.3f} s after; "
              f"RSS {start_rss // 1024} MiB at start, {peak // 1024} MiB at most", flush=True)
        self.assertLess(during, scaled(2))
        self.assertLess(after, scaled(2))
        self.assertLess(peak, 2 * start_rss)
        # Every call was answered, and what a person's keys could not do was refused.
        self.assertRegex(lines[-1], r"^done \d+ refused \d+ lost 0$")
        refused = int(lines[-1].split()[3])
        self.assertGreater(refused, CALLS // 2)
        # The work itself at most once in each short moment the flood lasted. Every action done was done
        # before its call was answered: a menu item chosen now reaches the page after all of them.
        talk.set_mark()
        self.tray().click("Practice a block")
        talk.wait(lambda m: m.get("t") == "probe" and "menu" in m, "the menu item to reach the page")
        self.assertGreaterEqual(len(blocks()), 1)
        self.assertLessEqual(len(blocks()), lasted / 0.4 + 2)

        # Quitting in the middle of another.
        self.flood("space")
        asked = time.monotonic()
        app.proc.send_signal(signal.SIGTERM)
        app.proc.wait(timeout=DEADLINE)
        quit_in = time.monotonic() - asked
        print(f"SIGTERM during a flood: gone in {quit_in:.3f} s", flush=True)
        self.assertLess(quit_in, scaled(3))


if __name__ == "__main__":
    unittest.main()
