"""Files that would block a plain open: the app starts, answers and quits as if they were not there.

A FIFO stands where the saved state, the dashboard, the task inbox and the
newest sweep should be, or among the desktop entries; a plain open of any of
them waits for a writer forever."""
import os
import stat
import unittest

from focus_support import EFFECTS_PAGE, FocusTest


class FifosInsteadOfFiles(FocusTest):
    def test_the_app_starts_answers_and_quits_within_two_seconds(self):
        work = os.path.join(self.session.tmp, "workspace")
        sweeps = os.path.join(work, "00_ADMIN", "ostrel", "organizer")
        os.makedirs(os.path.join(work, "dashboards"))
        os.makedirs(sweeps)
        os.makedirs(os.path.dirname(self.session.state_file))
        fifos = [self.session.state_file, os.path.join(work, "dashboards", "command-center.html"),
                 os.path.join(work, "TASK-INBOX.md"), os.path.join(sweeps, "inbox-sweep-2099.json")]
        for path in fifos:
            os.mkfifo(path)
        self.session.set_info(TavikWebFile=EFFECTS_PAGE, TavikClaudeFolder=work)

        app, talk = self.start_effects()
        self.assert_answers_and_quits(app)
        for path in fifos:
            self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), path)
        refused = [line for line in app.stderr_lines if "is not a regular file" in line]
        for path in fifos[:2]:
            self.assertTrue(any(path in line for line in refused), f"no debug line for {path}\n{app.log}")


class FifoAmongTheDesktopEntries(FocusTest):
    """GIO reads every desktop entry when it looks for an application's name."""

    def test_windows_are_still_named_and_the_app_quits(self):
        applications = os.path.join(self.session.data, "applications")
        os.makedirs(applications)
        fifo = os.path.join(applications, "hostile.desktop")
        os.mkfifo(fifo)
        app, talk = self.start_effects()
        self.start_xterm("named anyway")
        talk.set_mark()
        self.wait_sample(talk, "a sample naming the xterm", title="named anyway")
        self.assertTrue(any(fifo in line and "not a regular file" in line for line in app.stderr_lines), app.log)
        self.assert_answers_and_quits(app)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))


if __name__ == "__main__":
    unittest.main()
