"""Two computers sharing one workspace through Syncthing: every block and
every task done recorded on either ends up once in both, with no conflict
copy left, when both record at the same moment and when one was offline.

Each "computer" is an Ostrel of its own (own home, own bus, its own machine
id bound over /etc/machine-id in a mount namespace of its own) with its own
workspace folder; two real Syncthing instances keep the folders in sync.
They run in a private network namespace with only loopback up, are set up
before their first start with discovery, relays, NAT traversal, usage and
crash reporting off, and listen on 127.0.0.1 only."""
import json
import os
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ET

import harness
from harness import DEADLINE, DesktopTest, Session, stop_group, wait_for
from timelog_support import LOG, Driven, block

START_A = 1772400000000
START_B = 1772500000000
HOUR = 3600000
GUI = {"a": 18384, "b": 18385}
SYNC = {"a": 22001, "b": 22002}
APIKEY = "ostrel-test-key"


def need(tool):
    if not shutil.which(tool):
        raise unittest.SkipTest(f"{tool} is not installed")


class Network:
    """A network namespace with only loopback, held open by a sleeping process."""

    def __init__(self):
        self.holder = subprocess.Popen(["unshare", "--net", "--", "sh", "-c", "ip link set lo up && exec sleep 100000"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)

        def up():
            if self.holder.poll() is not None:
                return "gone"
            out = subprocess.run(self.run_in(["ip", "-o", "link", "show", "up"]), capture_output=True, text=True)
            return "up" if [line.split(":")[1].strip() for line in out.stdout.splitlines()] == ["lo"] else None

        try:
            ok = wait_for(up, "loopback to come up alone", interval=0.05) == "up"
        except AssertionError:
            ok = False
        if not ok:
            err = self.holder.stderr.read().decode() if self.holder.poll() is not None else "lo never came up alone"
            self.close()
            raise unittest.SkipTest(f"no private network namespace here: {err.strip()}")

    def run_in(self, args):
        return ["nsenter", "-t", str(self.holder.pid), "-n", "--"] + args

    def close(self):
        stop_group(self.holder)


class Syncthing:
    def __init__(self, net, name, home, folder):
        self.net, self.name, self.home, self.folder = net, name, home, folder
        generated = subprocess.run(net.run_in(["syncthing", "generate", f"--home={home}", "--no-default-folder",
                                               "--skip-port-probing"]), capture_output=True, text=True,
                                   env=self.env())
        if generated.returncode != 0:
            raise unittest.SkipTest(f"syncthing generate failed: {generated.stderr.strip()}")
        self.config = os.path.join(home, "config.xml")
        self.id = ET.parse(self.config).getroot().find("device").get("id")
        self.proc = None

    def env(self):
        return dict(os.environ, HOME=self.home, STNOUPGRADE="1", STNODEFAULTFOLDER="1")

    def configure(self, peer):
        """Everything that could reach beyond this computer off, before the first start."""
        tree = ET.parse(self.config)
        root = tree.getroot()
        options = root.find("options")
        settings = {
            "listenAddress": f"tcp://127.0.0.1:{SYNC[self.name]}", "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false", "relaysEnabled": "false", "natEnabled": "false", "urAccepted": "-1",
            "urURL": "", "crashReportingEnabled": "false", "crashReportingURL": "", "autoUpgradeIntervalH": "0",
            "releasesURL": "", "startBrowser": "false", "announceLANAddresses": "false", "stunKeepaliveStartS": "0",
            "globalAnnounceServer": "", "stunServer": "", "reconnectionIntervalS": "1",
        }
        for key, value in settings.items():
            for old in options.findall(key):
                options.remove(old)
            ET.SubElement(options, key).text = value
        gui = root.find("gui")
        gui.find("address").text = f"127.0.0.1:{GUI[self.name]}"
        gui.find("apikey").text = APIKEY
        other = ET.SubElement(root, "device", id=peer.id, name=peer.name, compression="metadata")
        ET.SubElement(other, "address").text = f"tcp://127.0.0.1:{SYNC[peer.name]}"
        folder = ET.SubElement(root, "folder", id="ws", label="ws", path=self.folder, type="sendreceive",
                               rescanIntervalS="60", fsWatcherEnabled="true", fsWatcherDelayS="1")
        for device in (self.id, peer.id):
            ET.SubElement(folder, "device", id=device)
        # A file changed here while the peer's version came in is tried again
        # after this many seconds, not the default minute.
        ET.SubElement(folder, "pullerPauseS").text = "2"
        tree.write(self.config)

    def start(self):
        log = open(os.path.join(self.home, "syncthing.log"), "w")
        self.proc = subprocess.Popen(self.net.run_in(["syncthing", "serve", f"--home={self.home}", "--no-browser",
                                                      "--no-restart", "--no-upgrade"]),
                                     env=self.env(), stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        wait_for(lambda: self.api("GET", "/rest/system/ping").get("ping") == "pong", f"syncthing {self.name} to start")

    def api(self, method, path):
        out = subprocess.run(self.net.run_in(["curl", "-sf", "-X", method, "-H", f"X-API-Key: {APIKEY}",
                                              f"http://127.0.0.1:{GUI[self.name]}{path}"]),
                             capture_output=True, text=True, timeout=DEADLINE)
        if out.returncode != 0:
            raise OSError(f"syncthing {self.name} {path}: curl {out.returncode}")
        return json.loads(out.stdout) if out.stdout.strip() else {}

    def connected(self, peer):
        return self.api("GET", "/rest/system/connections")["connections"].get(peer.id, {}).get("connected")

    def stop(self):
        stop_group(self.proc)
        self.proc = None

    def log_tail(self):
        try:
            with open(os.path.join(self.home, "syncthing.log")) as f:
                return "".join(f.readlines()[-30:])
        except OSError:
            return ""


class TwoComputers(DesktopTest):
    def setUp(self):
        need("syncthing")
        need("nsenter")
        if os.geteuid() != 0:
            self.skipTest("mount and network namespaces need root here")
        probe = subprocess.run(["unshare", "-m", "--", "sh", "-c", "mount --bind /etc/machine-id /etc/machine-id"],
                               capture_output=True, text=True)
        if probe.returncode != 0:
            self.skipTest(f"no mount namespace to give each computer its own machine id: {probe.stderr.strip()}")
        super().setUp()
        self.net = Network()
        self.addCleanup(self.net.close)
        self.sessions = {"a": self.session, "b": Session(self.desktop)}
        self.addCleanup(self.sessions["b"].close)
        self.syncs, self.sides = {}, {}
        self.copies_seen = set()
        for name, session in self.sessions.items():
            folder = os.path.join(session.tmp, "workspace")
            os.makedirs(os.path.join(folder, "dashboards"))
            with open(os.path.join(folder, "TASK-INBOX.md"), "w") as f:
                f.write("# Inbox\n")
            with open(os.path.join(folder, "dashboards", "command-center.html"), "w") as f:
                f.write("<html></html>")
            self.syncs[name] = Syncthing(self.net, name, os.path.join(session.tmp, "syncthing"), folder)
            self.sides[name] = Driven(session, folder)
        self.syncs["a"].configure(self.syncs["b"])
        self.syncs["b"].configure(self.syncs["a"])
        for sync in self.syncs.values():
            sync.start()
            self.addCleanup(sync.stop)
        wait_for(lambda: self.syncs["a"].connected(self.syncs["b"]), "the two syncthings to connect", DEADLINE * 2)
        for name, side in self.sides.items():
            self.start_computer(name, side)

    def start_computer(self, name, side):
        """This computer's Ostrel, with a machine id of its own, as a second computer has."""
        session = self.sessions[name]
        machine_id = os.path.join(session.tmp, "machine-id")
        with open(machine_id, "w") as f:
            f.write(("%032x" % (0xA1A1 if name == "a" else 0xB2B2)) + "\n")
        wrapper = os.path.join(session.tmp, "ostrel-here")
        with open(wrapper, "w") as f:
            f.write(f'#!/bin/sh\nexec unshare -m sh -c \'mount --bind "$0" /etc/machine-id && exec "$@"\' '
                    f'"{machine_id}" "{harness.ostrel_binary()}" "$@"\n')
        os.chmod(wrapper, 0o755)
        real = os.environ["OSTREL_BIN"]
        os.environ["OSTREL_BIN"] = wrapper
        try:
            side.start()
        finally:
            os.environ["OSTREL_BIN"] = real

    def everything_once(self, blocks, notes):
        """Both logs hold exactly these blocks, both inboxes these notes, and no conflict copy is left.

        The page's "ready" stands for the workspace refresh, which folds what the
        sync tool brought in; each check asks for one on both sides."""
        def settled():
            for side in self.sides.values():
                side.post({"t": "ready"})
            for name, side in self.sides.items():
                ids = side.ids()
                if sorted(ids) != sorted(blocks):
                    return None
                with open(os.path.join(side.folder, "TASK-INBOX.md")) as f:
                    inbox = f.read()
                if sorted(line for line in inbox.splitlines() if "DONE" in line) != sorted(notes):
                    return None
                copies = [n for _, _, names in os.walk(side.folder) for n in names if "sync-conflict" in n]
                self.copies_seen.update(copies)
                if copies:
                    return None
            return True
        try:
            wait_for(settled, "both workspaces to hold every record once", DEADLINE * 3, interval=1.0)
        except AssertionError:
            detail = {name: {"ids": sorted(side.ids()), "notes": self.inbox_lines(name),
                             "copies": [n for _, _, names in os.walk(side.folder) for n in names if "conflict" in n]}
                      for name, side in self.sides.items()}
            detail["expected"] = {"blocks": sorted(blocks), "notes": sorted(notes)}
            logs = ""
            for name, sync in self.syncs.items():
                with open(os.path.join(sync.home, "syncthing.log")) as f:
                    logs += "".join(f"{name}: {line}" for line in f if "INBOX" in line or "onflict" in line)
            raise AssertionError(f"not settled: {json.dumps(detail)}\n{logs}")

    def note(self, side, task):
        side.post({"t": "hqdone", "id": task, "title": f"Task {task}"})

    def noted(self):
        """Every task done each computer recorded, as its own journal has it."""
        lines = []
        for side in self.sides.values():
            folder = os.path.join(side.folder, "00_ADMIN", "ostrel")
            for name in os.listdir(folder):
                if name.startswith("journal-"):
                    with open(os.path.join(folder, name)) as f:
                        lines += [json.loads(line)["done"] for line in f if '"done"' in line]
        return sorted(set(lines))

    def inbox_lines(self, name):
        with open(os.path.join(self.sides[name].folder, "TASK-INBOX.md")) as f:
            return [line for line in f.read().splitlines() if "DONE" in line]

    def test_blocks_at_the_same_moment_and_while_one_is_offline_end_up_once_in_both(self):
        a, b = self.sides["a"], self.sides["b"]
        blocks = []

        def both_record(hours, round_name):
            for i in hours:
                a.post(block(START_A + i * HOUR))
                b.post(block(START_B + i * HOUR))
                blocks.extend([f"qx{START_A + i * HOUR}", f"qx{START_B + i * HOUR}"])
            self.note(a, f"a{round_name}")
            self.note(b, f"b{round_name}")
            a.posted()
            b.posted()

        # Round 1: both online, each records within the same second.
        both_record(range(4), 1)
        notes = wait_for(lambda: (lambda n: n if len(n) == 2 else None)(self.noted()), "both notes journaled")
        self.everything_once(blocks, notes)
        print(f"\nround 1: {len(blocks)} blocks and {len(notes)} notes, once in both; conflict copies seen on the way: "
              f"{sorted(self.copies_seen)}", flush=True)

        # Round 2: b is offline (its syncthing stopped) while both record.
        self.syncs["b"].stop()
        both_record(range(4, 8), 2)
        self.syncs["b"].start()
        wait_for(lambda: self.syncs["a"].connected(self.syncs["b"]), "b to come back online", DEADLINE * 2)
        # Each journal is only its own computer's, so it comes across without a conflict.
        notes = wait_for(lambda: (lambda n: n if len(n) == 4 else None)(self.noted()), "all notes journaled")
        self.everything_once(blocks, notes)
        print(f"\nround 2: conflict copies seen on the way: {sorted(self.copies_seen)}", flush=True)
        # Both pages count the same blocks: the log's.
        for name in self.sides:
            self.sessions[name].wait_state(lambda s: (s.get("tally") or {}).get("blocks") == len(blocks),
                                           f"{name}'s page to count every block in the log")
        # For the record: what each log holds, and how much came in through conflict copies.
        for name, side in self.sides.items():
            merged = sum(n["added"] for n in side.notices())
            print(f"\n{name}: recorded 8 blocks and 2 notes; its log holds {len(side.ids())} sessions, its inbox "
                  f"{len(self.inbox_lines(name))} notes; {merged} blocks came in from conflict copies", flush=True)


if __name__ == "__main__":
    unittest.main()
