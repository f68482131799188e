#!/usr/bin/env python3
"""The full-screen program end to end in a detached 80 x 25 tmux session.

Each scenario starts build/bastidy in a scratch directory with fixture files,
types with send-keys, sends mouse reports as raw SGR sequences, reads the
screen with capture-pane (-e for colours) and checks both the screen and the
files on disk.

Run: interactive_e2e.py PATH-TO-BASTIDY   (exit 77 when tmux is missing)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from tmux_harness import TmuxServer, coloured_cells

BINARY = None
# The stop-and-continue scenarios need a rewrite that lasts: 90 MB, or 22 MB
# under the sanitizers, which take far longer over every step.
STOP_COPIES = 4 if os.environ.get("BASTIDY_E2E_SANITIZED") else 16
DIVIDER = "'" + "-" * 78
SOURCE = (b"DECLARE SUB Zeta ()\r\nCLS\r\n\r\nSUB Zeta ()\r\n  BEEP ' END SUB comes later\r\n"
          b"END SUB\r\n\r\n\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = x%\r\nEND FUNCTION\r\nPRINT 1\r\n")
WITH_DIVIDERS = (b"DECLARE SUB Zeta ()\r\nCLS\r\n\r\nPRINT 1\r\n\r\n" + DIVIDER.encode() +
                 b"\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = x%\r\nEND FUNCTION\r\n\r\n" +
                 DIVIDER.encode() + b"\r\nSUB Zeta ()\r\n  BEEP ' END SUB comes later\r\nEND SUB\r\n")
WITHOUT_DIVIDERS = WITH_DIVIDERS.replace(DIVIDER.encode() + b"\r\n", b"")

class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg


def cga_colour(sgr, default):
    """The CGA colour of an SGR colour code (the red and blue bits swapped back)."""
    for base, bright in ((30, 0), (90, 8), (40, 0), (100, 8)):
        if base <= sgr <= base + 7:
            index = sgr - base
            return ((index & 1) << 2 | (index & 2) | (index & 4) >> 2) + bright
    return default


def parse_pane(lines, width=80):
    """Rows of cells with CGA colours, blank cells added up to the width."""
    rows = []
    for row in coloured_cells(lines):
        cells = [Cell(char, cga_colour(fg, 7), cga_colour(bg, 0)) for char, fg, bg in row]
        cells += [Cell(" ", 7, 0) for _ in range(width - len(cells))]
        rows.append(cells)
    return rows


class Session:
    """One tmux server with one pane running bastidy."""

    def __init__(self, workdir, width=80, height=25, env=None, args=()):
        self.server = TmuxServer((("escape-time", "10"), ("remain-on-exit", "on"),
                                  ("default-terminal", "xterm-256color"), ("status", "off")))
        # A shell stays behind bastidy, so the pane outlives it: its exit
        # status is printed there, and the terminal modes bastidy left can
        # still be read from the live pane.
        prefix = " ".join("%s=%s" % kv for kv in (env or {}).items())
        command = "%s sh -c '\"$0\" \"$@\"; echo \"[bastidy exit $?]\"; exec sleep 3600' %s %s" % (
            prefix, BINARY, " ".join(args))
        self.server.start("main", command, width, height, workdir)

    def tmux(self, *args, check=True):
        return self.server.run(*args, check=check)

    def screen(self):
        return "\n".join(self.server.capture("main"))

    def cells(self):
        return parse_pane(self.server.capture("main", colours=True))

    def row(self, number):
        lines = self.screen().split("\n")
        return lines[number - 1] if number <= len(lines) else ""

    def keys(self, *keys):
        self.server.keys("main", *keys)

    def raw(self, data):
        self.server.raw("main", data)

    def click(self, row, column, release=True, read_first=True):
        # A user reads a screen before clicking on it; a click within the
        # double-click time of the one that closed the screen before would
        # count as its second half.
        if read_first:
            time.sleep(0.5)
        self.raw(b"\x1b[<0;%d;%dM" % (column, row))
        if release:
            time.sleep(0.05)
            self.raw(b"\x1b[<0;%d;%dm" % (column, row))

    def double_click(self, row, column, burst=False):
        press, release = b"\x1b[<0;%d;%dM" % (column, row), b"\x1b[<0;%d;%dm" % (column, row)
        if burst:
            self.raw(press + release + press + release)
            return
        for _ in range(2):
            self.raw(press)
            time.sleep(0.03)
            self.raw(release)
            time.sleep(0.1)

    def wait_for(self, text, timeout=5.0):
        deadline = time.time() + timeout
        while True:
            screen = self.screen()
            if text in screen:
                return screen
            if time.time() > deadline:
                raise AssertionError("%r not on screen:\n%s" % (text, screen))
            time.sleep(0.03)

    def wait_gone(self, text, timeout=5.0):
        deadline = time.time() + timeout
        while text in self.screen():
            if time.time() > deadline:
                raise AssertionError("%r still on screen:\n%s" % (text, self.screen()))
            time.sleep(0.03)

    def wait_for_before(self, text, later, timeout=30.0):
        """Waits until text is on the screen while later is not yet: proof
        that the screen was shown while the work between them ran."""
        deadline = time.time() + timeout
        while True:
            screen = self.screen()
            if text in screen and later not in screen:
                return screen
            if later in screen:
                raise AssertionError("%r came without %r first:\n%s" % (later, text, screen))
            if time.time() > deadline:
                raise AssertionError("%r not on screen:\n%s" % (text, screen))

    def pane(self, fmt):
        return self.server.display("main", fmt)

    def wait_exit(self, timeout=5.0):
        deadline = time.time() + timeout
        while True:
            found = re.search(r"\[bastidy exit (\d+)\]", self.screen())
            if found:
                return int(found.group(1))
            if time.time() > deadline:
                raise AssertionError("bastidy did not end:\n" + self.screen())
            time.sleep(0.03)

    def program_pid(self):
        shell = self.pane("#{pane_pid}")
        return int(subprocess.run(["pgrep", "-P", shell], stdout=subprocess.PIPE, text=True,
                                  check=True).stdout.split()[0])

    def close(self):
        self.server.kill()


class InteractiveTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bastidy-e2e-")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, files, **kwargs):
        for name, data in files.items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        s = Session(self.dir, **kwargs)
        self.sessions.append(s)
        return s

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def assert_no_run_files(self):
        self.assertEqual([f for f in os.listdir(self.dir) if f.startswith("temp-")], [])

    def assert_restored(self, s):
        self.assertEqual(s.pane("#{alternate_on}"), "0", "alternate screen left")
        self.assertEqual(s.pane("#{mouse_any_flag}"), "0", "mouse reports off")
        self.assertEqual(s.pane("#{cursor_flag}"), "1", "cursor shown")

    def test_whole_job_by_keyboard_with_dividers(self):
        s = self.start({"PROG.BAS": SOURCE})
        screen = s.wait_for("Choose a PowerBASIC Source File")
        path = "C:" + self.dir.replace("/", "\\") + "\\"
        # Too long for the border's 24 cells: the drive and root, "~", and as
        # much of the folder's name ("bastidy-e2e-XXXXXXXX") as fits beside them.
        self.assertTrue(s.row(2).startswith(" \u250c\u2500\u2524\u25a0\u251c\u2500" +
                                            "C:\\~" + path[-20:] + "\u2500\u2510"))
        self.assertIn("FUNCTIONs.  File should be *.BAS.", screen)
        self.assertEqual(s.row(3)[2:6], "[..]")
        self.assertEqual(s.row(4)[2:10], "PROG.BAS")
        s.keys("Down", "Enter")
        screen = s.wait_for("Use Dividers between SUB/Functions?")
        self.assertEqual(s.row(10)[22:57], "Use Dividers between SUB/Functions?")
        self.assertEqual(s.row(12)[23:57], "< Yes >     < No >      < Cancel >")
        self.assertEqual(s.row(25)[:8], "PROG.BAS")
        s.keys("Enter")
        screen = s.wait_for("Done! Original Saved as PROG.BAK")
        self.assertIn("Checking File", screen)
        self.assertIn(" 9 lines and 2 Subs/Functions Found.", screen)
        self.assertIn("Sorting SUBs/FUNCTIONs...", screen)
        self.assertIn("   Press ESC to Abort.", screen)
        self.assertEqual(s.row(13)[37:43], "< OK >")
        s.keys("Enter")
        screen = s.wait_for("ESC=Exit")
        self.assertEqual(s.row(3)[2:21], "DECLARE SUB Zeta ()")
        self.assertEqual(s.row(8)[2:77], DIVIDER[:75])
        self.assertTrue(s.row(25).startswith("PROG.BAS\u2502"))
        s.keys("Escape")
        s.wait_gone("ESC=Exit")
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertNotIn("Checking File", s.screen())
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_restored(s)
        self.assertEqual(self.read("PROG.BAS"), WITH_DIVIDERS)
        self.assertEqual(self.read("PROG.BAK"), SOURCE)
        self.assert_no_run_files()

    def test_same_job_by_mouse_without_dividers(self):
        s = self.start({"PROG.BAS": SOURCE})
        s.wait_for("Choose a PowerBASIC Source File")
        s.click(4, 5)  # the PROG.BAS row
        s.wait_for("Use Dividers between SUB/Functions?")
        s.click(12, 37)  # "< No >"
        s.wait_for("Done! Original Saved as PROG.BAK")
        s.click(13, 40)  # "< OK >"
        s.wait_for("ESC=Exit")
        s.click(25, 72)  # "ESC=Exit"
        s.wait_gone("ESC=Exit")
        s.wait_for("Choose a PowerBASIC Source File")
        s.click(2, 5)  # the close box
        self.assertEqual(s.wait_exit(), 0)
        self.assert_restored(s)
        self.assertEqual(self.read("PROG.BAS"), WITHOUT_DIVIDERS)
        self.assertEqual(self.read("PROG.BAK"), SOURCE)

    def test_double_click_on_a_long_name_leaves_the_question_open(self):
        # With names this long the list rows reach the prompt's "< Yes >":
        # the file on row 12 lies under it.
        files = {"A_LONG_PROGRAM_NAME_%02d.BAS" % n: SOURCE for n in range(12)}
        s = self.start(files)
        s.wait_for("Choose a PowerBASIC Source File")
        name = s.row(12)[2:28]
        self.assertIn(name, files)
        s.double_click(12, 25)
        s.wait_for("Use Dividers between SUB/Functions?")
        time.sleep(1.0)
        screen = s.screen()
        self.assertIn("< Yes >", screen, "the second click did not answer")
        self.assertNotIn("Checking File", screen)
        self.assertEqual(s.row(25)[:26], name)
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        for name in files:
            self.assertEqual(self.read(name), SOURCE)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(files))

    def test_double_click_on_a_directory_picks_nothing_inside(self):
        os.mkdir(os.path.join(self.dir, "sub"))
        with open(os.path.join(self.dir, "sub", "PICK.BAS"), "wb") as f:
            f.write(SOURCE)
        s = self.start({})
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertEqual(s.row(4)[2:7], "[sub]")
        # Both clicks in one burst: the second arrives before the new listing.
        s.double_click(4, 5, burst=True)
        s.wait_for("sub\\")
        time.sleep(1.0)
        self.assertEqual(s.row(4)[2:10], "PICK.BAS", "the file now on the clicked row")
        self.assertNotIn("Use Dividers", s.screen())
        s.click(4, 5)  # a click of its own picks it
        s.wait_for("Use Dividers between SUB/Functions?")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(self.read(os.path.join("sub", "PICK.BAS")), SOURCE)

    def test_a_click_on_a_scroll_arrow_moves_one_line(self):
        lines = b"".join(b"' line %02d\r\n" % n for n in range(1, 60))
        s = self.start({"LONG.BAS": lines + b"SUB A\r\nEND SUB\r\n"})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Enter")
        s.wait_for("Done! Original Saved as LONG.BAK")
        s.keys("Enter")
        s.wait_for("ESC=Exit")
        self.assertEqual(s.row(3)[2:11], "' line 01")
        s.raw(b"\x1b[<0;76;23M")  # the down arrow, held about 0.1 s
        time.sleep(0.1)
        s.raw(b"\x1b[<0;76;23m")
        s.wait_for("' line 21")
        time.sleep(0.5)
        self.assertEqual(s.row(3)[2:11], "' line 02")
        self.assertEqual(s.row(22)[2:11], "' line 21")
        s.raw(b"\x1b[<0;76;23M")  # held 1.5 s: repeats after a short delay
        time.sleep(1.5)
        s.raw(b"\x1b[<0;76;23m")
        time.sleep(0.2)
        self.assertGreater(int(s.row(3)[9:11]), 12, "held, the arrow went on by itself")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)

    def test_cancel_at_prompt_changes_nothing(self):
        s = self.start({"PROG.BAS": SOURCE})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Tab", "Enter")
        s.wait_gone("< Cancel >")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if not f.startswith(".")),
                         ["PROG.BAS"])
        self.assertEqual(self.read("PROG.BAS"), SOURCE)

    @staticmethod
    def big_source(copies):
        body = b"".join(b"SUB P%06d (x%%)\r\n  PRINT x%% ' some work here\r\nEND SUB\r\n" % (99999 - i)
                        for i in range(100000))
        return b"CLS\r\n" + body * copies

    def wait_pane(self, s, fmt, value, what, timeout=10.0):
        deadline = time.time() + timeout
        while s.pane(fmt) != value:
            if time.time() > deadline:
                raise AssertionError(what)
            time.sleep(0.01)

    def test_esc_during_rewrite_changes_nothing(self):
        # A source large enough that the rewrite outlasts the Esc decoding:
        # 40 MB, longer than the 40 ms wait for a lone Esc.
        big = self.big_source(8)
        s = self.start({"BIG.BAS": big})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Enter", "Escape")
        s.wait_for("Cancelled - Changes NOT Saved!", timeout=60)  # slow under the sanitizers
        s.keys("Enter")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_no_run_files()
        self.assertFalse(os.path.exists(os.path.join(self.dir, "BIG.BAK")))
        self.assertEqual(self.read("BIG.BAS"), big)

    def stopped_during_the_rewrite(self, big):
        """Starts the rewrite of BIG.BAS and stops the program there (SIGTSTP)."""
        s = self.start({"BIG.BAS": big})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Enter")
        s.wait_for("   Press ESC to Abort.", timeout=60)
        pid = s.program_pid()
        os.kill(pid, signal.SIGTSTP)
        self.wait_pane(s, "#{alternate_on}", "0", "the terminal given back for the stop")
        return s, pid

    def test_stop_and_continue_during_the_rewrite(self):
        big = self.big_source(STOP_COPIES)
        s, pid = self.stopped_during_the_rewrite(big)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "BIG.BAK")),
                         "stopped only after the rewrite")
        os.kill(pid, signal.SIGCONT)
        # Back in the program's mode, redrawn, and the rewrite goes on to its end.
        s.wait_for("Done! Original Saved as BIG.BAK", timeout=60)
        self.assertEqual(s.pane("#{alternate_on}"), "1")
        self.assertIn("Writing File", s.screen())
        s.keys("Enter")
        s.wait_for("ESC=Exit", timeout=60)  # the viewer reads the whole file first
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File", timeout=20)
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_restored(s)
        self.assertEqual(self.read("BIG.BAK"), big)
        self.assert_no_run_files()

    def test_sigterm_after_a_stop_and_continue_ends_the_program(self):
        big = self.big_source(STOP_COPIES)
        s, pid = self.stopped_during_the_rewrite(big)
        os.kill(pid, signal.SIGCONT)
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(s.wait_exit(timeout=60), 128 + signal.SIGTERM)
        self.assert_restored(s)
        self.assert_no_run_files()
        # Ended before the replacement or after it, never half-way.
        if os.path.exists(os.path.join(self.dir, "BIG.BAK")):
            self.assertEqual(self.read("BIG.BAK"), big)
        else:
            self.assertEqual(self.read("BIG.BAS"), big)

    def test_long_work_is_seen_while_it_runs(self):
        # Many short procedures: the first scan and the viewer's loading each
        # take a noticeable while, and neither reads a key.
        count = 3000000
        with open(os.path.join(self.dir, "BIG.BAS"), "wb") as f:
            f.write(b"CLS\r\n")
            for first in range(count, 0, -100000):
                f.write(b"".join(b"SUB P%07d\r\nEND SUB\r\n" % n
                                 for n in range(first, max(first - 100000, 0), -1)))
        s = self.start({})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Enter")
        screen = s.wait_for_before("Checking File", "Done Checking")
        self.assertIn("Please Wait...", screen)
        self.assertNotIn("< Cancel >", screen)
        s.wait_for("Done! Original Saved as BIG.BAK", timeout=60)
        s.keys("Enter")
        s.wait_for_before(" Reading BIG.BAS...", "ESC=Exit")
        self.assertEqual(s.row(2)[4], "\u25a0", "the viewer's window is up")
        screen = s.wait_for("ESC=Exit", timeout=60)
        self.assertIn("SUB P0000001", screen)
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)

    def test_file_without_procedures(self):
        s = self.start({"NOTES.BAS": b"PRINT 1\r\n\r\nEND\r\n"})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Enter")
        screen = s.wait_for("No SUBs/FUNCTIONs to Organize!")
        self.assertIn(" 2 lines and 0 Subs/Functions Found.", screen)
        s.keys("Enter")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "NOTES.BAK")))

    def test_unterminated_sub_ends_with_visible_report(self):
        text = b"CLS\r\nSUB Open\r\n  PRINT\r\n"
        s = self.start({"BAD.BAS": text})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Enter")
        status = s.wait_exit()
        self.assertNotEqual(status, 0)
        screen = s.screen()
        self.assertRegex(screen, r"Error 62 at pgm-ctr: \d+")
        self.assertIn("BAD.BAS", screen)
        self.assertIn("line 2", screen)
        self.assert_restored(s)
        self.assertEqual(self.read("BAD.BAS"), text)
        self.assert_no_run_files()

    def choose(self, s, name):
        """Moves the chooser's bar to `name` (the list is in directory order) and picks it."""
        screen = s.wait_for("Choose a PowerBASIC Source File")
        rows = [r for r in range(3, 24) if s.row(r)[2:2 + len(name) + 1] == name + " "]
        self.assertTrue(rows, "%s not listed:\n%s" % (name, screen))
        s.keys(*(["Down"] * (rows[0] - 3)), "Enter")
        s.wait_for("< Cancel >")

    def test_guarded_file_stays_and_changed_meaning_is_refused(self):
        guarded = (b"$IF LIB_BI = UNDEFINED THEN\r\n$LET LIB_BI = TRUE\r\n"
                   b"' Zeta comes first\r\nSUB Zeta\r\nEND SUB\r\n\r\n" + DIVIDER.encode() +
                   b"\r\nFUNCTION Alpha%\r\nEND FUNCTION\r\n$END IF\r\n")
        refused = b"SUB Alpha\r\nEND SUB\r\nDEFSTR A-Z\r\nSUB Beta\r\nEND SUB\r\n"
        commented = b"' about B\r\nSUB B\r\nEND SUB\r\n' about A\r\nSUB A\r\nEND SUB\r\n"
        s = self.start({"LIB.BI": guarded, "DEF.BAS": refused, "COM.BAS": commented},
                       args=("--keep-comments",))
        self.choose(s, "LIB.BI")
        s.keys("Enter")
        screen = s.wait_for("No SUBs/FUNCTIONs to Organize!")
        self.assertIn(" 9 lines and 0 Subs/Functions Found.", screen)
        s.keys("Enter")

        self.choose(s, "DEF.BAS")
        s.keys("Enter")
        screen = s.wait_for("Refused: DEF.BAS cannot be organized!")
        self.assertIn("line 3: DEFSTR A-Z would also apply to SUB Alpha after", screen)
        self.assertIn("│organizing   ", screen)
        self.assertNotIn("move it above", screen)
        s.keys("Enter")
        s.wait_gone("Refused: DEF.BAS")

        # The comments go with their procedures: the program was started
        # with --keep-comments.
        self.choose(s, "COM.BAS")
        s.keys("Tab", "Enter")  # No dividers
        s.wait_for("Done! Original Saved as COM.BAK")
        s.keys("Enter")
        s.wait_for("ESC=Exit")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_restored(s)
        self.assertEqual(self.read("LIB.BI"), guarded)
        self.assertEqual(self.read("DEF.BAS"), refused)
        self.assertEqual(self.read("COM.BAS"),
                         b"' about A\r\nSUB A\r\nEND SUB\r\n\r\n' about B\r\nSUB B\r\nEND SUB\r\n")
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if not f.startswith(".")),
                         ["COM.BAK", "COM.BAS", "DEF.BAS", "LIB.BI"])

    def test_settings_file_without_backup_keeps_comments(self):
        # The directory's settings alone: no backup, and each comment block
        # goes with the procedure below it.
        source = (b"CLS\r\n' Zeta draws the frame\r\n' and beeps once\r\nSUB Zeta\r\n  BEEP\r\n"
                  b"END SUB\r\n' Alpha doubles x\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = 2 * x%\r\n"
                  b"END FUNCTION\r\nPRINT Alpha%(1)\r\n")
        s = self.start({"PROG.BAS": source,
                        ".bastidy.toml": b"backup = false\nkeep-comments = true\n"})
        self.choose(s, "PROG.BAS")
        s.keys("Enter")  # with dividers
        screen = s.wait_for("Done! Original replaced, no backup kept.", timeout=20)
        self.assertNotIn("Saved as", screen)
        s.keys("Enter")
        screen = s.wait_for("ESC=Exit", timeout=20)
        rows = [s.row(r)[2:77].rstrip() for r in range(3, 23)]
        for comment, header in (("' Alpha doubles x", "FUNCTION Alpha% (x%)"),
                                ("' and beeps once", "SUB Zeta")):
            self.assertIn(comment, rows, screen)
            self.assertEqual(rows[rows.index(comment) + 1], header, screen)
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File", timeout=20)
        s.keys("Escape")
        self.assertEqual(s.wait_exit(timeout=20), 0)
        self.assert_restored(s)
        self.assertEqual(
            self.read("PROG.BAS"),
            b"CLS\r\nPRINT Alpha%(1)\r\n\r\n" + DIVIDER.encode() +
            b"\r\n' Alpha doubles x\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = 2 * x%\r\n"
            b"END FUNCTION\r\n\r\n" + DIVIDER.encode() +
            b"\r\n' Zeta draws the frame\r\n' and beeps once\r\nSUB Zeta\r\n  BEEP\r\nEND SUB\r\n")
        self.assertEqual(sorted(os.listdir(self.dir)), [".bastidy.toml", "PROG.BAS"])

    def test_desktop_dialog_highlight_and_shadow_colours(self):
        s = self.start({"PROG.BAS": SOURCE})
        s.wait_for("Choose a PowerBASIC Source File")
        cells = s.cells()
        desktop, frame = cells[24][40], cells[1][1]
        self.assertEqual((desktop.fg, desktop.bg), (15, 1))
        self.assertEqual((frame.fg, frame.bg), (0, 7))
        bar = cells[2][2]  # the highlight bar on the first entry
        self.assertEqual((bar.fg, bar.bg), (7, 0))
        corner = s.row(2).index("\u2510")  # the chooser's top-right corner
        shadow = cells[2][corner + 1]
        self.assertEqual((shadow.fg, shadow.bg), (8, 0))

    def test_monochrome_terminal_uses_grey_on_black(self):
        s = self.start({"PROG.BAS": SOURCE}, env={"NO_COLOR": "1"})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)

    def test_small_terminal_waits_until_it_grows(self):
        s = self.start({"PROG.BAS": SOURCE}, width=70, height=20)
        s.wait_for("80")
        self.assertNotIn("Choose a PowerBASIC Source File", s.screen())
        s.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertEqual(s.row(2)[3], "\u2524")

    def test_ctrl_c_ends_like_the_exit_path(self):
        s = self.start({"PROG.BAS": SOURCE})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("C-c")
        self.assertEqual(s.wait_exit(), 130)
        self.assert_restored(s)
        self.assertEqual(self.read("PROG.BAS"), SOURCE)

    def test_sigterm_restores_the_terminal(self):
        s = self.start({"PROG.BAS": SOURCE})
        s.wait_for("Choose a PowerBASIC Source File")
        os.kill(s.program_pid(), signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 128 + signal.SIGTERM)
        self.assert_restored(s)

    def start_in_short_directory(self, files, dirs=()):
        """Starts bastidy in a directory whose path ("C:\\tmp\\bs-XXXXXXXX\\") is short
        enough that only the names could widen the chooser."""
        shutil.rmtree(self.dir, ignore_errors=True)
        self.dir = tempfile.mkdtemp(prefix="bs-", dir="/tmp")
        for name in dirs:
            os.mkdir(os.path.join(self.dir, name))
        return self.start(files)

    def panel(self, s):
        """The main driver's panel beside the chooser: columns 35 to 76 of rows 8 to 14."""
        return [s.row(r)[34:76] for r in range(8, 15)]

    WHOLE_PANEL = [
        "\u250c" + "\u2500" * 40 + "\u2510",
        "\u2502    Choose a PowerBASIC Source File     \u2502",
        "\u251c" + "\u2500" * 40 + "\u2524",
        "\u2502This program can include a main section \u2502",
        "\u2502as well as a collection of SUBs and     \u2502",
        "\u2502FUNCTIONs.  File should be *.BAS.       \u2502",
        "\u2514" + "\u2500" * 40 + "\u2518",
    ]

    def test_long_names_leave_the_panel_whole_and_the_bar_covers_them(self):
        long_name = "a_really_long_descriptive_program_name.bas"
        s = self.start_in_short_directory({long_name: SOURCE, "PROG.BAS": SOURCE},
                                          dirs=("a_directory_with_a_long_name",))
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertEqual(self.panel(s), self.WHOLE_PANEL)
        # ".." first, then the names in order; shortened, each ends left of
        # the frame on column 33, and the shadow on 34 leaves the panel be.
        self.assertEqual(s.row(3)[2:33], "[..]" + " " * 26 + "\u2502")
        self.assertEqual(s.row(4)[2:33], "[a_directory_w~h_a_long_name] \u2502")
        self.assertEqual(s.row(5)[2:33], "a_really_long_~ogram_name.bas \u2502")
        self.assertEqual(s.row(6)[2:33], "PROG.BAS" + " " * 22 + "\u2502")
        self.assertEqual(s.row(2)[32], "\u2510")
        s.keys("Down", "Down")
        time.sleep(0.3)
        cells = s.cells()
        self.assertEqual({(c.fg, c.bg) for c in cells[4][2:32]}, {(7, 0)},
                         "the bar covers the whole name and a blank")
        self.assertEqual((cells[4][32].fg, cells[4][32].bg), (0, 7), "the frame")
        self.assertEqual(self.panel(s), self.WHOLE_PANEL)
        s.keys("Enter")
        s.wait_for("Use Dividers between SUB/Functions?")
        self.assertEqual(s.row(25)[:len(long_name)], long_name, "the whole name came back")
        s.keys("Tab", "Enter")  # no dividers
        s.wait_for("Done! Original Saved as")
        s.keys("Enter")
        s.wait_for("ESC=Exit")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(self.read(long_name), WITHOUT_DIVIDERS)
        self.assertEqual(self.read("a_really_long_descriptive_program_name.BAK"), SOURCE)

    def test_a_deep_folder_leaves_the_panel_whole(self):
        # Enough files that the list runs down past the panel's rows.
        deep = "projects/basic_programs/"
        files = {deep + "UNIT%02d.BAS" % n: SOURCE for n in range(1, 12)}
        files[deep + "PROG.BAS"] = SOURCE
        s = self.start_in_short_directory(files, dirs=("projects", deep))
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")  # [..], then [projects]
        s.wait_for("[basic_programs]")
        s.keys("Down", "Enter")
        s.wait_for("PROG.BAS")
        self.assertEqual(self.panel(s), self.WHOLE_PANEL)
        # "C:\tmp\bs-XXXXXXXX\projects\basic_programs\" in the border's 24
        # cells: its start, "~", and the folder listed; the frame on column 33.
        top = " \u250c\u2500\u2524\u25a0\u251c\u2500C:\\tmp\\~\\basic_programs\\\u2500\u2510"
        self.assertEqual(s.row(2)[:33], top)
        self.assertEqual(s.row(3)[2:33], "[..]" + " " * 26 + "\u2502")
        self.assertEqual(s.row(4)[2:33], "PROG.BAS" + " " * 22 + "\u2502")
        self.assertEqual(s.row(16)[2:33], "[-C-]" + " " * 25 + "\u2502")
        self.assertEqual(s.row(17)[1:33],
                         "\u2514" + "\u2500" * 13 + "\u2191\u2193" + "\u2500" * 15 + "\u2518")
        # The program works in the whole path: the job is done on the file
        # there, and the chooser comes back listing that folder.
        s.keys("Down", "Enter")
        s.wait_for("Use Dividers between SUB/Functions?")
        s.keys("Tab", "Enter")  # no dividers
        s.wait_for("Done! Original Saved as PROG.BAK")
        s.keys("Enter")
        s.wait_for("ESC=Exit")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertEqual(s.row(2)[:33], top)
        self.assertEqual(self.panel(s), self.WHOLE_PANEL)
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(self.read(deep + "PROG.BAS"), WITHOUT_DIVIDERS)
        self.assertEqual(self.read(deep + "PROG.BAK"), SOURCE)

    def test_listing_in_name_order_and_only_drive_c(self):
        names = ["zeta.bas", "Alpha.bas", "_util.bas", "beta.BAS", "Gamma.bas", "b2.bas",
                 "B10.bas", "delta.bi", "Epsilon.inc"]
        s = self.start_in_short_directory({name: SOURCE for name in names},
                                          dirs=("lib", "Demos"))
        s.wait_for("Choose a PowerBASIC Source File")
        rows = [s.row(r)[2:18].rstrip() for r in range(3, 16)]
        self.assertEqual(rows, ["[..]", "Alpha.bas", "B10.bas", "b2.bas", "beta.BAS", "delta.bi",
                                "[Demos]", "Epsilon.inc", "Gamma.bas", "[lib]", "zeta.bas",
                                "_util.bas", "[-C-]"])
        self.assertEqual(s.row(16)[1], "\u2514", "[-C-] is the last entry")
        screen = s.screen()
        self.assertNotIn("[-A-]", screen)
        self.assertNotIn("[-B-]", screen)
        # [-C-] answers: the same directory is listed again from the top.
        s.keys(*(["Down"] * 12), "Enter")
        time.sleep(0.5)
        self.assertEqual([s.row(r)[2:18].rstrip() for r in range(3, 16)], rows)
        self.assertEqual(s.cells()[2][2].bg, 0, "the bar back on the first entry")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)

    def wheel(self, s, notches, row=12, column=40):
        """Turns the mouse wheel: negative notches away from the user (up)."""
        button = 64 if notches < 0 else 65
        for _ in range(abs(notches)):
            s.raw(b"\x1b[<%d;%d;%dM" % (button, column, row))
            time.sleep(0.05)

    def bar_row(self, s):
        cells = s.cells()
        rows = [r + 1 for r in range(2, 23) if cells[r][1].char == "\u2502" and
                (cells[r][2].fg, cells[r][2].bg) == (7, 0)]
        self.assertEqual(len(rows), 1, s.screen())
        return rows[0]

    def test_the_wheel_scrolls_the_list_and_the_viewer(self):
        files = {"F%02d.BAS" % n: SOURCE for n in range(30)}
        lines = b"".join(b"' line %02d\r\n" % n for n in range(1, 60))
        files["LONG.BAS"] = lines + b"SUB A\r\nEND SUB\r\n"
        s = self.start(files)
        s.wait_for("Choose a PowerBASIC Source File")
        self.assertEqual(self.bar_row(s), 3)
        self.wheel(s, 1)  # over the panel, where a click does nothing
        time.sleep(0.3)
        self.assertEqual(self.bar_row(s), 6, "a notch moves the bar three entries")
        self.wheel(s, 6)
        time.sleep(0.3)
        # 21 entries down, on entry 22: the bar on the last row, the list
        # scrolled by two.
        self.assertEqual(self.bar_row(s), 22)
        self.assertEqual(s.row(3)[2:10], "F01.BAS ")
        self.assertEqual(s.row(22)[2:10], "F20.BAS ")
        self.wheel(s, 2)
        time.sleep(0.3)
        self.assertEqual(self.bar_row(s), 22)
        self.assertEqual(s.row(3)[2:10], "F07.BAS ", "the list scrolled six entries")
        self.wheel(s, -3)
        time.sleep(0.3)
        self.assertEqual(self.bar_row(s), 13)
        self.assertEqual(s.row(3)[2:10], "F07.BAS ")
        # Past the end of the 33 entries (".." first, [-C-] last) the bar stops.
        self.wheel(s, 5)
        time.sleep(0.3)
        self.assertEqual(self.bar_row(s), 22)
        self.assertEqual(s.row(22)[2:7], "[-C-]")
        self.assertEqual(s.row(21)[2:11], "LONG.BAS ")
        s.keys("Up", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Enter")
        s.wait_for("Done! Original Saved as LONG.BAK")
        s.keys("Enter")
        s.wait_for("ESC=Exit")
        self.assertEqual(s.row(3)[2:11], "' line 01")
        self.wheel(s, 1)
        s.wait_for("' line 23")
        time.sleep(0.3)
        self.assertEqual(s.row(3)[2:11], "' line 04", "a notch scrolls three lines")
        self.wheel(s, 2)
        s.wait_for("' line 29")
        time.sleep(0.3)
        self.assertEqual(s.row(3)[2:11], "' line 10")
        self.wheel(s, -3)
        time.sleep(0.5)
        self.assertEqual(s.row(3)[2:11], "' line 01", "and back up, no further than the top")
        self.assertIn("ESC=Exit", s.screen())
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)

    def test_escape_sequences_in_a_file_show_as_glyphs(self):
        hostile = b"SUB A\r\n  PRINT \"\x1b[2J\x1b]0;owned\x07\"\r\nEND SUB\r\n"
        s = self.start({"ESC.BAS": hostile})
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Down", "Enter")
        s.wait_for("< Cancel >")
        s.keys("Tab", "Enter")
        s.wait_for("Done! Original Saved as ESC.BAK")
        s.keys("Enter")
        screen = s.wait_for("ESC=Exit")
        self.assertIn("\u2190[2J\u2190]0;owned\u2022", screen)
        self.assertNotEqual(s.pane("#{pane_title}"), "owned")
        s.keys("Escape")
        s.wait_for("Choose a PowerBASIC Source File")
        s.keys("Escape")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    BINARY = os.path.abspath(sys.argv.pop(1))
    if shutil.which("tmux") is None:
        print("tmux is not installed; skipping")
        sys.exit(77)
    unittest.main(verbosity=2)
