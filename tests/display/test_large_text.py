"""With the desktop's text scale doubled (Xft.dpi 192) the page is drawn twice as large, and clicks land
where it draws: the page reports its areas in CSS pixels, the panel takes clicks in its own. The panel grows
with the text, so the page keeps the width it is laid out for."""
import unittest

from coach_support import CARD_BOTTOM_GAP, CARD_W, FROG, CoachTest, centre
from harness import PANEL_W, wait_for

SCALE = 2
# The close button of a card too long for the panel at this size, left of its scroll bar.
SCROLLING_CLOSE_FROM_TOP_RIGHT = (44, 30)
# The primary button's fill in the light and the dark colour scheme.
ACCENTS = ((0x1d, 0x6b, 0x3a), (0x8b, 0xe0, 0xa4))


def on_panel(rect):
    return tuple(v * SCALE for v in rect)


class LargeText(CoachTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.run("sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge")

    def click_css(self, app, rect):
        panel_rect = on_panel(rect)
        self.wait_clickable(app, panel_rect)
        self.click_panel(app, *centre(panel_rect))

    def drawn_primary_button(self, app, card):
        """Where the screen shows the card's primary button, in panel pixels: found by its colour, not by
        the page's word, so the click goes where the user sees it."""
        x, y, w, h = on_panel(card)
        ox, oy = app.origin()
        def find():
            out = self.desktop.run("import", "-window", "root", "-crop", f"{w}x{h}+{ox + x}+{oy + y}", "-depth", "8",
                                   "rgb:-", text=False).stdout
            found = [(i // 3 % w, i // 3 // w) for i in range(0, len(out) - 2, 3)
                     if any(all(abs(out[i + k] - a[k]) <= 10 for k in range(3)) for a in ACCENTS)]
            if len(found) < 400:  # a button, not a stray pixel of text
                return None
            xs, ys = [p[0] for p in found], [p[1] for p in found]
            return x + min(xs), y + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        return wait_for(find, "the card's primary button on screen")

    def test_the_close_button_a_card_button_the_frog_and_the_corner_button_take_their_clicks(self):
        app, talk = self.start_coach()
        card = wait_for(lambda: next((r for r in talk.hits() if r[3] > 150), None), "the welcome card")
        # The panel grows with the text, so the card keeps its width in page pixels: nothing is squeezed.
        self.assertEqual(self.panel_size(app)[0], SCALE * PANEL_W)
        self.assertEqual(card[2], CARD_W)
        self.assertLessEqual(card[0] + card[2], self.panel_size(app)[0] // SCALE)

        # "Start a session", where the screen shows it.
        button = self.drawn_primary_button(app, card)
        self.assertGreater(button[2], 100, f"a primary button {button} narrower than its words at 2x")
        talk.set_mark()
        self.wait_clickable(app, button)
        self.click_panel(app, *centre(button))
        talk.wait("session", "the session the button starts", on=True)
        talk.wait("key", "the setup card to ask for the keyboard")
        # At rest, once its entrance is over.
        bottom = self.panel_size(app)[1] // SCALE - CARD_BOTTOM_GAP
        setup = wait_for(lambda: (lambda c: c if c and c[1] + c[3] == bottom else None)(self.card(talk, True)),
                         "the setup card at rest")

        x, y, w, _ = setup
        dx, dy = SCROLLING_CLOSE_FROM_TOP_RIGHT
        talk.set_mark()
        self.click_css(app, (x + w - dx, y + dy, 1, 1))
        wait_for(lambda: talk.hits(True) is not None and self.card(talk) is None, "the setup card to close")

        frog = next(r for r in talk.hits() if r[2] == FROG[2])
        talk.set_mark()
        self.click_css(app, frog)
        talk.wait("key", "the frog to open the setup card again")

        corner = min(talk.hits(), key=lambda r: r[2] * r[3])
        talk.set_mark()
        self.click_css(app, corner)
        talk.wait("corner", "the corner button to move the panel", c="bl")


if __name__ == "__main__":
    unittest.main()
