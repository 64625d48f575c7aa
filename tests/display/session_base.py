"""What every display-test session is made of, whatever the desktop.

A session is a private home and runtime folder with a session bus of its
own; the X, sway, KWin and GNOME sessions add their display server to it.
Every process is started in its own process group, recorded by the session
that started it, and its whole group is killed when the session closes,
failures included. Every limit the tests set scales with
OSTREL_TEST_DEADLINE, so a slow machine can be given more time in one place.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")

# Generous: a loaded CI machine can take seconds to start WebKit.
DEADLINE = float(os.environ.get("OSTREL_TEST_DEADLINE", "30"))


def scaled(seconds):
    """A limit that holds on this machine when the default deadline is given: it grows with a longer one."""
    return seconds * max(1.0, DEADLINE / 30)


# What the app logs at debug level: its own domain and the page's messages, which the tests read.
APP_LOG_DOMAINS = "ostrel ostrel-page"

# The page's web process is ended after a while at rest; tests that follow
# the live page keep it, and the test of the page away sets its own time.
PAGE_STAYS = {"OSTREL_PAGE_AWAY_SECONDS": "86400"}


def ostrel_binary():
    path = os.environ.get("OSTREL_BIN")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("OSTREL_BIN does not name the built ostrel binary")
    return path


def gi_python():
    """A Python that has GTK bindings: the system's, when the one running us lacks them."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", "import gi"], capture_output=True).returncode == 0:
            return candidate
    raise unittest.SkipTest("no Python with python3-gi")


def require(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        raise AssertionError(f"missing {', '.join(missing)}: install the test packages (scripts/deps.sh)")


def wait_for(condition, what, timeout=DEADLINE, interval=0.02):
    """Polls condition() until it returns something truthy, and returns that."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # the thing polled may not exist yet
            last_error = e
        if time.monotonic() > end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def wait_until(read, condition, what, **kw):
    """Polls read() until its value, something truthy, meets condition; returns that value."""
    return wait_for(lambda: (lambda value: value if value and condition(value) else None)(read()), what, **kw)


def read_json(path):
    """A JSON file's value, or None while there is none (or it is mid-write)."""
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except ProcessLookupError:
        pass


def _reap(proc, grace):
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass


def stop_group(proc, grace=5.0):
    """Ends a process started with start_new_session and everything it spawned."""
    if proc is None:
        return
    try:
        pgid = os.getpgid(proc.pid)
    except ProcessLookupError:
        pgid = None
    if pgid is not None and proc.poll() is None:
        _signal_group(pgid, signal.SIGTERM)
        _reap(proc, grace)
    # Children may outlive a leader that already exited: sweep the group.
    if pgid is not None:
        _signal_group(pgid, signal.SIGKILL)
    _reap(proc, grace)
    for stream in (proc.stdout, proc.stderr, proc.stdin):
        if stream:
            stream.close()


def spawn(args, env, **kw):
    kw.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.Popen(args, env=env, start_new_session=True, **kw)


def host_env():
    """This process's environment without its display and bus, which a private session replaces."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")}


class Owner:
    """Owns a temporary folder, the processes started in it and their log files; close() ends all three.

    `runner` goes before every command it starts (sway's session runs its clients as another user)."""

    def __init__(self, folder_prefix, runner=()):
        self.tmp = tempfile.mkdtemp(prefix=folder_prefix)
        self.procs = []
        self.runner = list(runner)
        self._logs = []
        self.env = {}

    def start(self, args, env=None, **kw):
        """A process of this owner's, ended with it."""
        proc = spawn(self.runner + list(args), self.env if env is None else env, **kw)
        self.procs.append(proc)
        return proc

    def log_file(self, name):
        """A file in the folder for a process's output, closed with the owner."""
        log = open(os.path.join(self.tmp, name), "w")
        self._logs.append(log)
        return log

    def starting(self, start, *args):
        """Runs start(*args), closing everything it started when it fails."""
        try:
            start(*args)
        except BaseException:
            self.close()
            raise

    def close(self):
        for proc in reversed(self.procs):
            stop_group(proc)
        self.procs.clear()
        for log in self._logs:
            log.close()
        self._logs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)


class PrivateSession(Owner):
    """One user's session: a home and runtime folder of its own, and its own buses once started."""

    def __init__(self, folder_prefix, env, runner=()):
        super().__init__(folder_prefix, runner)
        self.home = os.path.join(self.tmp, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(self.tmp, "run")
        cache = os.path.join(self.home, ".cache")
        for d in (self.config, self.data, cache, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.env = dict(env, HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data,
                        XDG_CACHE_HOME=cache, XDG_RUNTIME_DIR=self.runtime, G_MESSAGES_DEBUG=APP_LOG_DOMAINS,
                        NO_AT_BRIDGE="1", GTK_A11Y="none", **PAGE_STAYS)
        self._no_speech_autospawn()
        self.info = os.path.join(self.tmp, "info.json")

    def _no_speech_autospawn(self):
        """Speech-dispatcher started by the app would outlive the session: tests that speak start their own."""
        conf = os.path.join(self.config, "speech-dispatcher")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write("DisableAutoSpawn\n")

    def start_bus(self, variable="DBUS_SESSION_BUS_ADDRESS"):
        """A dbus-daemon of the session's own, its address in `variable` of the session's environment."""
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise OSError("dbus-daemon printed no address")
        self.env[variable] = address
        return address

    def set_info(self, **keys):
        """The info file the app reads its settings from; readable by a session that runs as another user."""
        with open(self.info, "w") as f:
            json.dump(keys, f)
        os.chmod(self.info, 0o644)
        self.env["OSTREL_INFO"] = self.info

    def remote_action(self, action):
        """What `ostrel --action` sends a running Ostrel over the session bus, as a desktop's key binding runs it."""
        return subprocess.run(self.runner + ["gdbus", "call", "--session", "--dest", "org.ostrel.Ostrel",
                                             "--object-path", "/org/ostrel/Ostrel", "--method",
                                             "org.ostrel.Ostrel.Action", action],
                              env=self.env, capture_output=True, text=True, check=True, timeout=DEADLINE)

    @property
    def state_file(self):
        return os.path.join(self.data, "ostrel", "ostrel-state.json")

    def state(self):
        """The app's saved state, or None while there is none (or it is mid-write)."""
        return read_json(self.state_file)

    def wait_state(self, condition, what):
        return wait_until(self.state, condition, what)


class Running:
    """A process of a session (ostrel unless told), its output collected for the test and failure messages."""

    def __init__(self, session, args=None):
        self.session = session
        self.stderr_lines = []
        # GLib writes debug messages to stdout and warnings to stderr: keep both, in order.
        self.proc = session.start(args or [ostrel_binary()], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.stderr_lines.append(line.rstrip("\n"))

    @property
    def log(self):
        return "\n".join(self.stderr_lines[-40:])

    def logged(self, text):
        """Whether the process has written a line containing text."""
        return any(text in line for line in list(self.stderr_lines))

    def alive(self):
        return self.proc.poll() is None

    def descendants(self):
        """Pids of every process below this one, with their command names."""
        children = {}
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(ppid, []).append((int(entry), comm))
        out, todo = [], [self.proc.pid]
        while todo:
            for pid, comm in children.get(todo.pop(), []):
                out.append((pid, comm))
                todo.append(pid)
        return out

    def web_processes(self):
        return [pid for pid, comm in self.descendants() if comm == "WebKitWebProces"]

    def webkit_processes(self):
        """Every WebKit helper process of Ostrel's: the web process, the network process, any other."""
        return [pid for pid, comm in self.descendants() if comm.startswith("WebKit")]

    def web_process(self):
        """The one web process, or None when there is none (or more than one)."""
        pids = self.web_processes()
        return pids[0] if len(pids) == 1 else None

    def stop(self):
        stop_group(self.proc)
