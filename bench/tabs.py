#!/usr/bin/env python3
"""What reading browser tabs costs: one read of the front tab's address on
the accessibility bus, warm and cold, then the 1 Hz sample's CPU with the
reader on against the reader off (bench/tab_read.cpp), with Firefox ESR or
Chromium in front on a private desktop and the accessibility switch on.

    python3 bench/tabs.py [--build build] [--browser firefox-esr|chromium] [--seconds 30]

Goals: a warm read within 3 ms; the sample's CPU with the reader within 1.2x
of the reader off.
"""

import argparse
import http.server
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "display"))

from harness import Desktop, Session, spawn, wait_for  # noqa: E402


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<!doctype html><title>Bench page</title><p>A page to read."
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def browser_command(name, profile):
    if name == "chromium":
        args = ["chromium", f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
                "--password-store=basic", "--disable-gpu"]
        return args + (["--no-sandbox"] if os.geteuid() == 0 else [])
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                'user_pref("browser.startup.homepage_override.mstone", "ignore");\n'
                'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n')
    return ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile]


def main():
    root = os.path.normpath(os.path.join(HERE, ".."))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"), help="build folder (default: build)")
    ap.add_argument("--browser", default="firefox-esr", choices=["firefox-esr", "chromium"])
    ap.add_argument("--seconds", type=int, default=30, help="seconds of 1 Hz samples per mode (default 30)")
    args = ap.parse_args()
    bench_bin = os.path.join(args.build, "bench", "ostrel_tab_bench")
    if not os.path.exists(bench_bin):
        raise SystemExit(f"missing {bench_bin}: build first (cmake -S . -B build -G Ninja -DOSTREL_BENCH=ON)")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = Desktop(1920, 1080)
    session = None
    try:
        session = Session(desktop)
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                        "<true>"], env=session.env, check=True, capture_output=True, timeout=30)
        env = dict(session.env)
        env.pop("NO_AT_BRIDGE", None)
        env.pop("GTK_A11Y", None)
        profile = os.path.join(session.tmp, "profile")
        os.makedirs(profile)
        url = f"http://127.0.0.1:{server.server_address[1]}/"
        session.procs.append(spawn(browser_command(args.browser, profile) + [url], env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wid = wait_for(lambda: desktop.visible_windows("^Bench page"), "the browser window", timeout=60)[0]
        desktop.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        print(f"{args.browser} in front, the accessibility switch on:", flush=True)
        subprocess.run([bench_bin, "--benchmark_min_time=1"], env=dict(session.env,
                       OSTREL_BENCH_SECONDS=str(args.seconds)), check=True)
    finally:
        if session:
            session.close()
        desktop.close()
        server.shutdown()


if __name__ == "__main__":
    main()
