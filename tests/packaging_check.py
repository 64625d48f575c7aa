"""The installed tree as a desktop sees it, and the Debian package.

  packaging_check.py install BUILD_DIR   installs into a temporary prefix and checks it
  packaging_check.py deb SOURCE_DIR      builds the .debs in a clean build root and runs lintian
"""
import json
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
TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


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
        # Where the files say they are: the prefix the build was configured for.
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            cls.configured = re.search(r"(?m)^CMAKE_INSTALL_PREFIX:PATH=(.*)$", f.read()).group(1)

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
        for unwanted in ("node_modules", "package.json", "package-lock.json", "eslint.config", "/tests/", "/tools/",
                         "PROTOCOL.md", "protocol.json"):
            self.assertFalse([p for p in installed if unwanted in p], unwanted)
        # The page's own modules and data stay, whatever their names.
        page = os.path.join(TREE, "page")
        for part in ("coach", "view", "locale"):
            for d, _, fs in os.walk(os.path.join(page, part)):
                for f in fs:
                    self.at("ostrel", os.path.relpath(os.path.join(d, f), page))
        self.at("doc", "ostrel", "README.md")
        # The host's own strings, one catalog per language of po/LINGUAS.
        with open(os.path.join(TREE, "po", "LINGUAS")) as f:
            for lang in f.read().split():
                self.at("locale", lang, "LC_MESSAGES", "ostrel.mo")

    def test_bus_activation_starts_the_installed_binary(self):
        with open(self.at("dbus-1", "services", f"{APP_ID}.service")) as f:
            text = f.read()
        self.assertIn(f"Name={APP_ID}\n", text)
        self.assertIn(f"Exec={os.path.join(self.configured, 'bin', 'ostrel')}\n", text)

    def test_gnome_extension_in_the_module_form_for_current_shells(self):
        with open(self.at("gnome-shell", "extensions", "ostrel@ostrel.org", "metadata.json")) as f:
            versions = json.load(f)["shell-version"]
        self.assertEqual(versions, [str(v) for v in range(45, 52)])
        with open(self.at("gnome-shell", "extensions", "ostrel@ostrel.org", "extension.js")) as f:
            self.assertIn("export default class", f.read())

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
        self.assertNotIn("<prefix>", text)
        self.assertIn(os.path.join(self.configured, "share", "ostrel", "ostrel.html"), text)
        version = subprocess.run([os.path.join(self.prefix, "bin", "ostrel"), "--version"], capture_output=True,
                                 text=True, check=True).stdout.split()[-1]
        self.assertRegex(text, rf"(?m)^Ostrel {re.escape(version)}\s")
        for flag in ("--autostart", "--action", "--version", "--help"):
            self.assertIn(flag, text)


# Each release's shell and the extension form and range its package carries.
SHELLS = {"bookworm": ("43", False, "gnome-shell (>= 43~), gnome-shell (<< 45~)"),
          "trixie": ("48", True, "gnome-shell (>= 45~), gnome-shell (<< 52~)"),
          "sid": ("51", True, "gnome-shell (>= 45~), gnome-shell (<< 52~)")}
MARKS = {"bookworm": "deb12", "trixie": "deb13", "sid": "deb14"}


def this_release():
    with open("/etc/os-release") as f:
        codename = re.search(r"(?m)^VERSION_CODENAME=(.*)$", f.read())
    return codename.group(1) if codename and codename.group(1) in SHELLS else "sid"


def in_build_root(release, command, *binds):
    """Runs a shell command in the release's build root (the one scripts/package used)."""
    script = ('source scripts/deps.sh && source scripts/roots.sh && '
              'root="$(ostrel_root "$1" build "$(ostrel_build_depends_text)")" && shift && '
              'ostrel_in_root "$root" "$@"')
    return subprocess.run(["bash", "-c", script, "bash", release, *binds, "--", "sh", "-c", command],
                          cwd=SOURCE, env=dict(os.environ, OSTREL_ROOT=SOURCE), capture_output=True, text=True)


class DebianPackage(unittest.TestCase):
    def fields(self, deb, *names):
        # With one field asked for dpkg-deb prints its bare value: ask for the name too.
        out = subprocess.run(["dpkg-deb", "-f", deb, "Package", *names], capture_output=True, text=True,
                             check=True).stdout
        return dict(re.findall(r"(?m)^([\w-]+): (.*)$", out))

    def test_packages_build_in_a_clean_root_install_there_and_lintian_finds_nothing(self):
        if os.geteuid() != 0:
            self.skipTest("a clean build root needs root")
        tool("debootstrap", "debootstrap")
        lintian = tool("lintian", "lintian")
        release = os.environ.get("OSTREL_PACKAGE_RELEASE") or this_release()
        major, module_form, shell_range = SHELLS[release]
        out = tempfile.mkdtemp(prefix="ostrel-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        build = subprocess.run([os.path.join(SOURCE, "scripts", "package"), "--release", release, out],
                               capture_output=True, text=True)
        self.assertEqual(build.returncode, 0, build.stdout + build.stderr)
        log = re.search(r"(?m)^The log is (.*)$", build.stdout)
        self.assertTrue(log and os.path.isfile(log.group(1)), "the build log is kept and named")
        debs = sorted(f for f in os.listdir(out) if f.endswith(".deb"))
        main = [f for f in debs if f.startswith("ostrel_")]
        extension = [f for f in debs if f.startswith("gnome-shell-extension-ostrel_")]
        self.assertEqual(len(main), 1, debs)
        self.assertEqual(len(extension), 1, debs)
        self.assertRegex(main[0], rf"^ostrel_[\d.]+~{MARKS[release]}_\w+\.deb$")
        deb, extension = os.path.join(out, main[0]), os.path.join(out, extension[0])

        contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
        for path in ("./usr/bin/ostrel", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml", "./usr/share/man/man1/ostrel.1.gz",
                     "./usr/share/ostrel/ostrel.html", f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
                     f"./usr/share/dbus-1/services/{APP_ID}.service", "./usr/share/doc/ostrel/README.md"):
            self.assertIn(path, contents)
        for unwanted in ("PROTOCOL.md", "protocol.json", "/gnome-shell/"):
            self.assertNotIn(unwanted, contents)
        self.assertIn("gnome-shell-extension-ostrel", self.fields(deb, "Recommends")["Recommends"])

        # The extension: for this release's shell, whatever shell the build machine has.
        fields = self.fields(extension, "Architecture", "Depends")
        self.assertEqual(fields["Architecture"], "all")
        self.assertIn(shell_range, fields["Depends"])
        extract = tempfile.mkdtemp(prefix="ostrel-deb-x-")
        self.addCleanup(shutil.rmtree, extract, True)
        for package in (deb, extension):
            subprocess.run(["dpkg-deb", "-x", package, extract], check=True)
        folder = os.path.join(extract, "usr", "share", "gnome-shell", "extensions", "ostrel@ostrel.org")
        with open(os.path.join(folder, "metadata.json")) as f:
            self.assertIn(major, json.load(f)["shell-version"])
        with open(os.path.join(folder, "extension.js")) as f:
            self.assertEqual("export default class" in f.read(), module_form)

        # Stripped: the symbols went to the -dbgsym package.
        sections = subprocess.run(["readelf", "-S", os.path.join(extract, "usr", "bin", "ostrel")],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".debug_info", sections)
        self.assertNotIn(".symtab", sections)

        # The root holds the Build-Depends and nothing of this machine's, and
        # both packages install there (a simulation changes nothing).
        root = in_build_root(release, "cd /src && dpkg-checkbuilddeps && apt-get install --simulate "
                             f"/debs/{os.path.basename(deb)} /debs/{os.path.basename(extension)}",
                             f"{SOURCE}:/src", f"{out}:/debs")
        self.assertEqual(root.returncode, 0, root.stdout + root.stderr)
        self.assertRegex(root.stdout, r"(?m)^Inst ostrel ")
        self.assertRegex(root.stdout, r"(?m)^Inst gnome-shell-extension-ostrel ")

        run = subprocess.run([lintian, "--fail-on", "error,warning", "--tag-display-limit", "0",
                              *[os.path.join(out, f) for f in os.listdir(out) if f.endswith(".changes")]],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        print(run.stdout, file=sys.stderr)  # the notes, for a person to read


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
