"""Ostrel on KWin: the window in front through its script, idle, the layer-shell panel, hot keys, hiding."""
import unittest

from harness import wait_for
from wayland_support import WIDTH, HEIGHT, KwinTest

PANEL_W = 440


class OnKwin(KwinTest):
    def test_names_the_wayland_window_in_front_and_follows_its_title(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Probe", "kwin probe")
        s = self.wait_sample(talk, "a sample naming the window", title="kwin probe")
        self.assertTrue(s["bundle"])
        self.session.start_window("org.ostrel.Other", "second window")
        self.wait_sample(talk, "the newly active window", title="second window")

    def test_idle_time_rises(self):
        app, talk = self.start_app()
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two seconds of rest")

    def test_panel_is_a_layer_surface_in_the_corner(self):
        app, talk = self.start_app()
        pid = app.proc.pid

        def panel():
            return next((w for w in self.session.windows().values() if w[0] == pid and w[3] == PANEL_W), None)

        _, x, y, width, height, _ = wait_for(panel, "the panel among KWin's windows")
        self.assertTrue(WIDTH - 40 <= x + width <= WIDTH, (x, y, width, height))
        self.assertTrue(HEIGHT - 40 <= y + height <= HEIGHT, (x, y, width, height))

    def test_global_shortcut_reaches_the_page(self):
        app, talk = self.start_app()
        # The block key is registered with KDE's shortcut service, which tells
        # Ostrel when it is pressed; invoking the shortcut there stands for the press.
        wait_for(lambda: "ostrel" in self.session.call("org.kde.kglobalaccel", "/kglobalaccel",
                                                       "org.kde.KGlobalAccel.allMainComponents").stdout,
                 "Ostrel's shortcuts to be registered")
        self.session.call("org.kde.kglobalaccel", "/component/ostrel",
                          "org.kde.kglobalaccel.Component.invokeShortcut", "hotkey-1")
        talk.wait("probe", "the hot key in the page", hotkey="block")

    def test_takeover_minimises_the_window_in_front(self):
        app, talk = self.start_app()
        self.session.start_window("org.ostrel.Probe", "hide me")
        talk.wait("takeover", "the takeover", on=True)
        wait_for(lambda: self.session.windows()["hide me"][5] or None, "the window to be minimised")
        talk.wait("takeover", "the end of the takeover", on=False)


if __name__ == "__main__":
    unittest.main()
