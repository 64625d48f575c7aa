#!/usr/bin/env python3
"""What the activity sampler costs: one sample against the real X readers
(Google Benchmark, bench/sample.cpp, with an xterm in front), then the whole
app's idle CPU with the sampler on and off, both running side by side on one
private desktop over the same period, so they share its noise.

    python3 bench/sampler.py [--build build] [--warmup 20] [--measure 60] [--page FILE]

Goals: under 0.3 ms per sample; idle CPU with the sampler within noise of
the app without it (the one-tick resolution is printed).
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "display"))
sys.path.insert(0, HERE)

from harness import Desktop, Session, spawn, stop_group, wait_for  # noqa: E402
from idle import TICKS, Subject, measure_cpu  # noqa: E402


def start_xterm(desktop, session):
    proc = spawn(["xterm", "-T", "bench shell", "-geometry", "80x24+40+40", "-e", "sleep", "3600"], session.env,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.procs.append(proc)
    wid = wait_for(lambda: desktop.visible_windows("^bench shell$"), "the xterm")[0]
    desktop.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
    return wid


def main():
    root = os.path.normpath(os.path.join(HERE, ".."))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"), help="build folder (default: build)")
    ap.add_argument("--page", help="page the apps show (default: the bundled page)")
    ap.add_argument("--warmup", type=float, default=20, help="seconds of rest before measuring (default 20)")
    ap.add_argument("--measure", type=float, default=60, help="seconds measured (default 60)")
    ap.add_argument("--skip-idle", action="store_true", help="only the per-sample benchmark")
    args = ap.parse_args()

    bench_bin = os.path.join(args.build, "bench", "ostrel_sample_bench")
    app_bin = os.path.join(args.build, "ostrel")
    for path in (bench_bin, app_bin):
        if not os.path.exists(path):
            raise SystemExit(f"missing {path}: build first (cmake -S . -B build -G Ninja && ninja -C build)")

    desktop = Desktop(1920, 1080)
    sessions, subjects = [], []
    try:
        first = Session(desktop)
        sessions.append(first)
        start_xterm(desktop, first)
        print("one sample, xterm in front:", flush=True)
        subprocess.run([bench_bin, "--benchmark_min_time=2"], env=first.env, check=True)
        if args.skip_idle:
            return

        # Two sessions, so each app owns its name on its own bus.
        second = Session(desktop)
        sessions.append(second)
        for s in sessions:
            s.set_info(**({"TavikWebFile": os.path.abspath(args.page)} if args.page else {}))
        on = Subject("sampler on", [app_bin], dict(first.env, G_MESSAGES_DEBUG="ostrel"), "page ready")
        subjects.append(on)
        on.wait_ready(60)
        off = Subject("sampler off", [app_bin], dict(second.env, G_MESSAGES_DEBUG="ostrel", OSTREL_NO_SAMPLER="1"),
                      "page ready")
        subjects.append(off)
        off.wait_ready(60)
        print(f"\nwarming up {args.warmup:.0f} s, then measuring {args.measure:.0f} s with no input ...", flush=True)
        time.sleep(args.warmup)
        wall, cpu = measure_cpu(subjects, args.measure)
        for s in subjects:
            parts = ", ".join(f"{p} {c:.3f}" for p, c in cpu[s.name]["by_process"].items())
            print(f"{s.name:12} idle CPU {cpu[s.name]['cpu']:.3f} % of a core  ({parts})")
        print(f"CPU resolution: {100.0 / TICKS / wall:.3f} % of a core (one clock tick over {wall:.0f} s)")
    finally:
        for s in subjects:
            stop_group(s.proc)
        for s in sessions:
            s.close()
        desktop.close()


if __name__ == "__main__":
    main()
