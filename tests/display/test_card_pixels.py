"""What the panel shows after a card opens, shrinks and closes: where the page no longer draws, the
screen is what it is without the card, with a compositor blending the panel and without one: on X11 bare,
under xcompmgr and under xfwm4's compositor; as a layer surface on sway and KWin; through XWayland on
GNOME with the extension on."""
import json
import os
import pwd
import shutil
import subprocess
import time
import unittest

from coach_support import CARD_BOTTOM_GAP, CARD_W, CARD_X, FROG, CoachTest, Conversation, inside
from gnome_support import WIDTH as GNOME_WIDTH, GnomeTest
from harness import DEADLINE, PAGES, PANEL_W, spawn, stop_group, wait_for
from wayland_support import HEIGHT, WIDTH, KwinTest, SwayTest, find_block

CARDS_PAGE = os.path.join(PAGES, "cards.html")

WELCOMED = {"v": 1, "welcomed": True}
# The welcome card's close button and the bubble's own close button in the
# "Next block" card, from the card's top right corner.
CLOSE_FROM_TOP_RIGHT = (22, 22)
SAY_CLOSE_FROM_TOP_RIGHT = (36, 50)
# A pixel counts as changed past this much on one channel: enough for
# antialiasing, far below any card or shadow over the desktop.
TOLERANCE = 24
# Antialiased edges of the frog and the corner button may differ by a few.
LEFT_OVER = 40
# Where the frog's tip begins, in the panel's bottom right corner.
TIP_TOP, TIP_LEFT = 570, 300


def changed(a, b, box, width):
    """How many pixels of box (x, y, w, h) differ between two panel pictures."""
    x0, y0, w, h = box
    count = 0
    for y in range(y0, y0 + h):
        row = (y * width + x0) * 3
        pa, pb = a[row:row + w * 3], b[row:row + w * 3]
        count += sum(1 for i in range(0, len(pa), 3)
                     if max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2])) > TOLERANCE)
    return count


class WithoutCompositor(CoachTest):
    """On X11 with no compositor: the panel is cut to the page's areas."""

    compositor = None

    def setUp(self):
        super().setUp()
        self.desktop.run("xsetroot", "-solid", "#3366cc")
        if self.compositor:
            proc = spawn(self.compositor, self.session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(stop_group, proc)
            wait_for(self.desktop.composited, "the compositor to run")


    def picture(self, app, name):
        """The panel's part of the screen as rgb bytes, its picture kept as name.png."""
        self.desktop.move(1, 1)
        x, y, w, h = self.desktop.geometry(app.panel())
        crop = ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.desktop.run(*crop, os.path.join(self.shots, f"{type(self).__name__}-{self._testMethodName}-{name}.png"))
        return self.desktop.run(*crop, "-depth", "8", "rgb:-", text=False).stdout

    def bare(self):
        """The panel with no card, once it is drawn: a first start that has seen the welcome."""
        app, talk = self.start_coach(WELCOMED)
        self.panel_w = self.panel_size(app)[0]
        self.wait_clickable(app, talk.hits()[0])
        last = [None]

        def steady():
            seen, last[0] = last[0], self.picture(app, "bare")
            return seen == last[0]

        wait_for(steady, "the panel without a card to be drawn", interval=0.3)
        self.new_session()
        return last[0]

    def wait_pixels(self, app, bare, areas, name, enough, what):
        """Waits until each area's count of pixels that differ from the bare panel passes `enough`."""
        counts = []

        def seen():
            picture = self.picture(app, name)
            counts[:] = [changed(bare, picture, area, self.panel_w) for area in areas]
            return all(enough(count, area) for count, area in zip(counts, areas))

        try:
            wait_for(seen, what, interval=0.2)
        except AssertionError as e:
            self.fail(f"{e}: {counts} pixels differ from the panel without a card in {areas}")

    def wait_cleared(self, app, bare, areas, name, after):
        self.wait_pixels(app, bare, areas, name, lambda count, _: count <= LEFT_OVER,
                         f"the screen to be as it is without the card after {after}")

    def wait_drawn(self, app, bare, areas, name):
        # Guards against a test that compares nothing: the card really is on screen there.
        self.wait_pixels(app, bare, areas, name, lambda count, area: count > area[2] * area[3] // 2,
                         "the card to be drawn")

    def settled_card(self, app, talk, name):
        try:
            return self.wait_card_at_rest(app, talk)
        except AssertionError as e:
            self.picture(app, "unsettled-" + name)
            raise AssertionError(f"{e}\nthe page posted since: {talk.brief(talk.since_mark())}") from None

    def open_welcome(self):
        app, talk = self.start_coach()
        card = self.settled_card(app, talk, "welcome")
        self.panel_w = self.panel_size(app)[0]
        return app, talk, card

    def test_a_closed_card_leaves_the_screen_as_it_was(self):
        bare = self.bare()
        for how in ("the close button", "Escape"):
            with self.subTest(closed_with=how):
                self.new_session()
                app, talk, card = self.open_welcome()
                areas = card_areas(card, self.panel_w)
                self.wait_drawn(app, bare, areas, "welcome")
                talk.set_mark()
                if how == "Escape":
                    # A click on the card's text gives the panel the keyboard.
                    self.click_panel(app, card[0] + 40, card[1] + 60)
                    talk.wait("key", "the card to ask for the keyboard")
                    self.wait_keyboard(app)
                    self.keys("Escape")
                else:
                    dx, dy = CLOSE_FROM_TOP_RIGHT
                    self.click_panel(app, card[0] + card[2] - dx, card[1] + dy)
                self.wait_no_card(talk)
                self.wait_cleared(app, bare, areas, "closed-" + how.split()[-1].lower(), how)

    def test_a_card_that_shrinks_leaves_nothing_above_it(self):
        bare = self.bare()
        app, talk, welcome = self.open_welcome()
        # "Start a session" opens the "Next block" card with Master Tolm's word in it.
        talk.set_mark()
        self.click_panel(app, welcome[0] + 80, welcome[1] + welcome[3] - 82)
        tall = self.settled_card(app, talk, "tall")
        talk.set_mark()
        dx, dy = SAY_CLOSE_FROM_TOP_RIGHT
        self.click_panel(app, tall[0] + tall[2] - dx, tall[1] + dy)
        short = wait_for(lambda: (lambda c: c if c and c[1] > tall[1] else None)(self.card(talk, True)),
                         "the card to shrink")
        self.assertTrue(inside(short, tall))
        # Between the tall card's top edge and the short one's, with the shadow above both.
        gone = (max(0, tall[0] - 10), max(0, tall[1] - 10), tall[2] + 20, short[1] - tall[1] - 4)
        self.wait_cleared(app, bare, [gone], "shrunk", "the card shrank")


class WithCompositor(WithoutCompositor):
    """On X11 with xcompmgr: the panel is transparent and blended."""

    compositor = ["xcompmgr", "-n"]


class WithXfwm4(WithoutCompositor):
    """On X11 under Xfce's window manager, in openbox's place for the class, blending the panel with its own
    compositor."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("xfwm4"):
            raise unittest.SkipTest("xfwm4 is not installed")
        super().setUpClass()
        home = os.path.join(cls.desktop.tmp, "xfwm4-home")
        os.makedirs(home)
        env = dict(cls.desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), NO_AT_BRIDGE="1")
        # Its settings daemon is started on the bus it finds: one of its own, gone with the desktop.
        bus = spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"], env,
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        cls.desktop.procs.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        cls.desktop.procs.append(spawn(["xfwm4", "--replace", "--compositor=on", "--vblank=off",
                                        "--sm-client-disable"], env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL))

    def setUp(self):
        super().setUp()
        wait_for(self.desktop.composited, "xfwm4's compositor to run")


class OnScreen:
    """A Wayland session that reads the screen, or the panel's part of it, back (`screen`). On the cards
    page each remote "block" action takes its card one step; on the page as shipped the welcome card is
    closed with its close button and with Escape."""

    def step(self, talk, n):
        # The same remote action twice within 0.4 s is done once.
        time.sleep(0.5)
        talk.set_mark()
        self.remote("block")
        talk.wait("probe", f"step {n} of the card", step=n)
        return next((tuple(int(v) for v in r) for r in talk.hits() if r[3] > 100), None)

    def wait_pixels(self, bare, areas, enough, what):
        counts = []

        def seen():
            width, _, rgb = self.shot = self.screen()
            counts[:] = [changed(bare, rgb, area, width) for area in areas]
            return all(enough(count, area) for count, area in zip(counts, areas))

        try:
            wait_for(seen, what, interval=0.2)
        except AssertionError as e:
            self.fail(f"{e}: {counts} pixels differ from the screen without the card in {areas}")

    def wait_drawn(self, bare, areas):
        self.wait_pixels(bare, areas, lambda count, area: count > area[2] * area[3] // 2, "the card to be drawn")

    def wait_cleared(self, bare, areas, what):
        self.wait_pixels(bare, areas, lambda count, _: count <= LEFT_OVER, what)

    def steady_screen(self, what):
        last = [None]

        def steady():
            seen, last[0] = last[0], self.screen()[2]
            return seen == last[0]

        wait_for(steady, what, interval=0.3)
        return last[0]

    def keep(self, name, box):
        """The panel's part of the last picture, as name.png among the test's screenshots."""
        shots = os.environ.get("OSTREL_SHOTS")
        if not shots:
            return
        os.makedirs(shots, exist_ok=True)
        width, height, rgb = self.shot
        x, y, w, h = box
        subprocess.run(["convert", "ppm:-", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        os.path.join(shots, f"{type(self).__name__}-{name}.png")],
                       input=b"P6\n%d %d\n255\n" % (width, height) + rgb, check=True, timeout=DEADLINE)

    def test_a_card_that_opens_shrinks_and_closes_leaves_the_screen_as_it_was(self):
        talk = self.start_coach(page=CARDS_PAGE)
        block = wait_for(lambda: find_block(*self.screen()), "the panel on the screen")
        ox, oy = block[0] - 20, block[1] - 20
        _, _, bare = self.screen()
        x, y, w, h = self.step(talk, 1)
        box = (ox + x - 10, oy + y - 10, w + 20, h + 20)
        self.wait_drawn(bare, [box])
        _, short_y, _, _ = self.step(talk, 2)
        self.wait_cleared(bare, [(box[0], box[1], box[2], short_y - y + 6)],
                          "the screen above the shrunk card to be as it was")
        self.assertIsNone(self.step(talk, 3))
        self.wait_cleared(bare, [box], "the screen to be as it was once the card closed")

    def test_the_welcome_card_closed_leaves_the_screen_as_it_was(self):
        self.start_coach(WELCOMED)
        bare = self.steady_screen("the panel without a card to be drawn")
        self.stop_coach()
        for how in ("the close button", "Escape"):
            with self.subTest(closed_with=how):
                try:
                    self.close_welcome(bare, how)
                finally:
                    self.stop_coach()

    def close_welcome(self, bare, how):
        talk = self.start_coach()
        wait_for(lambda: welcome_card(talk), "the welcome card")
        # Its hit areas are measured again once its entrance is over.
        self.steady_screen("the welcome card to settle")
        card = welcome_card(talk)
        panel = self.panel_box(card)
        areas = [(panel[0] + x, panel[1] + y, w, h) for x, y, w, h in card_areas(card, PANEL_W)]
        self.wait_drawn(bare, areas)
        self.keep("welcome", panel)
        talk.set_mark()
        if how == "Escape":
            # A click on the card's text gives the panel the keyboard.
            text = (panel[0] + card[0] + 40, panel[1] + card[1] + 60)
            self.click(*text)
            talk.wait("key", "the card to ask for the keyboard")

            # The keyboard comes to the panel through the compositor, which says nothing a test can wait
            # for on every desktop: the key is pressed again until the card goes.
            def escape():
                self.escape()
                return not welcome_card(talk)

            wait_for(escape, "Escape to close the card", interval=0.5)
        else:
            dx, dy = CLOSE_FROM_TOP_RIGHT
            self.click(panel[0] + card[0] + card[2] - dx, panel[1] + card[1] + dy)
        wait_for(lambda: talk.hits() is not None and not welcome_card(talk), "the card to close")
        try:
            self.wait_cleared(bare, areas, f"the screen to be as it is without the card after {how}")
        finally:
            self.keep("closed-" + how.split()[-1].lower(), panel)
        # The frog takes its click too, wherever the desktop's scale puts it.
        talk.set_mark()
        self.click(panel[0] + FROG[0] + FROG[2] // 2, panel[1] + FROG[1] + FROG[3] // 2)
        talk.wait(lambda m: m.get("t") == "hits" and any(r[2] == CARD_W for r in m["rects"]),
                  "a click on the frog to open its card")


def welcome_card(talk):
    return next((r for r in talk.hits() or [] if r[0] == CARD_X and r[2] == CARD_W), None)


def card_areas(card, panel_w):
    """The card with its shadow, but for the frog's tip above the corner, which Escape shows on purpose
    as it hands the focus to the frog."""
    x, y, w, h = card
    left, top, bottom = max(0, x - 10), max(0, y - 10), y + h + 10
    return [(left, top, min(panel_w - left, w + 20), TIP_TOP - top),
            (left, TIP_TOP, TIP_LEFT - left, bottom - TIP_TOP)]


def write_state(data, state, owner=None):
    """The app's saved state in a data folder, or none there (a first start)."""
    path = os.path.join(data, "ostrel", "ostrel-state.json")
    if state is None:
        if os.path.exists(path):
            os.remove(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(state, f)
    if owner:
        for name in (os.path.dirname(path), path):
            os.chown(name, *owner)


class OnLayerShell(OnScreen):
    """The panel is a layer surface in the bottom right corner, as tall as a card at rest and the frog below."""

    def start_coach(self, state=None, page=None):
        info = os.path.join(self.session.tmp, "info.json")
        with open(info, "w") as f:
            json.dump({"TavikWebFile": page} if page else {}, f)
        os.chmod(info, 0o644)
        self.session.env["OSTREL_INFO"] = info
        owner = None
        if getattr(self.session, "prefix", None):
            user = pwd.getpwnam("nobody")
            owner = (user.pw_uid, user.pw_gid)
        write_state(self.session.env["XDG_DATA_HOME"], state, owner)
        self.app, talk = self.start_app()
        return talk

    def stop_coach(self):
        stop_group(self.app.proc)

    def panel_box(self, card):
        height = card[1] + card[3] + CARD_BOTTOM_GAP
        return (WIDTH - PANEL_W, HEIGHT - height, PANEL_W, height)

    def screen(self):
        return self.session.screenshot()


class OnSway(OnLayerShell, SwayTest):
    """On headless sway: grim reads the screen back, a virtual pointer clicks."""

    def click(self, x, y):
        self.session.pointer_click(x, y)

    def escape(self):
        self.session.run("wtype", "-k", "Escape")

    def remote(self, action):
        self.session.remote_action(action)


class OnSwayScaled(OnSway):
    """On sway at a fractional scale, where GTK draws at twice the layout's size and sway scales it down."""

    scale = 1.5


class OnKwin(OnLayerShell, KwinTest):
    """On headless KWin: its own screenshot interface reads the screen, its fake input clicks."""

    def setUp(self):
        if not shutil.which("kwin_wayland"):
            self.skipTest("KWin is not installed")
        super().setUp()

    def click(self, x, y):
        self.session.click(x, y)

    def escape(self):
        self.session.key(1)  # KEY_ESC

    def remote(self, action):
        self.session.call("org.ostrel.Ostrel", "/org/ostrel/Ostrel", "org.ostrel.Ostrel.Action", action)


class OnGnome(OnScreen, GnomeTest):
    """On headless GNOME with the extension: the panel is an X11 window through XWayland that mutter blends,
    and the shell's screenshot interface reads its part of the screen."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("gnome-shell"):
            raise unittest.SkipTest("GNOME Shell is not installed")
        super().setUpClass()

    def start_coach(self, state=None, page=None):
        write_state(self.gnome.env["XDG_DATA_HOME"], state)
        self.app, self.panel = self.start_ostrel(page)
        talk = Conversation(self.app)
        talk.wait("ready", "the page to say it is ready")
        return talk

    def stop_coach(self):
        # A panel that still has the keyboard when Ostrel ends leaves the next start's panel in this shell
        # taking no clicks at all (GNOME 43): the keyboard goes back to the desktop first, as a person
        # reaching for the tray menu gives it.
        self.gnome.click(GNOME_WIDTH // 2, 100)
        time.sleep(0.5)
        stop_group(self.app.proc)
        wait_for(lambda: not self.gnome.window("Ostrel"), "Ostrel's panel to go")

    def panel_box(self, card):
        return (0, 0) + tuple(self.panel["rect"][2:])

    def screen(self):
        return self.gnome.screenshot(*self.panel["rect"])

    def click(self, x, y):
        self.gnome.click(self.panel["rect"][0] + x, self.panel["rect"][1] + y)

    def escape(self):
        self.gnome.press("Escape")

    def remote(self, action):
        self.gnome.remote_action(action)


if __name__ == "__main__":
    unittest.main()
