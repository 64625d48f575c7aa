"""Ostrel on GNOME's Wayland session, with its shell extension and without it."""
import json
import os
import shutil
import subprocess
import textwrap
import threading
import unittest
from unittest import mock

from coach_support import Conversation
from focus_support import EFFECTS_PAGE, button_centre
from gnome_support import HEIGHT, WIDTH, GnomeTest
from harness import DEADLINE, HERE, PANEL_W, gi_python, ostrel_binary, spawn, stop_group, wait_for, wait_until
from shell_support import SHELL_HITS, SHELL_PAGE

PANEL = "Ostrel"
STRANGER = os.path.join(HERE, "shell_stranger.py")
SHELL_METHODS = 7

# Stands in for the extension: owns its name and answers as one of the given Version would.
FAKE_EXTENSION = textwrap.dedent("""
    import sys
    from gi.repository import Gio, GLib
    XML = '''<node><interface name="org.ostrel.Shell"><property name="Version" type="u" access="read"/>
      <method name="GetFocus"><arg name="window" type="(tsssssub)" direction="out"/></method></interface></node>'''
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    def called(conn, sender, path, iface, method, params, invocation):
        invocation.return_value(GLib.Variant("((tsssssub))", ((0, "", "", "", "", "", 0, False),)))
    bus.register_object("/org/ostrel/Shell", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], called,
                        lambda *a: GLib.Variant("u", int(sys.argv[1])), None)
    Gio.bus_own_name_on_connection(bus, "org.ostrel.Shell", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: print("ready", flush=True), None)
    GLib.MainLoop().run()
""")


def in_corner(panel):
    """Resting against the bottom-right corner, not spread over the monitor."""
    x, y, w, h = panel["rect"]
    return x + w == WIDTH and y + h == HEIGHT and w <= PANEL_W


class SharedClicks:
    """With the extension and without it: the panel passes the clicks on its transparent part to the window below."""

    def test_the_panel_stays_in_its_corner_above_a_wayland_window_and_shares_its_clicks(self):
        app, panel = self.start_ostrel(EFFECTS_PAGE)
        self.assertTrue(in_corner(panel), panel)
        talk = Conversation(app)
        talk.wait("hits", "the page's hit rectangles")
        px, py, pw, ph = panel["rect"]
        presses = self.gnome.start_recorder("under the panel", pw + 100, 400)
        self.gnome.place("under the panel", px - 100, py + 250)
        wait_for(lambda: self.gnome.window("under the panel")["rect"][:2] == [px - 100, py + 250],
                 "the window to move under the panel")
        self.gnome.activate("under the panel")
        wait_for(lambda: self.gnome.window("under the panel")["focus"], "the Wayland window to have the keyboard")
        self.assertEqual(self.gnome.stacked("under the panel", PANEL), ["under the panel", PANEL])
        bx, by = button_centre("unwhack")
        self.gnome.click(px + bx, py + by)
        talk.wait("whack", "a click on a hit rectangle to reach the page", on=False)
        # Beside the panel, to show the window takes clicks at all: once that click has come, so would have
        # the one on the page (at x 200 and more in the window).
        self.gnome.click(px - 50, py + 300)
        wait_for(lambda: any(int(x) < 100 for x, _ in presses), "a click beside the panel to reach the window")
        self.assertEqual(len(presses), 1, f"the click on the page also reached the window: {presses}")
        # The panel drawn again must keep its click shape.
        self.gnome.expose(app.proc.pid, PANEL)
        self.gnome.click(px + 300, py + 600)
        wait_for(lambda: len(presses) == 2, "a click on the panel's empty part to reach the window")


class WithTheExtension(SharedClicks, GnomeTest):
    def over_the_calculator(self):
        """Ostrel on the effects page once its samples name the calculator in front."""
        self.gnome.start_calculator()
        app, panel = self.start_ostrel(EFFECTS_PAGE)
        self.gnome.activate("Calculator")
        Conversation(app).sample("the calculator in front", appId="org.gnome.Calculator")
        return app, panel

    def press(self, name, origin=(0, 0)):
        """One of the effects page's buttons, the panel's top left at origin."""
        x, y = button_centre(name)
        self.gnome.click(origin[0] + x, origin[1] + y)

    def test_a_wayland_app_in_front_is_named_and_idle_follows_input_into_it(self):
        self.gnome.start_calculator()
        self.gnome.activate("Calculator")
        app, _ = self.start_ostrel(EFFECTS_PAGE)
        talk = Conversation(app)
        s = talk.sample("a sample naming GNOME Calculator", appId="org.gnome.Calculator")
        self.assertEqual((s["title"], s["app"]), ("Calculator", "Calculator"))
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "two seconds of rest")
        self.gnome.press("1")
        talk.set_mark()
        # Mutter's answer may be the one asked a sample earlier, a second after the key.
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] <= 1,
                  "the rest to start again after a key in the calculator")

    def test_the_hot_keys_reach_the_page_while_a_wayland_app_has_the_keyboard(self):
        keys = []
        self.gnome.start_recorder("typing here", 400, 300, keys)
        app, panel = self.start_ostrel(SHELL_PAGE)
        self.gnome.activate("typing here")
        wait_for(lambda: self.gnome.window("typing here")["focus"], "the Wayland window to have the keyboard")
        talk = Conversation(app)
        talk.wait("ready", "the page to start")
        heard = lambda: [m for m in talk.all() if m.get("t") == "probe" and m.get("hotkey") == "block"]
        self.gnome.press("Control_L", "Alt_L", "b")
        wait_for(lambda: len(heard()) == 1, "the page to hear Control+Alt+B")

        x, y, w, h = SHELL_HITS["strike"]
        self.gnome.click(panel["rect"][0] + x + w // 2, panel["rect"][1] + y + h // 2)
        talk.wait("strike", "the page to arm the Space key", on=True)
        wait_for(lambda: app.logged("hot key 2 grabbed"), "the Space key to be grabbed")
        self.gnome.activate("typing here")
        self.gnome.press("space")
        wait_for(lambda: len(heard()) == 2, "the page to hear the armed Space")
        # The second Space is the window's; a key after it shows where both went.
        self.gnome.press("space")
        self.gnome.press("x")
        wait_for(lambda: "x" in keys, "the key after the second Space to reach the window")
        self.assertEqual(keys.count("space"), 1, f"the window got {keys}: only the second Space is its")
        self.assertEqual(len(heard()), 2, "a second Space reached the page: the key was kept")

    def test_the_hot_key_moves_to_the_shell_when_the_extension_starts_after_ostrel_and_back_when_it_stops(self):
        uuid = "'ostrel@ostrel.org'"
        self.gnome.eval(f"Main.extensionManager.disableExtension({uuid})")
        self.addCleanup(self.gnome.eval, f"Main.extensionManager.enableExtension({uuid})")
        self.gnome.start_calculator()
        app, _ = self.start_ostrel(SHELL_PAGE)
        talk = Conversation(app)
        talk.wait("ready", "the page to start")
        self.assertNotIn("through the shell", "\n".join(app.stderr_lines))
        self.gnome.eval(f"Main.extensionManager.enableExtension({uuid})")
        wait_for(lambda: "hot key 1 grabbed through the shell" in "\n".join(app.stderr_lines),
                 "Control+Alt+B to move to the shell")
        self.gnome.activate("Calculator")
        wait_for(lambda: self.gnome.window("Calculator")["focus"], "the calculator to have the keyboard")
        self.gnome.press("Control_L", "Alt_L", "b")
        talk.wait(lambda m: m.get("t") == "probe" and m.get("hotkey") == "block", "the page to hear Control+Alt+B")
        self.gnome.eval(f"Main.extensionManager.disableExtension({uuid})")
        x11_grabs = lambda: sum(line.endswith("hot key 1 grabbed") for line in app.stderr_lines)
        wait_for(lambda: x11_grabs() == 2, "Control+Alt+B to go back to X11")

    def test_a_takeover_hides_the_wayland_app_covers_the_top_bar_and_the_panel_returns(self):
        app, panel = self.over_the_calculator()
        self.press("takeover", panel["rect"][:2])
        wait_for(lambda: self.gnome.window("Calculator")["minimized"], "the calculator to be minimised")
        spread = wait_until(lambda: self.gnome.window(PANEL), lambda p: p["rect"] == [0, 0, WIDTH, HEIGHT],
                            "the panel to cover the whole monitor")
        self.assertTrue(spread["overChrome"], spread)
        self.assertTrue(self.gnome.eval("""const ui = Main.layoutManager.uiGroup.get_children();
            return ui.indexOf(global.top_window_group) > ui.indexOf(Main.layoutManager.panelBox);"""))
        self.press("off")
        back = wait_until(lambda: self.gnome.window(PANEL), in_corner, "the panel back in its corner")
        self.assertEqual(back["rect"], panel["rect"])
        self.assertFalse(back["overChrome"])
        self.assertFalse(back["fullscreen"])

    def test_after_a_takeover_that_hides_nothing_the_wayland_app_has_the_keyboard_again(self):
        app, panel = self.over_the_calculator()
        self.press("stay", panel["rect"][:2])
        wait_for(lambda: self.gnome.window(PANEL)["focus"], "the takeover to take the keyboard")
        self.press("off")
        wait_for(lambda: self.gnome.window("Calculator")["focus"], "the calculator to have the keyboard back")
        self.assertFalse(self.gnome.window("Calculator")["minimized"])

    def window_id(self, title):
        return self.gnome.eval(f"""return global.display.list_all_windows()
            .find(w => w.get_title() === {title!r}).get_id();""")

    def stranger(self, mode, window):
        """shell_stranger.py's lines, as it prints them."""
        lines = []
        proc = self.gnome.start([gi_python(), STRANGER, mode, str(window)], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=lambda: lines.extend(line.strip() for line in proc.stdout), daemon=True).start()
        return lines

    def assert_told_nothing(self, lines):
        """No signal of the extension's reached the stranger, up to one the shell sends it now."""
        name = wait_for(lambda: next((line.split()[1] for line in lines if line.startswith("name ")), None),
                        "the stranger's name")
        self.gnome.eval(f"""const {{ Gio }} = imports.gi;
            Gio.DBus.session.emit_signal({json.dumps(name)}, '/org/ostrel/Shell', 'org.ostrel.Shell', 'Sentinel',
                                         null);
            return true;""")
        wait_for(lambda: "signal Sentinel" in lines, "the shell's signal to reach the stranger")
        self.assertEqual([line for line in lines if line.startswith("signal")], ["signal Sentinel"])

    def assert_refused_everything(self, lines):
        wait_for(lambda: "tried" in lines, "the stranger to try every method")
        tried = lines[lines.index("owner") + 1:lines.index("tried")]
        self.assertEqual(len(tried), SHELL_METHODS, lines)
        for line in tried:
            self.assertTrue(line.endswith(" org.freedesktop.DBus.Error.AccessDenied"), lines)

    def typing_window(self):
        keys = []
        self.gnome.start_recorder("typing here", 400, 300, keys)
        self.gnome.activate("typing here")
        wait_for(lambda: self.gnome.window("typing here")["focus"], "the window to have the keyboard")
        return keys, self.window_id("typing here")

    def test_a_stranger_owning_ostrels_name_is_refused_everything_and_told_nothing(self):
        keys, window = self.typing_window()
        lines = self.stranger("own", window)
        self.assert_refused_everything(lines)
        w = self.gnome.window("typing here")
        self.assertFalse(w["minimized"] or w["fullscreen"] or w["overChrome"], w)
        self.gnome.press("a")
        wait_for(lambda: "a" in keys, "the key the stranger asked for to reach the window")
        # The window in front changes: Ostrel would be told, the stranger is not.
        self.gnome.start_recorder("another", 300, 200)
        self.gnome.activate("another")
        wait_for(lambda: self.gnome.window("another")["focus"], "the other window to have the keyboard")
        self.assert_told_nothing(lines)
        self.assertIn("Ostrel extension: refused", self.gnome.log())

    def test_a_stranger_queued_behind_ostrel_gets_nothing_when_ostrel_quits(self):
        keys, window = self.typing_window()
        app, _ = self.start_ostrel(SHELL_PAGE)
        wait_for(lambda: "hot key 1 grabbed through the shell" in "\n".join(app.stderr_lines),
                 "Ostrel's hot key in the shell")
        lines = self.stranger("queue", window)
        wait_for(lambda: "queued" in lines, "the stranger to queue for the name")
        stop_group(app.proc)
        self.assert_refused_everything(lines)
        self.assertFalse(self.gnome.window("typing here")["minimized"])
        # Ostrel's key went with it, to no one.
        self.gnome.activate("typing here")
        wait_for(lambda: self.gnome.window("typing here")["focus"], "the window to have the keyboard")
        self.gnome.press("Control_L", "Alt_L", "b")
        wait_for(lambda: "b" in keys, "Control+Alt+B to reach the window")
        self.assert_told_nothing(lines)

    def test_ostrel_itself_gets_only_its_own_keys_and_the_window_in_front(self):
        self.gnome.start_recorder("left behind", 300, 200)
        self.gnome.activate("left behind")
        self.gnome.start_recorder("in front", 300, 200)
        self.gnome.activate("in front")
        wait_for(lambda: self.gnome.window("in front")["focus"], "the second window to have the keyboard")
        app, _ = self.start_ostrel(SHELL_PAGE)
        wait_for(lambda: "hot key 1 grabbed through the shell" in "\n".join(app.stderr_lines),
                 "Ostrel to be served")
        behind, front = self.window_id("left behind"), self.window_id("in front")
        service = "Main.extensionManager.lookup('ostrel@ostrel.org').stateObj._service"
        wait_for(lambda: self.gnome.eval(f"""return !{service}._wasInFront(
                     global.display.list_all_windows().find(w => w.get_id() === {behind}));"""),
                 "the extension to forget the window left behind")
        # Each request as if Ostrel's connection sent it: the service's answer, or the error it gave.
        answers = self.gnome.eval(f"""const service = Main.extensionManager.lookup('ostrel@ostrel.org')
                .stateObj._service;
            const ask = (method, args) => {{
                let answer = null;
                service[method + 'Async'](args, {{
                    get_sender: () => service._trusted,
                    return_value: v => {{ answer = v.deep_unpack()[0]; }},
                    return_dbus_error: (name, text) => {{ answer = name; }},
                }});
                return answer;
            }};
            const out = [];
            for (const [method, args] of [['Grab', ['a']], ['Grab', ['<Control>c']], ['Minimize', [{behind}]],
                                          ['Activate', [{behind}]], ['Minimize', [{front}]]])
                out.push(ask(method, args));
            return out;""")
        denied = "org.freedesktop.DBus.Error.AccessDenied"
        self.assertEqual(answers, [denied, denied, denied, denied, True])
        self.assertFalse(self.gnome.window("left behind")["minimized"])
        self.assertTrue(self.gnome.window("in front")["minimized"])

    def test_an_ostrel_from_another_path_is_refused_and_says_which_it_would_serve(self):
        elsewhere = os.path.join(self.gnome.tmp, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        copy = shutil.copy(ostrel_binary(), elsewhere)
        with mock.patch.dict(os.environ, OSTREL_BIN=copy):
            app, _ = self.start_ostrel(SHELL_PAGE)
        log = lambda: "\n".join(app.stderr_lines)
        wait_for(lambda: "does not serve this Ostrel" in log(), "the notice of the refusal")
        self.assertIn(os.path.realpath(ostrel_binary()), log())
        wait_for(lambda: any(line.endswith("hot key 1 grabbed") for line in app.stderr_lines),
                 "the hot key to stay with X11")
        self.assertNotIn("through the shell", log())

    def test_an_extension_of_another_version_is_named_in_the_notice(self):
        uuid = "'ostrel@ostrel.org'"
        self.gnome.eval(f"Main.extensionManager.disableExtension({uuid})")
        self.addCleanup(self.gnome.eval, f"Main.extensionManager.enableExtension({uuid})")
        for version, says in ((1, "older than this Ostrel (version 1; this Ostrel expects 2)"),
                              (3, "newer than this Ostrel (version 3; this Ostrel expects 2)")):
            with self.subTest(version=version):
                fake = spawn([gi_python(), "-c", FAKE_EXTENSION, str(version)], self.gnome.env,
                             stdout=subprocess.PIPE, text=True)
                self.gnome.procs.append(fake)
                self.assertEqual(fake.stdout.readline().strip(), "ready")
                app, _ = self.start_ostrel(SHELL_PAGE)
                wait_for(lambda: says in "\n".join(app.stderr_lines), "the notice of the extension's version")
                stop_group(app.proc)
                stop_group(fake)


class WithoutTheExtension(SharedClicks, GnomeTest):
    extension = False

    def test_ostrel_runs_says_what_is_missing_and_still_feels_idle(self):
        self.gnome.start_calculator()
        app, panel = self.start_ostrel(EFFECTS_PAGE)
        self.gnome.activate("Calculator")
        wait_for(lambda: self.gnome.window("Calculator")["focus"], "the Wayland calculator to have the keyboard")
        self.assertTrue(in_corner(panel), panel)
        self.assertTrue(panel["above"], panel)
        talk = Conversation(app)
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "idle time from mutter")
        wait_for(lambda: "gnome-extensions enable ostrel@ostrel.org" in "\n".join(app.stderr_lines),
                 "the notice of the missing extension")
        # Mutter's watches say when the input comes back; nothing asks it each second.
        wait_for(lambda: "sampling waits for input" in "\n".join(app.stderr_lines), "the sampler to rest")
        talk.set_mark()
        self.gnome.press("1")
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] <= 1, "the rest to end with a key")
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 2, "the next rest to be counted")
        self.assertIn("woken from the rest", "\n".join(app.stderr_lines))
        self.assertTrue(app.alive())

    def test_a_stranger_cannot_end_a_rest_by_posing_as_mutters_idle_monitor(self):
        app, _ = self.start_ostrel(EFFECTS_PAGE)
        talk = Conversation(app)
        talk.wait(lambda m: m.get("t") == "sample" and m["s"]["idle"] >= 3, "three seconds of rest")
        ostrel = subprocess.run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                                 "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.GetNameOwner",
                                 "org.ostrel.Ostrel"], env=self.gnome.env, capture_output=True, text=True,
                                check=True).stdout.split("'")[1]
        # Every watch id Ostrel may hold, sent to it alone as mutter sends them.
        subprocess.run([gi_python(), "-c", textwrap.dedent("""
            import sys
            from gi.repository import Gio, GLib
            bus = Gio.bus_get_sync(Gio.BusType.SESSION)
            for watch in range(1, 1001):
                bus.emit_signal(sys.argv[1], "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
                                "WatchFired", GLib.Variant("(u)", (watch,)))
            bus.flush_sync(None)
        """), ostrel], env=self.gnome.env, check=True, timeout=DEADLINE)
        talk.set_mark()
        sample = talk.wait("sample", "a sample after the fake signals")["s"]
        self.assertGreaterEqual(sample["idle"], 3, sample)


if __name__ == "__main__":
    unittest.main()
