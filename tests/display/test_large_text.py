"""With the desktop's text scale doubled (Xft.dpi 192) the page is drawn twice as large, and clicks land
where it draws: the page reports its areas in CSS pixels, the panel takes clicks in its own. The panel grows
with the text, so the page keeps the width it is laid out for."""
import json
import os
import pwd
import subprocess
import unittest

from coach_support import CARD_BOTTOM_GAP, CARD_W, FROG, CoachTest, centre
from harness import PANEL_MAX_H, PANEL_W, scaled, spawn, wait_for
from test_card_pixels import write_state
from wayland_support import HEIGHT, WIDTH, SwayTest

SCALE = 2
# The close button of a card too long for the panel at this size, left of its scroll bar.
SCROLLING_CLOSE_FROM_TOP_RIGHT = (44, 30)
# The primary button's fill in the light and the dark colour scheme.
ACCENTS = ((0x1d, 0x6b, 0x3a), (0x8b, 0xe0, 0xa4))


def on_panel(rect):
    return tuple(v * SCALE for v in rect)


def wait_card_at_rest(test, app, talk, scale):
    """The card reported since the mark, once its entrance is over: it rests CARD_BOTTOM_GAP page pixels above
    the bottom of a panel `scale` times as large as the page."""
    bottom = test.panel_size(app)[1] / scale - CARD_BOTTOM_GAP
    return wait_for(lambda: (lambda c: c if c and abs(c[1] + c[3] - bottom) <= 1 else None)(test.card(talk, True)),
                    "a card to open and settle")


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
        setup = wait_card_at_rest(self, app, talk, SCALE)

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


GNOME_XSETTINGS = "/usr/libexec/gsd-xsettings"


class GnomeTextScale(CoachTest):
    """On GNOME the text scale is the desktop's text-scaling-factor, which GNOME's settings daemon hands to the
    X11 programs it serves, XWayland's among them, as Xft/DPI: the panel and where it takes clicks follow it, also as it changes
    while Ostrel runs, to a scale that is not a whole number too."""

    def text_scaling_factor(self, factor):
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "text-scaling-factor", str(factor)],
                       env=self.session.env, check=True)

    def test_the_panel_and_its_clicks_follow_the_text_scaling_factor(self):
        if not os.access(GNOME_XSETTINGS, os.X_OK):
            self.skipTest("no GNOME settings daemon")
        self.text_scaling_factor(2.0)
        self.session.procs.append(spawn([GNOME_XSETTINGS], self.session.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        # Started before the daemon has its settings out or after, the panel comes to the same size.
        app, talk = self.start_coach({"v": 1, "welcomed": True})
        for factor, width in ((2.0, 880), (1.5, 660)):
            if factor != 2.0:
                self.text_scaling_factor(factor)
            wait_for(lambda: self.panel_size(app)[0] == width, f"the panel {width} wide at {factor}x text")
            scaled = lambda r: tuple(round(v * factor) for v in r)
            # Reported again for the new size: the frog rests 13 page pixels above the panel's bottom.
            bottom = self.panel_size(app)[1] / factor - 13
            frog = wait_for(lambda: next((r for r in talk.hits() if r[2] == FROG[2] and abs(r[1] + r[3] - bottom) <= 1),
                                         None), f"the frog laid out for {factor}x text")
            self.wait_clickable(app, scaled(frog))
            talk.set_mark()
            self.click_panel(app, *centre(scaled(frog)))
            talk.wait("key", f"the frog to open the home card at {factor}x text")
            wait_card_at_rest(self, app, talk, factor)
            # The frog closes the card it opened.
            self.click_panel(app, *centre(scaled(frog)))
            wait_for(lambda: self.card(talk) is None, f"the frog to close the card at {factor}x text")


class LargeTextOnSway(SwayTest):
    """On sway at a fractional scale, where GTK draws at twice the layout's size and sway scales it down, with
    the text-scaling-factor at 2, which GTK reads from GSettings on Wayland: the layer-shell panel grows with the
    text, and the frog takes its click where it is drawn."""

    scale = 1.5

    def test_the_frog_takes_its_click_at_2x_text_on_a_1_5x_output(self):
        self.session.run("gsettings", "set", "org.gnome.desktop.interface", "text-scaling-factor", "2.0")
        info = os.path.join(self.session.tmp, "info.json")
        with open(info, "w") as f:
            json.dump({}, f)  # the bundled page
        os.chmod(info, 0o644)
        self.session.env["OSTREL_INFO"] = info
        nobody = pwd.getpwnam("nobody")
        write_state(self.session.env["XDG_DATA_HOME"], {"v": 1, "welcomed": True}, (nobody.pw_uid, nobody.pw_gid))
        app, talk = self.start_app()
        # In its corner, twice its size in the layout's pixels, as far as the output goes.
        width, height = min(WIDTH, SCALE * PANEL_W), min(HEIGHT, SCALE * PANEL_MAX_H)
        frog = wait_for(lambda: next((r for r in talk.hits() or [] if r[2] == FROG[2]
                                      and abs(r[1] + r[3] - (height / SCALE - 13)) <= 1), None),
                        "the frog laid out for the panel at 2x text")
        x, y = centre(tuple(v * SCALE for v in frog))
        talk.set_mark()
        # A click that comes before the compositor has the grown panel's input region passes through to the
        # desktop; the next one comes a second later.
        def clicked():
            self.session.pointer_click(WIDTH - width + x, HEIGHT - height + y)
            try:
                return wait_for(lambda: "key" in talk.types(), "the home card", timeout=scaled(1))
            except AssertionError:
                return False
        wait_for(clicked, "the frog to open the home card", interval=0)


if __name__ == "__main__":
    unittest.main()
