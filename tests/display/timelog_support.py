"""A workspace whose time log and inbox an Ostrel writes, driven from a test.

The page (pages/timelog.html, copied beside a commands file) posts every
message the test appends to that file, and keeps the host's time log
notices and tidy answers in its saved state."""
import json
import os
import shutil

from harness import PAGES, wait_for, wait_until
from session_base import read_json

LOG = os.path.join("00_ADMIN", "time-tracking", "corvant-hq-time-log.json")


def block(start_ms, minutes=1, project="ostrel", note=""):
    return {"t": "timelog", "entry": {"p": project, "s": start_ms, "e": start_ms + minutes * 60000, "note": note}}


class Driven:
    """One session's Ostrel with its own workspace folder and page."""

    def __init__(self, session, folder):
        self.session = session
        self.folder = folder
        page_dir = os.path.join(session.tmp, "page")
        os.makedirs(page_dir, exist_ok=True)
        shutil.copy(os.path.join(PAGES, "timelog.html"), page_dir)
        self.commands = os.path.join(page_dir, "commands.jsonl")
        open(self.commands, "w").close()
        self.sent = 0
        session.set_info(TavikWebFile=os.path.join(page_dir, "timelog.html"), TavikClaudeFolder=folder)
        self.app = None

    @property
    def log_path(self):
        return os.path.join(self.folder, LOG)

    def start(self):
        self.app = self.session.start_app()
        self.session.wait_state(lambda s: s.get("loads", 0) >= 1, "the driver page to load")
        return self.app

    def post(self, *messages):
        with open(self.commands, "a") as f:
            for m in messages:
                f.write(json.dumps(m) + "\n")
        self.sent += len(messages)

    def posted(self):
        """Waits until the page has posted everything sent so far; its state then."""
        return self.session.wait_state(lambda s: s["posted"] >= self.sent, "the page to post the messages")

    def log(self):
        return read_json(self.log_path)

    def ids(self):
        log = self.log()
        return [s.get("id") for s in log["sessions"]] if log else []

    def wait_ids(self, condition, what):
        return wait_until(self.ids, condition, what)

    def notices(self):
        return (self.session.state() or {}).get("notices", [])

    def wait_notice(self, condition, what):
        return wait_for(lambda: next((n for n in reversed(self.notices()) if condition(n)), None), what)
