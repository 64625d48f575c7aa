#!/usr/bin/env python3
"""What one activity sample costs on GNOME's Wayland session: the window in
front and its title from Ostrel's shell extension, idle time from mutter.
Runs bench/sample.cpp in a headless gnome-shell with GNOME Calculator (a
Wayland app) in front, then once more with the extension off, so the two
print side by side.

    python3 bench/gnome_sample.py [--build build]

Goal: under 0.3 ms per sample, as on X11.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "display"))

from gnome_support import GnomeSession  # noqa: E402


def run(build, extension):
    gnome = GnomeSession(extension=extension)
    try:
        gnome.start_calculator()
        gnome.activate("Calculator")
        out = subprocess.run([os.path.join(build, "bench", "ostrel_sample_bench"), "--benchmark_min_time=1"],
                             env=gnome.env, capture_output=True, text=True, timeout=120)
        return out.stdout
    finally:
        gnome.close()


def main():
    root = os.path.normpath(os.path.join(HERE, ".."))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"), help="build folder (default: build)")
    args = ap.parse_args()
    for extension in (True, False):
        print(f"== GNOME on Wayland, extension {'on' if extension else 'off (XWayland only)'}")
        print(run(args.build, extension))
    print("goal: BM_Sample under 300 us")


if __name__ == "__main__":
    main()
