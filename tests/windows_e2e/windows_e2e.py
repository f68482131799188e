"""bastidy.exe end to end under wine: the command line on real files, and
the full-screen program by keyboard in wine's console inside tmux.

Usage: windows_e2e.py WINE BASTIDY_EXE
"""
import glob
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tmux_harness import TmuxServer  # noqa: E402

WINE = BASTIDY = None

SOURCE = b"X = 1\r\nSUB Zed\r\nEND SUB\r\nSUB Alpha\r\nEND SUB\r\n"
ORGANIZED = b"X = 1\r\n\r\nSUB Alpha\r\nEND SUB\r\n\r\nSUB Zed\r\nEND SUB\r\n"
DIVIDER = b"'" + b"-" * 78 + b"\r\n"
WITH_DIVIDERS = (b"X = 1\r\n\r\n" + DIVIDER + b"SUB Alpha\r\nEND SUB\r\n\r\n" + DIVIDER +
                 b"SUB Zed\r\nEND SUB\r\n")
# As the POSIX build prints it: lines without their line ends.
DIFF = (b"--- PROG.BAS\n+++ PROG.BAS (organized)\n@@ -1,5 +1,7 @@\n X = 1\n+\n+SUB Alpha\n"
        b"+END SUB\n+\n SUB Zed\n END SUB\n-SUB Alpha\n-END SUB\n")

# Each case: the arguments, the files before, the exit status, what standard
# output must hold (exactly, or None for not checked), the files after (None
# for a file that must not be there).
CASES = [
    ("in place with a backup", ["PROG.BAS"], {"PROG.BAS": SOURCE}, 0,
     b"PROG.BAS: 5 lines and 2 Subs/Functions Found.\n"
     b"PROG.BAS: Done! Original Saved as PROG.BAK\n",
     {"PROG.BAS": ORGANIZED, "PROG.BAK": SOURCE}),
    # The file keeps the spelling the directory gives it.
    ("a name without a dot and dividers", ["--dividers", "PROG"], {"PROG.BAS": SOURCE}, 0, None,
     {"PROG.BAS": WITH_DIVIDERS, "PROG.BAK": SOURCE, "PROG.bas": None}),
    ("check finds what is not organized", ["--check", "PROG.BAS", "DONE.BAS"],
     {"PROG.BAS": SOURCE, "DONE.BAS": ORGANIZED}, 1, b"PROG.BAS: not organized\n",
     {"PROG.BAS": SOURCE, "DONE.BAS": ORGANIZED, "PROG.BAK": None}),
    ("diff changes nothing", ["--diff", "PROG.BAS"], {"PROG.BAS": SOURCE}, 1, DIFF,
     {"PROG.BAS": SOURCE, "PROG.BAK": None}),
    ("stdout passes the bytes as they are", ["--stdout", "PROG.BAS"], {"PROG.BAS": SOURCE}, 0,
     ORGANIZED, {"PROG.BAS": SOURCE, "PROG.BAK": None}),
    ("names in any script", ["Prüfung.bas", "программа.bas"],
     {"Prüfung.bas": SOURCE, "программа.bas": SOURCE}, 0,
     "Prüfung.bas: 5 lines and 2 Subs/Functions Found.\n"
     "Prüfung.bas: Done! Original Saved as Prüfung.BAK\n"
     "программа.bas: 5 lines and 2 Subs/Functions Found.\n"
     "программа.bas: Done! Original Saved as программа.BAK\n".encode(),
     {"Prüfung.bas": ORGANIZED, "Prüfung.BAK": SOURCE, "программа.BAK": SOURCE}),
    ("a missing file is error 53", ["NONE.BAS"], {}, 3, b"", {}),
]


def work_files(directory):
    """The work files of runs (temp-PID-XXXXXX.$$$ and their .BAK twins)."""
    return glob.glob(os.path.join(glob.escape(directory), "temp-*"))


def wine(args, cwd):
    return subprocess.run([WINE, BASTIDY] + args, cwd=cwd, capture_output=True, timeout=120,
                          env=dict(os.environ, WINEDEBUG="-all"))


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bastidy-wine-")

    def tearDown(self):
        for root, dirs, files in os.walk(self.dir):
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_cases(self):
        for what, args, before, status, out, after in CASES:
            with self.subTest(what):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                for name, data in before.items():
                    with open(self.path(name), "wb") as f:
                        f.write(data)
                run = wine(args, self.dir)
                self.assertEqual(run.returncode, status, run.stderr)
                if out is not None:
                    self.assertEqual(run.stdout, out)
                for name, data in after.items():
                    if data is None:
                        self.assertFalse(os.path.exists(self.path(name)), name)
                    else:
                        self.assertEqual(self.read(name), data, name)
                self.assertEqual(work_files(self.dir), [])

    def test_missing_file_says_why(self):
        run = wine(["NONE.BAS"], self.dir)
        self.assertTrue(run.stderr.startswith(b"Error 53 at pgm-ctr: "), run.stderr)
        self.assertIn(b"NONE.BAS: cannot open", run.stderr)

    def test_read_only_file_is_rewritten_and_stays_read_only(self):
        with open(self.path("LOCKED.BAS"), "wb") as f:
            f.write(SOURCE)
        os.chmod(self.path("LOCKED.BAS"), 0o444)
        for run_number, backup in ((1, SOURCE), (2, ORGANIZED)):
            run = wine(["LOCKED.BAS"], self.dir)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(self.read("LOCKED.BAK"), backup, run_number)
            self.assertTrue(self.read("LOCKED.BAS").startswith(b"X = 1\r\n\r\n"))
            self.assertEqual(os.stat(self.path("LOCKED.BAS")).st_mode & 0o222, 0, run_number)
            self.assertEqual(work_files(self.dir), [])


class FullScreen(unittest.TestCase):
    """One job by keyboard: chooser, prompt, status boxes, completion
    message, viewer, Esc out, then the files on disk. wine's console on a
    terminal passes no mouse reports, so the mouse is not driven here."""

    def setUp(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        # A short path keeps the chooser narrow, clear of the panel's title.
        self.dir = tempfile.mkdtemp(prefix="bw-", dir="/tmp")
        with open(os.path.join(self.dir, "PROG.BAS"), "wb") as f:
            f.write(SOURCE)
        self.tmux = TmuxServer()

    def tearDown(self):
        self.tmux.kill()
        shutil.rmtree(self.dir)

    def screen(self):
        return "\n".join(self.tmux.capture("job"))

    def wait_for(self, text, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            shown = self.screen()
            if text in shown:
                return shown
            time.sleep(0.2)
        self.fail("%r never appeared; the screen:\n%s" % (text, self.screen()))

    def test_one_job_by_keyboard(self):
        # Started from the console's own shell, so that what it wrote before
        # is in the console, to come back when the program ends.
        exe = subprocess.run([WINE, "winepath", "-w", BASTIDY], capture_output=True, text=True,
                             env=dict(os.environ, WINEDEBUG="-all")).stdout.strip()
        self.tmux.start("job", "WINEDEBUG=-all %s cmd /v:on /c 'echo BEFORE& %s& echo EXIT=!errorlevel!'"
                        "; sleep 60" % (WINE, exe), cwd=self.dir)
        shown = self.wait_for("Choose a PowerBASIC Source File")
        self.assertIn("PROG.BAS", shown)
        self.assertIn("[-C-]", shown)
        self.tmux.keys("job", "Down")
        time.sleep(0.5)
        self.tmux.keys("job", "Enter")
        self.wait_for("Use Dividers between SUB/Functions?")
        self.tmux.keys("job", "Enter")
        shown = self.wait_for("Done! Original Saved as PROG.BAK")
        self.assertIn("5 lines and 2 Subs/Functions Found.", shown)
        self.assertIn("Writing File", shown)
        self.tmux.keys("job", "Enter")
        shown = self.wait_for("ESC=Exit")
        self.assertIn("SUB Alpha", shown)
        self.tmux.keys("job", "Escape")
        self.wait_for("Choose a PowerBASIC Source File")
        time.sleep(0.5)
        self.tmux.keys("job", "Escape")
        shown = self.wait_for("EXIT=0")
        # The console the program started in comes back.
        self.assertIn("BEFORE", shown)
        self.assertNotIn("Choose a PowerBASIC Source File", shown)
        with open(os.path.join(self.dir, "PROG.BAS"), "rb") as f:
            self.assertEqual(f.read(), WITH_DIVIDERS)
        with open(os.path.join(self.dir, "PROG.BAK"), "rb") as f:
            self.assertEqual(f.read(), SOURCE)
        self.assertEqual(work_files(self.dir), [])

    def test_ctrl_c_ends_the_program_and_changes_nothing(self):
        self.tmux.start("job", "WINEDEBUG=-all %s %s; echo EXIT=$?; sleep 60" % (WINE, BASTIDY),
                        cwd=self.dir)
        self.wait_for("Choose a PowerBASIC Source File")
        self.tmux.keys("job", "C-c")
        self.wait_for("EXIT=130")
        with open(os.path.join(self.dir, "PROG.BAS"), "rb") as f:
            self.assertEqual(f.read(), SOURCE)


if __name__ == "__main__":
    WINE, BASTIDY = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
