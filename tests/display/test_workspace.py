"""What the page gets from the user's workspace folder, and what it writes back there."""
import json
import os
import unittest

from harness import PAGES, DesktopTest, wait_for

DASHBOARD = """<html><body><script>
const board = [
  {"id":"proj-o","name":"Ostrel"},
  {"id":"t1","title":"Ship the draft","focus":true,"project":"proj-o"},
  {"id":"t2","title":"Fix </script><script>window.TAVIK_INJECTED=1</script>","priority":"high"},
];
</script></body></html>
"""


class Workspace(DesktopTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.session.tmp, "hq")
        self.log = os.path.join(self.folder, "00_ADMIN", "time-tracking", "corvant-hq-time-log.json")
        self.organizer = os.path.join(self.folder, "00_ADMIN", "ostrel", "organizer")
        self.write("dashboards/command-center.html", DASHBOARD)
        self.write("TASK-INBOX.md", "# Inbox\n")
        self.write("00_ADMIN/time-tracking/corvant-hq-time-log.json",
                   json.dumps({"projects": {"ostrel": "Ostrel"}, "running": None, "sessions": [], "keep": [1]}))
        self.write("00_ADMIN/ostrel/organizer/inbox-sweep-2026-01-01.json", '{"title": "First"}')
        self.session.set_info(TavikWebFile=os.path.join(PAGES, "workspace.html"), TavikClaudeFolder=self.folder)

    def write(self, relative, text):
        path = os.path.join(self.folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def read(self, relative):
        with open(os.path.join(self.folder, relative)) as f:
            return f.read()

    def test_the_page_gets_the_digest_the_time_configuration_and_the_sweep(self):
        self.start_app()
        state = self.session.wait_state(lambda s: s["hq"] and s["sweeps"], "the digest and the sweep to arrive")
        boot = state["hqBoot"]
        self.assertEqual([t["title"] for t in boot["focus"]], ["Ship the draft"])
        self.assertEqual(boot["focus"][0]["projectName"], "Ostrel")
        self.assertEqual(boot["todo"][0]["title"], "Fix </script><script>window.TAVIK_INJECTED=1</script>")
        self.assertEqual(state["injected"], "undefined")
        self.assertEqual(state["timeBoot"], {"projects": {"ostrel": "Ostrel"}})
        self.assertEqual(state["hq"][0]["focus"], boot["focus"], "ready brings a fresh digest")
        self.assertEqual(state["sweeps"], [[{"title": "First"}, False]])

    def test_a_finished_block_and_a_task_done_are_written_back(self):
        self.start_app()
        log = wait_for(lambda: (lambda d: d if d["sessions"] else None)(json.loads(self.read(self.log))),
                       "the block in the time log")
        self.assertEqual(log["keep"], [1])
        [block] = log["sessions"]
        self.assertEqual((block["p"], block["note"], block["src"]), ("ostrel", "Draft", "tavik"))
        self.assertEqual(block["e"] - block["s"], 25 * 60000)
        note = wait_for(lambda: (lambda t: t if "DONE" in t else None)(self.read("TASK-INBOX.md")), "the task note")
        self.assertRegex(note, r"^# Inbox\n\n- Ostrel: DONE t1 \u2014 Ship the draft \(\d{4}-\d\d-\d\d \d\d:\d\d\)\n$")

    def test_a_page_load_brings_the_newest_sweep_again_and_a_new_one_is_flagged(self):
        app = self.start_app()
        self.session.wait_state(lambda s: s["sweeps"], "the first sweep")
        app.stop()
        self.write("00_ADMIN/ostrel/organizer/inbox-sweep-2026-01-02.json", '[2]')
        self.start_app()
        state = self.session.wait_state(lambda s: s["loads"] == 2 and s["sweeps"], "the sweep after a restart")
        self.assertEqual(state["sweeps"], [[[2], True]])


if __name__ == "__main__":
    unittest.main()
