"""The installed tree as a desktop sees it, and the Debian package.

  packaging_check.py install BUILD_DIR   installs into a temporary prefix and checks it
  packaging_check.py deb SOURCE_DIR      builds the .deb with scripts/package and runs lintian
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = None
SOURCE = None
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
APP_ID = "org.ostrel.Ostrel"


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise AssertionError(f"{name} is missing: install {package} (scripts/deps.sh lists it)")
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="ostrel-prefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, capture_output=True)
        cls.share = os.path.join(cls.prefix, "share")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def at(self, *parts):
        path = os.path.join(self.share, *parts)
        self.assertTrue(os.path.isfile(path), f"{path} is not installed")
        return path

    def test_desktop_entry_validates_and_says_what_the_menu_needs(self):
        entry = self.at("applications", f"{APP_ID}.desktop")
        run = subprocess.run([tool("desktop-file-validate", "desktop-file-utils"), entry], capture_output=True,
                             text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout, "", "no hints either")
        with open(entry) as f:
            text = f.read()
        for line in ("Exec=ostrel", f"Icon={APP_ID}", "Categories=Utility;", "NoDisplay=false",
                     "StartupNotify=false", "X-GNOME-Autostart-enabled=true"):
            self.assertIn(line + "\n", text)

    def test_metainfo_validates_and_names_this_release(self):
        info = self.at("metainfo", f"{APP_ID}.metainfo.xml")
        run = subprocess.run([tool("appstreamcli", "appstream"), "validate", "--no-net", "--explain", info],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(info) as f:
            text = f.read()
        newest = re.search(r'<release version="([^"]+)"', text).group(1)
        version = subprocess.run([os.path.join(self.prefix, "bin", "ostrel"), "--version"], capture_output=True,
                                 text=True, check=True).stdout.split()[-1]
        self.assertEqual(newest, version, "the newest release in the metainfo is the program's version")
        self.assertIn(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>", text)

    def test_icons_at_every_size_and_the_tray_pairs(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                self.assertEqual(png_size(self.at("icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")),
                                 (size, size))
        for name in (f"{APP_ID}.svg",):
            self.at("icons", "hicolor", "scalable", "apps", name)
        for name in (f"{APP_ID}-symbolic.svg", f"{APP_ID}-session-symbolic.svg"):
            self.at("icons", "hicolor", "symbolic", "apps", name)
        # The tray's own pair, found by the running app beside its page.
        for name in ("ostrel-tray.svg", "ostrel-tray-session.svg"):
            self.at("ostrel", "icons", name)

    def test_the_page_and_nothing_of_the_developers(self):
        self.at("ostrel", "ostrel.html")
        installed = {os.path.relpath(os.path.join(d, f), self.share) for d, _, fs in os.walk(self.share) for f in fs}
        for unwanted in ("node_modules", "package.json", "package-lock.json", "eslint.config", "/tests/", "/tools/"):
            self.assertFalse([p for p in installed if unwanted in p], unwanted)

    def test_man_page_renders(self):
        page = self.at("man", "man1", "ostrel.1")
        run = subprocess.run([tool("man", "man-db"), "--warnings", "-l", page], capture_output=True, text=True,
                             env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "", "groff warnings")
        text = re.sub(".\b", "", run.stdout)  # the pager's bold and underline
        self.assertNotIn("@", text, "a placeholder was left unfilled")
        for section in ("NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES"):
            self.assertRegex(text, rf"(?m)^{section}$")
        for flag in ("--autostart", "--action", "--version", "--help"):
            self.assertIn(flag, text)


class DebianPackage(unittest.TestCase):
    def test_package_builds_installs_cleanly_and_lintian_finds_no_error(self):
        tool("dpkg-buildpackage", "dpkg-dev")
        tool("dh", "debhelper")
        lintian = tool("lintian", "lintian")
        out = tempfile.mkdtemp(prefix="ostrel-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        build = subprocess.run([os.path.join(SOURCE, "scripts", "package"), out], capture_output=True, text=True)
        self.assertEqual(build.returncode, 0, build.stdout + build.stderr)
        debs = sorted(f for f in os.listdir(out) if f.endswith(".deb"))
        main = [f for f in debs if f.startswith("ostrel_")]
        self.assertEqual(len(main), 1, debs)
        deb = os.path.join(out, main[0])
        contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
        for path in ("./usr/bin/ostrel", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml", "./usr/share/man/man1/ostrel.1.gz",
                     "./usr/share/ostrel/ostrel.html", f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png"):
            self.assertIn(path, contents)
        # Stripped: the symbols went to the -dbgsym package.
        extract = tempfile.mkdtemp(prefix="ostrel-deb-x-")
        self.addCleanup(shutil.rmtree, extract, True)
        subprocess.run(["dpkg-deb", "-x", deb, extract], check=True)
        sections = subprocess.run(["readelf", "-S", os.path.join(extract, "usr", "bin", "ostrel")],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".debug_info", sections)
        self.assertNotIn(".symtab", sections)
        # Installable here: every dependency resolves (a simulation changes nothing).
        simulate = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", deb],
                                  capture_output=True, text=True)
        self.assertEqual(simulate.returncode, 0, simulate.stdout + simulate.stderr)
        self.assertRegex(simulate.stdout, r"(?m)^Inst ostrel ")
        run = subprocess.run([lintian, "--fail-on", "error", "--no-tag-display-limit", *[os.path.join(out, f)
                              for f in os.listdir(out) if f.endswith(".changes")]],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        print(run.stdout, file=sys.stderr)  # the warnings, for a person to read


if __name__ == "__main__":
    mode, where = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "install":
        BUILD = where
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Installed)
    else:
        SOURCE = where
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(DebianPackage)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
