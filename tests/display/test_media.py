"""A takeover pauses every media player that plays, and only those; a frozen one holds nothing up."""
import os
import subprocess
import unittest

from focus_support import FocusTest
from harness import DEADLINE, HERE, gi_python, spawn, wait_for


class MediaPause(FocusTest):
    def start_player(self, name, status, hung=False):
        log = os.path.join(self.session.tmp, f"{name}.log")
        args = [gi_python(), os.path.join(HERE, "fake_player.py"), name, status, log] + (["--hung"] if hung else [])
        self.session.procs.append(spawn(args, self.session.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        wait_for(lambda: "ready" in self.calls(log), f"the player {name} on the bus")
        return log

    @staticmethod
    def calls(log):
        try:
            with open(log) as f:
                return f.read().split("\n")
        except OSError:
            return []

    def test_pauses_the_playing_player_only(self):
        playing = self.start_player("ostrel_playing", "Playing")
        paused = self.start_player("ostrel_paused", "Paused")
        hung = self.start_player("ostrel_hung", "Playing", hung=True)
        app, talk = self.start_effects()
        wid = app.panel()
        home = self.desktop.geometry(wid)
        self.press(app, "stay")
        wait_for(lambda: "Pause" in self.calls(playing), "the playing player to be paused")
        wait_for(lambda: "Get PlaybackStatus" in self.calls(paused), "the paused player to be asked")
        wait_for(lambda: "Get PlaybackStatus" in self.calls(hung), "the frozen player to be asked")
        # The frozen player has not answered, and the panel still works.
        self.press(app, "off", origin=self.desktop.geometry(wid)[:2])
        app.wait_geometry(home)
        self.assertNotIn("Pause", self.calls(paused))
        self.assertNotIn("Pause", self.calls(hung))
        out = subprocess.run(["playerctl", "-p", "ostrel_playing", "status"], env=self.session.env,
                             capture_output=True, text=True, timeout=DEADLINE).stdout.strip()
        self.assertEqual(out, "Paused")


if __name__ == "__main__":
    unittest.main()
