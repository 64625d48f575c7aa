"""The user's own card during a block: a distraction in front brings no nudge while the user is in the panel
(a card open, the pointer on it, the keyboard in it), and a click on the card is never lost to a whack."""
import subprocess
import time
import unittest

from coach_support import FROG, CoachTest
from harness import spawn, wait_for
from test_no_compositor import leap_ready_state

# The card's close button, from its top right corner.
CLOSE_FROM_TOP_RIGHT = (22, 22)
# The block card's "Tea break" button, from its bottom left corner.
TEA_BREAK_FROM_BOTTOM_LEFT = (133, 33)


class CardInBlock(CoachTest):
    def front_window(self):
        return self.desktop.run("xdotool", "getactivewindow", "getwindowname", check=False).stdout.strip()

    def open_card_with_the_distraction_in_front(self):
        """The block card, open while the whack is due and the distraction comes to the front."""
        app, talk = self.start_coach(leap_ready_state(int(time.time() * 1000)))
        talk.set_mark()
        self.click_rect(app, FROG)
        card = self.wait_card_at_rest(app, talk)
        talk.set_mark()
        xterm = spawn(["xterm", "-T", "YouTube", "-geometry", "20x4+0+0", "-e", "sleep", "600"], self.session.env,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.procs.append(xterm)
        wait_for(lambda: self.front_window() == "YouTube", "the distraction in front")
        # A few of the once-a-second samples name it.
        time.sleep(3)
        self.assertNotIn({"t": "whack", "on": True}, talk.since_mark(), "a whack over the open card")
        return app, talk, card

    def test_the_tea_break_the_user_clicks_is_taken_with_the_whack_due(self):
        app, talk, card = self.open_card_with_the_distraction_in_front()
        dx, dy = TEA_BREAK_FROM_BOTTOM_LEFT
        self.click_panel(app, card[0] + dx, card[1] + card[3] - dy)
        state = self.session.wait_state(lambda s: (s.get("session") or {}).get("brk"), "the tea break")
        self.assertIsNone(state["session"].get("block"))
        self.assertNotIn({"t": "whack", "on": True}, talk.since_mark(), "a whack instead of the tea break")

    def test_a_click_on_the_open_card_lands_while_the_whack_is_due(self):
        app, talk, card = self.open_card_with_the_distraction_in_front()
        talk.set_mark()
        dx, dy = CLOSE_FROM_TOP_RIGHT
        self.click_panel(app, card[0] + card[2] - dx, card[1] + dy)
        self.wait_no_card(talk)
        # The click gave the panel the keyboard: the user is still with the coach.
        self.wait_keyboard(app)
        time.sleep(2)
        self.assertNotIn({"t": "whack", "on": True}, talk.since_mark(), "a whack while the panel has the keyboard")
        # Back at the distraction, the step held back comes.
        self.desktop.move(300, 40)
        self.desktop.run("xdotool", "search", "--name", "^YouTube$", "windowactivate")
        wait_for(lambda: self.front_window() == "YouTube", "the distraction in front again")
        talk.wait("whack", "the held-back whack once the user left the panel", on=True)


if __name__ == "__main__":
    unittest.main()
