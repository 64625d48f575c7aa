"""The sample names what the user works in, and sees input rest and scrolling."""
import time
import unittest

from focus_support import FocusTest
from harness import wait_for


class Sampling(FocusTest):
    def test_names_an_xterm_and_its_title(self):
        app, talk = self.start_effects()
        self.start_xterm("ostrel shell title")
        talk.set_mark()
        s = self.wait_sample(talk, "a sample naming the xterm", title="ostrel shell title")
        self.assertEqual((s["app"], s["appId"], s["url"], s["browser"]), ("XTerm", "XTerm", "", False))

    def test_names_a_gtk_application_by_its_id(self):
        app, talk = self.start_effects()
        self.start_gtk_app("org.ostrel.SampleProbe", "probe window")
        talk.set_mark()
        s = self.wait_sample(talk, "a sample naming the GTK app", appId="org.ostrel.SampleProbe")
        self.assertEqual(s["title"], "probe window")
        self.assertTrue(s["app"])
        # The debug log names the window once, not at every sample. Input, so that the samples go on
        # every second: two of them later it has named the window once.
        talk.set_mark()
        self.desktop.run("xdotool", "mousemove_relative", "1", "1")
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] <= 1, "the sample after the input")
        talk.set_mark()
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two samples later")
        line = 'window in front: "probe window" of org.ostrel.SampleProbe'
        named = [logged for logged in app.stderr_lines if line in logged]
        self.assertEqual(len(named), 1, app.log)

    def test_a_title_change_shows_in_the_next_samples(self):
        app, talk = self.start_effects()
        wid = self.start_xterm("before")
        self.wait_sample(talk, "the first title", title="before")
        self.desktop.run("xdotool", "set_window", "--name", "after", str(wid))
        self.wait_sample(talk, "the new title", title="after")

    def test_a_closed_window_in_front_is_no_longer_named(self):
        app, talk = self.start_effects()
        wid = self.start_xterm("closing soon")
        self.wait_sample(talk, "the xterm in front", title="closing soon")
        # Destroyed from outside, so no other window is given the focus and
        # the window manager may keep naming it as active.
        self.desktop.run("xdotool", "windowkill", str(wid))
        talk.set_mark()
        s = talk.wait(lambda m: m.get("t") == "sample" and m["s"]["title"] != "closing soon", "a sample after it")["s"]
        self.assertNotEqual(s["app"], "XTerm")
        # Input, so that a sample comes even once the rest has settled.
        talk.set_mark()
        self.desktop.run("xdotool", "mousemove_relative", "1", "1")
        s = talk.wait(lambda m: m.get("t") == "sample", "the sample after that")["s"]
        self.assertNotEqual((s["app"], s["title"]), ("XTerm", "closing soon"))
        # The server hands the closed window's id to the next client's window
        # of the same shape, and the window manager names it active.
        self.start_xterm("opened next")
        talk.set_mark()
        self.wait_sample(talk, "the next window in front", title="opened next")

    def test_a_window_hidden_and_shown_again_is_named_again(self):
        app, talk = self.start_effects()
        wid = self.start_xterm("back soon")
        self.wait_sample(talk, "the xterm in front", title="back soon")
        self.desktop.run("xdotool", "windowunmap", "--sync", str(wid))
        talk.set_mark()
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["title"] != "back soon", "a sample without it")
        self.desktop.run("xdotool", "windowmap", "--sync", str(wid))
        self.activate(wid)
        talk.set_mark()
        s = self.wait_sample(talk, "the xterm named again", title="back soon")
        self.assertEqual(s["app"], "XTerm")

    def test_idle_time_grows_and_input_resets_it(self):
        app, talk = self.start_effects()
        self.start_xterm("idle")
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two seconds of rest")
        # Once the rest has settled (5 s) the page counts it on by itself: nothing more is sent,
        # and the sampler stops ticking until the server's alarm says the input came back.
        talk.set_mark()
        wait_for(lambda: app.logged("sampling waits for input"), "the sampler to rest")
        self.desktop.run("xdotool", "mousemove_relative", "5", "5")
        # The sample that input brings comes after any the rest would have sent.
        rested = talk.mark
        talk.set_mark()
        self.wait_sample(talk, "the rest to start again", idle=0)
        self.assertEqual([m["s"]["idle"] for m in talk.all()[rested:] if m.get("t") == "sample" and m["s"]["idle"] >= 5],
                         [])
        self.assertTrue(app.logged("woken from the rest"), app.log)

    def test_scrolling_over_another_window_makes_a_streak(self):
        app, talk = self.start_effects()
        wid = self.start_xterm("scroll here", geometry="80x24+40+40")
        x, y, w, h = self.desktop.geometry(wid)
        self.desktop.move(x + w // 2, y + h // 2)
        began = time.monotonic()

        def streak():
            # A few wheel clicks between two samples, so a streak counted in clicks would outrun the seconds.
            talk.set_mark()
            self.desktop.run("xdotool", "click", "--repeat", "3", "--delay", "50", "4")
            s = talk.wait(lambda m: m.get("t") == "sample", "the next sample")["s"]
            return s if s["scrollStreak"] >= 2 else None

        s = wait_for(streak, "a scroll streak", interval=0)
        # The streak is the seconds from the first click to the last, which cannot be more than have passed.
        self.assertLessEqual(s["scrollStreak"], time.monotonic() - began)


if __name__ == "__main__":
    unittest.main()
