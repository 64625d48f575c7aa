"""The coach page in daily use, inside the real app: a block paused and resumed across a restart, the
cue at its end, and rule edits that are not lost by closing the card."""
import json
import os
import shutil
import time
import unittest

from coach_support import CORNER, FROG, CoachTest, bundled_page
from focus_support import RootWatcher
from harness import wait_for

MIN = 60_000

# Stands in for the page's audio before its scripts run: each note the chime
# starts is posted as a message the app logs and otherwise ignores, so the
# test sees the chime without a sound device.
AUDIO_PROBE = """<script>
window.AudioContext = function () {
  var post = function (m) { window.webkit.messageHandlers.tavik.postMessage(JSON.stringify(m)); };
  var param = function () { return { value: 0, setValueAtTime: function () {}, exponentialRampToValueAtTime: function () {} }; };
  this.state = 'running'; this.currentTime = 0; this.destination = {};
  this.resume = function () {};
  this.createGain = function () { return { gain: param(), connect: function () {} }; };
  this.createOscillator = function () {
    var o = { type: '', frequency: param(), connect: function () {}, stop: function () {} };
    o.start = function () { post({ t: 'probe', chime: o.frequency.value }); };
    return o;
  };
};
</script>"""


def now_ms():
    return int(time.time() * 1000)


def block_ending_in(seconds, **block):
    start = now_ms() - 25 * MIN + seconds * 1000
    return {"v": 1, "welcomed": True, "session": {
        "since": start, "count": 0, "ms": 0, "task": {"id": "", "title": "Write the report", "hq": False},
        "project": "", "mins": 25, "brk": None,
        "block": dict({"phase": "run", "s": start, "planned": 25 * MIN, "pausedMs": 0, "pausedSince": None,
                       "practice": False, "nudges": 0}, **block)}}


def saved_block(state):
    return (state.get("session") or {}).get("block") or {}


class DailyTest(CoachTest):
    def setUp(self):
        super().setUp()
        # The bundled page, with the audio probe, from a folder of its own.
        folder = os.path.join(self.session.tmp, "page")
        shutil.copytree(os.path.dirname(bundled_page()), folder)
        page = os.path.join(folder, "ostrel.html")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(html.replace("<head>", "<head>" + AUDIO_PROBE, 1))
        self.session.set_info(TavikWebFile=page)

    def press_first(self, app, talk, what):
        """Opens the tavik's card and presses its first button."""
        self.open_home_card(app, talk)
        talk.set_mark()
        self.keys("Return")
        return self.session.wait_state(what[0], what[1])


class Block(DailyTest):
    def test_pause_survives_a_restart_and_resume_runs_on_to_the_end_cue(self):
        app, talk = self.start_coach(block_ending_in(25))
        # The block card opens on Pause.
        paused = self.press_first(app, talk, (lambda s: saved_block(s).get("held") is True, "the pause to be saved"))
        self.assertIsNotNone(paused["session"]["block"]["pausedSince"])
        block_card = self.wait_card_at_rest(app, talk)
        self.screenshot(app, "block-paused", painted_at=(220, block_card[1] + 3))
        self.keys("Escape")
        self.wait_no_card(talk)
        app.stop()

        # Past the block's planned end, the restarted page still holds it, paused.
        time.sleep(20)
        app, talk = self.start_coach()
        self.assertNotIn("flash", talk.types())
        self.assertNotIn("probe", talk.types())
        self.assertTrue(saved_block(self.session.state()).get("held"))
        wait_for(lambda: len(talk.hits()) >= 3, "the paused badge beside the frog")

        # Resume is the paused card's first button; the rest of the block runs, then the cue.
        watcher = RootWatcher(self.desktop, self.session.procs)
        resumed = self.press_first(app, talk, (lambda s: saved_block(s).get("pausedSince") is None and
                                               saved_block(s).get("phase") == "run", "the resume to be saved"))
        self.assertFalse(resumed["session"]["block"]["held"])
        self.assertGreaterEqual(resumed["session"]["block"]["pausedMs"], 20_000)
        self.keys("Escape")
        self.wait_no_card(talk)
        chime = talk.wait("probe", "the chime")
        self.assertGreater(chime["chime"], 0)
        talk.wait("flash", "the end-of-block flash")
        screen = (0, 0) + self.screen
        wait_for(lambda: any(screen in seen for seen, _ in watcher.popups().values()), "the flash window over the screen")
        ended = self.session.wait_state(lambda s: s.get("blocks"), "the finished block on the path")
        self.assertEqual(len(ended["blocks"]), 1)
        self.assertTrue(ended["blocks"][0]["completed"])
        done = self.wait_card_at_rest(app, talk)
        self.screenshot(app, "block-complete", painted_at=(220, done[1] + 3))


class Rules(DailyTest):
    def test_an_edit_closed_without_saving_asks_and_discard_keeps_the_saved_rules(self):
        app, talk = self.start_coach({"v": 1, "welcomed": True})
        self.open_home_card(app, talk)
        talk.set_mark()
        self.keys("Tab", "Tab", "Tab", "Return")
        self.wait_card_at_rest(app, talk)
        self.wait_keyboard(app)
        self.keys("ctrl+End", "Return")
        self.type_text("news.example.org")
        # Esc asks instead of closing; the question has the keyboard, on "Keep editing".
        card = self.card(talk)
        x, y, w, h = card
        footer = (x, y + h - 160, w, 160)
        self.desktop.move(1, 1)
        before = self.panel_pixels(app, footer)
        talk.set_mark()
        self.keys("Escape")
        # The question is drawn in the card's footer, so the card's area stays as it was: once it shows, a card
        # that Esc closed would have gone from the screen and from the page's areas.
        wait_for(lambda: self.panel_pixels(app, footer) != before, "the question in the card's footer")
        self.wait_painted(app, 220, y + 3)
        self.assertEqual(self.card(talk), card, "the card closed with unsaved changes")
        self.screenshot(app, "rules-unsaved", painted_at=(220, y + 3))
        # Tab to "Discard": the card closes and the saved rules are as they were.
        self.keys("Tab", "Return")
        self.wait_no_card(talk)
        self.assertEqual(sorted(talk.hits()), sorted([FROG, CORNER]))
        # The whole state is saved with the next change: the rules in it are the ones saved before the edit.
        self.click_rect(app, CORNER)
        saved = self.session.wait_state(lambda s: s.get("corner") == "bl", "the corner to be saved")
        self.assertNotIn("news.example.org", saved["rules"]["sites"])


if __name__ == "__main__":
    unittest.main()
