"""Browsers in front: the sample carries the address and page title of the front tab, read on the
accessibility bus while the desktop's switch is on, and the window title while it is off."""
import http.server
import os
import shutil
import subprocess
import threading
import unittest

from focus_support import FocusTest
from harness import DEADLINE, spawn

PAGES = {"/alpha.html": "Alpha page", "/beta.html": "Beta page"}


class _Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        title = PAGES.get(self.path)
        if not title:
            self.send_error(404)
            return
        body = f"<!doctype html><title>{title}</title><p>{title}".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def _browser(name):
    path = shutil.which(name)
    if not path:
        raise AssertionError(f"{name} is not installed (scripts/deps.sh lists it)")
    return path


class BrowserTest(FocusTest):
    engine = None  # "firefox-esr" or "chromium"
    suffix = None

    def setUp(self):
        super().setUp()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Pages)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.base = f"http://127.0.0.1:{server.server_address[1]}"

    def switch_accessibility(self, on):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                        f"<{'true' if on else 'false'}>"], env=self.session.env, check=True, capture_output=True,
                       timeout=DEADLINE)

    def browser_env(self):
        env = dict(self.session.env)
        # The session keeps GTK's own accessibility bridge off for Ostrel; a browser needs it.
        env.pop("NO_AT_BRIDGE", None)
        env.pop("GTK_A11Y", None)
        return env

    def start_browser(self, *paths):
        profile = os.path.join(self.session.tmp, f"{self.engine}-profile")
        os.makedirs(profile, exist_ok=True)
        urls = [self.base + p for p in paths]
        proc = spawn(self.command(profile) + urls, self.browser_env(), stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        self.session.procs.append(proc)
        title = PAGES[paths[0]]
        return self.wait_window(title + self.suffix)

    def test_the_sample_follows_the_front_tab(self):
        app, talk = self.start_effects()
        self.switch_accessibility(True)
        wid = self.start_browser("/alpha.html", "/beta.html")
        s = self.wait_sample(talk, "the address of the front tab", url=self.base + "/alpha.html", title="Alpha page")
        self.assertTrue(s["browser"])
        self.desktop.run("xdotool", "key", "ctrl+Tab")
        s = self.wait_sample(talk, "the address of the tab switched to", url=self.base + "/beta.html")
        self.assertEqual(s["title"], "Beta page")

    def test_with_the_switch_off_the_window_title_stands_in(self):
        app, talk = self.start_effects()
        self.start_browser("/alpha.html")
        s = self.wait_sample(talk, "the browser's window title", title="Alpha page" + self.suffix)
        self.assertEqual((s["url"], s["browser"], s["app"]), ("", True, self.name))
        # Later samples go on without an address, not only the first: input
        # after the rest makes sure one comes.
        talk.set_mark()
        self.desktop.run("xdotool", "mousemove_relative", "3", "3")
        s = self.wait_sample(talk, "a later sample", title="Alpha page" + self.suffix)
        self.assertEqual(s["url"], "")


class Firefox(BrowserTest):
    engine = "firefox-esr"
    name = "Firefox ESR"
    suffix = " — Mozilla Firefox"

    def command(self, profile):
        with open(os.path.join(profile, "user.js"), "w") as f:
            for pref, value in [("browser.shell.checkDefaultBrowser", "false"),
                                ("browser.startup.homepage_override.mstone", '"ignore"'),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("browser.aboutwelcome.enabled", "false"),
                                ("browser.tabs.warnOnClose", "false")]:
                f.write(f'user_pref("{pref}", {value});\n')
        return [_browser("firefox-esr"), "--no-remote", "--new-instance", "--profile", profile]


class Chromium(BrowserTest):
    engine = "chromium"
    name = "Chromium Web Browser"  # Debian names it so
    suffix = " - Chromium"

    def command(self, profile):
        args = [_browser("chromium"), f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
                "--password-store=basic", "--disable-gpu", "--disable-dev-shm-usage"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        return args


del BrowserTest  # only its browsers run

if __name__ == "__main__":
    unittest.main()
