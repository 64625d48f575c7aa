"""Speech goes to the session's speech-dispatcher, and a new line cuts off the one being spoken.

The session gets a private daemon with espeak-ng writing to libao's null
driver: it synthesises and 'plays' every line without a sound device, and
reports each line's start and cut-off to the app, which logs them."""
import os
import subprocess
import unittest

from focus_support import FocusTest, MuteSocket
from harness import spawn, wait_for


class Speaking(FocusTest):
    def setUp(self):
        super().setUp()
        self.start_speech_dispatcher()

    def start_speech_dispatcher(self):
        tmp = self.session.tmp
        conf = os.path.join(tmp, "speechd")
        os.makedirs(conf)
        os.symlink("/etc/speech-dispatcher/modules", os.path.join(conf, "modules"))
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\n')
        with open(os.path.join(self.session.home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        sock = os.path.join(tmp, "speechd.sock")
        with open(os.path.join(tmp, "speechd.log"), "w") as log:
            self.session.procs.append(spawn(
                ["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-S", sock, "-c", "unix_socket", "-L", tmp],
                self.session.env, stdout=log, stderr=subprocess.STDOUT))
        wait_for(lambda: os.path.exists(sock), "speech-dispatcher to listen")
        self.session.env["SPEECHD_ADDRESS"] = f"unix_socket:{sock}"

    def count(self, app, line):
        return sum(1 for entry in list(app.stderr_lines) if entry.endswith(line))

    def test_speaks_and_a_second_line_cuts_off_the_first(self):
        app, talk = self.start_effects()
        wait_for(lambda: self.count(app, "speech ready"), f"the app to reach the daemon\n{app.log}")
        self.press(app, "speak")
        wait_for(lambda: self.count(app, "speech began") == 1, f"the first line to begin\n{app.log}")
        self.press(app, "again")
        wait_for(lambda: self.count(app, "speech cancelled") >= 1, f"the first line to be cut off\n{app.log}")
        wait_for(lambda: self.count(app, "speech began") == 2, f"the second line to begin\n{app.log}")


class SpeechThatNeverAnswers(FocusTest):
    """A daemon socket that accepts and never answers must hold neither the app nor its quitting."""

    def setUp(self):
        super().setUp()
        path = os.path.join(self.session.tmp, "mute.sock")
        self.daemon = MuteSocket(path)
        self.addCleanup(self.daemon.close)
        self.session.env["SPEECHD_ADDRESS"] = f"unix_socket:{path}"

    def test_the_app_stays_responsive_and_quits_at_once(self):
        app, talk = self.start_effects()
        wait_for(lambda: self.daemon.accepted, "the app to connect")
        self.press(app, "speak")
        self.assert_answers_and_quits(app)


if __name__ == "__main__":
    unittest.main()
