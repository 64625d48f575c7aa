"""Driving the bundled coach page inside the real app.

The page talks to the app only through messages; the app logs each one at
debug level in the "ostrel-page" domain ("page message {...}"), so a test can follow the conversation from
the app's output. Everything the test does to the page goes through the
screen: clicks on the areas the page reported, and keys once the page asked
for the keyboard.
"""

import json
import os
import re
import shutil
import tempfile
import unittest

from harness import DesktopTest, ostrel_binary, wait_for, wait_until

MESSAGE = re.compile(r"page message (\{.*\})\s*$")

# Where a card rests once its entrance animation is over: the page measures
# again when the animation ends, so a card reported here has its controls
# laid out and its first control focused.
CARD_BOTTOM_GAP = 126
CARD_X, CARD_W = 14, 414
FROG = (328, 633, 100, 94)
CORNER = (406, 629, 28, 28)


def bundled_page():
    """The page the build copies beside the binary: what the app shows with no page configured."""
    page = os.path.join(os.path.dirname(ostrel_binary()), "share", "ostrel", "ostrel.html")
    if not os.path.isfile(page):
        raise unittest.SkipTest(f"no bundled page at {page}")
    return page


def inside(rect, box):
    x, y, w, h = rect
    bx, by, bw, bh = box
    return w > 0 and h > 0 and x >= bx and y >= by and x + w <= bx + bw and y + h <= by + bh


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


class Conversation:
    """What one running app's page has posted, in order."""

    def __init__(self, app):
        self.app = app
        self.mark = 0

    @classmethod
    def ready(cls, app):
        """The conversation of an app just started, once its page says it is ready."""
        talk = cls(app)
        talk.wait("ready", "the page to say it is ready")
        return talk

    def all(self):
        out = []
        for line in list(self.app.stderr_lines):
            m = MESSAGE.search(line)
            if m:
                try:
                    out.append(json.loads(m.group(1)))
                except ValueError:
                    pass
        return out

    def since_mark(self):
        return self.all()[self.mark:]

    def set_mark(self):
        """Later waits look only at messages posted after this point."""
        self.mark = len(self.all())

    def wait(self, match, what, **fields):
        """The first message since the mark with type `match` (and these fields), or a predicate's pick."""
        if isinstance(match, str):
            kind = match
            match = lambda m: m.get("t") == kind and all(m.get(k) == v for k, v in fields.items())
        try:
            return wait_for(lambda: next((m for m in self.since_mark() if match(m)), None), what)
        except AssertionError as e:
            raise AssertionError(f"{e}\nthe page posted since: {self.brief(self.since_mark())}\n"
                                 f"app output:\n{self.app.log}") from None

    def sample(self, what, **fields):
        """The first activity sample since the mark whose members match."""
        return self.wait(lambda m: m.get("t") == "sample" and all(m["s"].get(k) == v for k, v in fields.items()),
                         what)["s"]

    def types(self):
        return [m["t"] for m in self.since_mark()]

    def hits(self, since_mark=False):
        """The areas the page last reported (since the mark), or None before any."""
        rects = [m["rects"] for m in (self.since_mark() if since_mark else self.all()) if m.get("t") == "hits"]
        return [tuple(r) for r in rects[-1]] if rects else None

    @staticmethod
    def brief(messages):
        return ", ".join(json.dumps(m)[:120] for m in messages[-20:])


class CoachTest(DesktopTest):
    """A desktop test of the page as shipped: no page configured, so the app shows its own."""

    def setUp(self):
        bundled_page()
        super().setUp()
        self.shots = os.environ.get("OSTREL_SHOTS")
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
        else:
            self.shots = tempfile.mkdtemp(prefix="ostrel-shots-")
            self.addCleanup(shutil.rmtree, self.shots, True)

    def new_session(self):
        session = super().new_session()
        session.set_info()
        return session

    def start_coach(self, state=None):
        """Starts the app on a given saved state (an object, or raw text) and waits for the page."""
        if state is not None:
            self.session.write_state(state if isinstance(state, str) else json.dumps(state))
        app = self.start_app()
        talk = Conversation.ready(app)
        wait_for(lambda: talk.hits() is not None, "the page's first hit areas")
        self.panel_wid = app.panel()
        return app, talk

    # --- the panel -----------------------------------------------------------

    def panel_size(self, app):
        _, _, w, h = self.desktop.geometry(app.panel())
        return w, h

    def takes_click_at(self, app, x, y):
        return any(inside((x, y, 1, 1), r) for r in self.desktop.input_shape(app.panel()))

    def wait_clickable(self, app, rect):
        """Waits until the panel takes clicks on the middle of a rectangle the page reported."""
        x, y = centre(rect)
        wait_for(lambda: self.takes_click_at(app, x, y), f"the panel to take clicks at {x},{y}")

    def click_panel(self, app, x, y):
        ox, oy = app.origin()
        self.desktop.click(ox + x, oy + y)

    def click_rect(self, app, rect):
        self.wait_clickable(app, rect)
        self.click_panel(app, *centre(rect))

    def card(self, talk, since_mark=False):
        """The open card's rectangle as last reported, or None."""
        for r in talk.hits(since_mark) or []:
            if r[0] in (CARD_X, 12) and r[2] == CARD_W:
                return r
        return None

    def wait_card_at_rest(self, app, talk):
        """Waits for a card reported since the mark to settle, and for the screen to show it.

        Each card these tests open differs in height from the one before it, so
        a new card always comes with new hit areas."""
        # The panel's height is read afresh: after a takeover it may still be shrinking back.
        bottom = lambda: self.panel_size(app)[1] - CARD_BOTTOM_GAP
        card = wait_until(lambda: self.card(talk, True), lambda c: c[1] + c[3] == bottom(), "a card to open and settle")
        self.wait_clickable(app, card)
        self.wait_painted(app, 220, card[1] + 3)
        return card

    def wait_no_card(self, talk):
        wait_for(lambda: talk.hits() is not None and self.card(talk) is None, "the card to close")

    def wait_full_panel_hits(self, app, talk):
        # The panel may still be growing to its monitor when the page first says so.
        try:
            wait_for(lambda: talk.hits() == [(0, 0) + self.panel_size(app)], "the page to take the whole panel")
        except AssertionError as e:
            raise AssertionError(f"{e}; it reported {talk.hits()}") from None

    # --- keyboard ------------------------------------------------------------

    def wait_keyboard(self, app):
        """Waits until the panel is the window that gets the keys."""
        wid = app.panel()
        wait_for(lambda: self.desktop.active_window() == wid, "the panel to take the keyboard")

    def keys(self, *names):
        self.desktop.run("xdotool", "key", "--delay", "40", *names)

    def type_text(self, text):
        self.desktop.run("xdotool", "type", "--delay", "20", text)

    def open_home_card(self, app, talk):
        """Clicks the frog with nothing open, and waits for the home card to take the keyboard."""
        talk.set_mark()
        self.click_rect(app, FROG)
        talk.wait("key", "the home card to ask for the keyboard")
        card = self.wait_card_at_rest(app, talk)
        self.wait_keyboard(app)
        return card

    # --- screenshots ---------------------------------------------------------

    def panel_pixels(self, app, rect):
        """The screen over a rectangle of the panel, as raw RGB bytes."""
        ox, oy = app.origin()
        x, y, w, h = rect
        return self.desktop.run("import", "-window", "root", "-crop", f"{w}x{h}+{ox + x}+{oy + y}", "-depth", "8",
                                "rgb:-", text=False).stdout

    def pixel(self, x, y):
        """The colour on screen at a root point, as (r, g, b)."""
        out = self.desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups())

    def wait_painted(self, app, x, y):
        """Waits until the page has drawn something opaque at a panel point.

        With no compositor the panel's transparent parts show as black, so
        anything else there is the page's new paint."""
        ox, oy = app.origin()
        wait_for(lambda: self.pixel(ox + x, oy + y) != (0, 0, 0), f"the page to paint at {x},{y}")

    def screenshot(self, app, name, painted_at):
        """The panel as it is on screen, cut from the root window, once painted at a point."""
        # Away from the panel, so no tooltip or hover state is in the picture.
        self.desktop.move(1, 1)
        self.wait_painted(app, *painted_at)
        x, y, w, h = self.desktop.geometry(app.panel())
        path = os.path.join(self.shots, name + ".png")
        self.desktop.run("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)
        self.assertGreater(os.path.getsize(path), 0)
        return path

