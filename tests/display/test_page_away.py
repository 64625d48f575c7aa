"""While only the tavik rests the page's web and network processes are ended and a still picture stands
in for the page.

The picture must be the page's pixels and take clicks exactly where the page
did; a click on the frog brings the page back and opens what the frog opens.
"""
import json
import os
import pwd
import subprocess
import time
import unittest

from coach_support import CORNER, FROG, CoachTest, Conversation, bundled_page, centre
from harness import ClickRecorder, spawn, stop_group, wait_for

WELCOMED = {"v": 1, "welcomed": True}
# Seconds of quiet before the page goes: short, so the test need not wait.
AWAY_AFTER = "2"


class PageAway(CoachTest):
    compositor = None

    def setUp(self):
        super().setUp()
        self.session.env["OSTREL_PAGE_AWAY_SECONDS"] = AWAY_AFTER
        if self.compositor:
            proc = spawn(self.compositor, self.session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(stop_group, proc)
            wait_for(self.desktop.composited, "the compositor to run")


    def pixels(self, app):
        """The panel's pixels on screen, raw RGB, the pointer kept off the panel."""
        self.desktop.move(1, 1)
        x, y, w, h = self.desktop.geometry(app.panel())
        return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8",
                               "rgb:-"], env=self.desktop.env, capture_output=True, check=True).stdout

    def wait_away(self, app):
        wait_for(lambda: any("the page rests away" in line for line in app.stderr_lines) and
                 not app.webkit_processes() or None, "the web and network processes to be ended at rest")

    def test_the_picture_stands_in_for_the_page_and_a_click_brings_it_back(self):
        below = ClickRecorder(self.desktop, *self.screen)
        self.addCleanup(below.close)
        app, talk = self.start_coach(WELCOMED)
        talk.wait("rest", "the page to say it only rests", quiet=True)
        self.wait_painted(app, *centre(FROG))
        # The page drew its last frame long before it is ended: two pictures in a row agree.
        last = [None]

        def steady():
            seen, last[0] = last[0], self.pixels(app)
            return seen == last[0]

        wait_for(steady, "the page to finish drawing", interval=0.1)
        before = last[0]
        shape = self.desktop.input_shape(app.panel())
        self.assertEqual(sorted(talk.hits()), sorted([FROG, CORNER]))
        self.wait_away(app)
        self.assertFalse(any("reloading the page" in line for line in app.stderr_lines),
                         "a planned end is not a crash")

        # The same pixels, the same place, clicks taken exactly where the page took them.
        self.assertEqual(self.desktop.input_shape(app.panel()), shape)
        after = self.pixels(app)
        self.assertEqual(len(after), len(before))
        differing = sum(a != b for a, b in zip(before, after))
        self.assertEqual(differing, 0, f"{differing} bytes of the panel changed when the page went")

        # A click beside the frog passes through to the window below, and the page stays away.
        ox, oy = app.origin()
        self.click_panel(app, FROG[0] - 20, FROG[1] + 20)
        wait_for(lambda: (ox + FROG[0] - 20, oy + FROG[1] + 20) in below.presses or None,
                 "the click beside the frog to reach the window below")
        self.assertFalse(any("bringing the page back" in line for line in app.stderr_lines))

        talk.set_mark()
        clicked = time.monotonic()
        self.click_panel(app, *centre(FROG))
        talk.wait("ready", "the page to come back")
        ready = time.monotonic() - clicked
        # The click itself reaches the page: the frog opens the home card.
        talk.wait("key", "the home card to ask for the keyboard")
        self.wait_card_at_rest(app, talk)
        self.assertIsNotNone(app.web_process())
        self.assertTrue(app.alive())
        print(f"\npage ready {ready * 1000:.0f} ms after the click on its picture")


class PageAwayComposited(PageAway):
    """With a compositor the panel is transparent, not cut: the picture's alpha must match too."""
    compositor = ["xcompmgr", "-n"]


class OnLayerShell:
    """The same on a compositor whose panel is a layer-shell surface: `make_session` and the
    session's `screenshot` come from the compositor's test class."""

    def start_away(self):
        env = self.session.env
        info = os.path.join(self.session.tmp, "info.json")
        with open(info, "w") as f:
            json.dump({"TavikWebFile": os.path.abspath(bundled_page())}, f)
        os.chmod(info, 0o644)
        state = os.path.join(env["XDG_DATA_HOME"], "ostrel", "ostrel-state.json")
        os.makedirs(os.path.dirname(state), exist_ok=True)
        with open(state, "w") as f:
            json.dump(WELCOMED, f)
        if getattr(self.session, "prefix", None):  # sway runs as nobody
            user = pwd.getpwnam("nobody")
            for path in (os.path.dirname(state), state):
                os.chown(path, user.pw_uid, user.pw_gid)
        env.update(OSTREL_INFO=info, OSTREL_PAGE_AWAY_SECONDS=AWAY_AFTER)
        return self.start_app()

    def test_the_picture_stands_in_for_the_page_and_the_hot_key_brings_it_back(self):
        app, talk = self.start_away()
        talk.wait("rest", "the page to say it only rests", quiet=True)
        time.sleep(1)
        before = self.session.screenshot()
        wait_for(lambda: any("the page rests away" in line for line in app.stderr_lines) and
                 not app.webkit_processes() or None, "the web and network processes to be ended at rest")
        after = self.session.screenshot()
        self.assertEqual(after[:2], before[:2])
        differing = sum(a != b for a, b in zip(before[2], after[2]))
        self.assertEqual(differing, 0, f"{differing} bytes of the screen changed when the page went")
        talk.set_mark()
        self.bring_back()
        talk.wait("ready", "the page to come back")
        talk.wait("key", "the card to ask for the keyboard")
        self.assertTrue(app.web_processes())

    # Sway's seat commands move and press a cursor no client hears of here,
    # and KWin passes the fake-input client's clicks to the panel only now
    # and then, page or no page: the page comes back for the hot key, as a
    # binding of the compositor sends it.
    def bring_back(self):
        subprocess.run(getattr(self.session, "prefix", []) + [
            "gdbus", "call", "--session", "--dest", "org.ostrel.Ostrel", "--object-path", "/org/ostrel/Ostrel",
            "--method", "org.ostrel.Ostrel.Action", "block"], env=self.session.env, check=True, capture_output=True,
            timeout=20)


def layer_shell_tests():
    from wayland_support import KwinTest, SwayTest

    class PageAwayOnSway(OnLayerShell, SwayTest):
        pass

    class PageAwayOnKwin(OnLayerShell, KwinTest):
        pass

    return PageAwayOnSway, PageAwayOnKwin


PageAwayOnSway, PageAwayOnKwin = layer_shell_tests()


def gnome_test():
    from gnome_support import GnomeTest

    class PageAwayOnGnome(GnomeTest):
        """GNOME's panel: an XWayland window whose click shape the extension keeps in mutter."""

        def test_the_picture_stands_in_for_the_page_and_a_click_brings_it_back(self):
            state = os.path.join(self.gnome.env["XDG_DATA_HOME"], "ostrel", "ostrel-state.json")
            os.makedirs(os.path.dirname(state), exist_ok=True)
            with open(state, "w") as f:
                json.dump(WELCOMED, f)
            # The shell is the class's: the other tests in it keep their page.
            stays = self.gnome.env["OSTREL_PAGE_AWAY_SECONDS"]
            self.addCleanup(self.gnome.env.update, OSTREL_PAGE_AWAY_SECONDS=stays)
            self.gnome.env["OSTREL_PAGE_AWAY_SECONDS"] = AWAY_AFTER
            app, panel = self.start_ostrel()
            talk = Conversation(app)
            talk.wait("rest", "the page to say it only rests", quiet=True)
            x, y, w, h = panel["rect"]
            self.gnome.move_pointer(5, 5)
            time.sleep(1)
            before = self.gnome.screenshot(x, y, w, h)
            wait_for(lambda: any("the page rests away" in line for line in app.stderr_lines) and
                     not app.webkit_processes() or None, "the web and network processes to be ended at rest")
            after = self.gnome.screenshot(x, y, w, h)
            differing = sum(a != b for a, b in zip(before[2], after[2]))
            self.assertEqual(differing, 0, f"{differing} bytes of the panel changed when the page went")
            talk.set_mark()
            self.gnome.click(x + centre(FROG)[0], y + centre(FROG)[1])
            talk.wait("ready", "the page to come back")
            talk.wait("key", "the home card to ask for the keyboard")
            self.assertTrue(app.web_processes())

    return PageAwayOnGnome


PageAwayOnGnome = gnome_test()


if __name__ == "__main__":
    unittest.main()
