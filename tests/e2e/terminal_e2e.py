#!/usr/bin/env python3
"""End-to-end check of the terminal console inside tmux.

Runs bastidy_screen_demo in detached 80 x 25 tmux sessions on a private tmux
server and checks what the pane shows: the window's frame glyphs and shadow
colour, the hidden cursor, decoded keys, mouse reports and wheel turns, the
terminal given back after Esc, Ctrl-C, SIGTERM and a crash and while
suspended, the notice on a small terminal and the redraw when it grows, the
CPU used while idle and the cost of a tight key-polling loop.

Run: terminal_e2e.py PATH-TO-DEMO   (exit 77 when tmux is missing)
"""
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

from tmux_harness import TmuxServer, coloured_cells

DEMO = None
IDLE_SECONDS = float(os.environ.get("BASTIDY_E2E_IDLE_SECONDS", "2"))
# Sanitizer builds pay for every call; their idle limit only catches a
# wait that has turned into a busy loop.
IDLE_CPU_LIMIT = 0.05 if os.environ.get("BASTIDY_E2E_SANITIZED") == "1" else 0.01
BUSY_POLLS = 2_000_000


def report_values(path):
    values = {}
    if os.path.exists(path):
        with open(path) as report:
            for line in report:
                words = line.split()
                for key, value in zip(words[0::2], words[1::2]):
                    values[key] = float(value)
    return values


class Demo:
    """One tmux server with one pane running the screen demo."""

    def __init__(self, workdir, *args):
        self.server = TmuxServer()
        self.report = os.path.join(workdir, "demo.report")
        command = ("printf 'before the demo\\n'; env TERM=tmux-256color LANG=C.UTF-8 '%s' "
                   "--report '%s' %s; echo \"demo exit $?\"; exec sleep 600"
                   % (DEMO, self.report, " ".join(args)))
        self.server.start("main", command)

    def lines(self):
        return self.server.capture("main")

    def keys(self, *keys):
        self.server.keys("main", *keys)

    def raw(self, data):
        self.server.raw("main", data)

    def pane(self, fmt):
        return self.server.display("main", fmt)

    def values(self):
        return report_values(self.report)

    def pid(self):
        return int(self.values().get("pid", 0))

    def wait_until(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if predicate(lines):
                return lines
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; pane:\n%s"
                                     % (what, "\n".join(lines)))
            time.sleep(0.05)

    def wait_for(self, text, timeout=10.0):
        return self.wait_until(lambda lines: any(text in line for line in lines), repr(text),
                               timeout)

    def close(self):
        self.server.kill()


def window_is_back(lines):
    return lines[4][9:14] == "┌─┤■├" and "Press Esc to end" in lines[5]


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bastidy-e2e-")
        self.demos = []

    def tearDown(self):
        for demo in self.demos:
            demo.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, *args):
        demo = Demo(self.dir, *args)
        self.demos.append(demo)
        demo.wait_for("Press Esc to end")
        return demo

    def assert_restored(self, demo, message):
        lines = demo.wait_for(message)
        self.assertEqual(demo.pane("#{alternate_on}"), "0", "alternate screen left")
        self.assertEqual(demo.pane("#{mouse_any_flag}"), "0", "mouse reports off")
        self.assertEqual(demo.pane("#{cursor_flag}"), "1", "cursor visible")
        self.assertTrue(any("before the demo" in line for line in lines),
                        "the normal screen is back")

    def assert_window(self, demo):
        lines = demo.lines()
        # The window: top-left corner at row 5, column 10; 30 interior columns;
        # the bottom border on row 11; shadow one column right and one row below.
        self.assertEqual(lines[4][9:41], "┌─┤■├" + "─" * 26 + "┐", "frame top border")
        for row in range(6, 11):
            side = lines[row - 1][9:41]
            self.assertTrue(side[0] == "│" and side[-1] == "│",
                            "frame sides on row %d: %r" % (row, side))
        self.assertEqual(lines[10][9:41], "└" + "─" * 30 + "┘", "frame bottom border")

        coloured = coloured_cells(demo.server.capture("main", colours=True))
        self.assertEqual(coloured[4][9][1:], (30, 47), "window in black on light grey")
        self.assertEqual(coloured[0][0][1:], (97, 44), "desktop in white on blue")
        shadow = [coloured[row - 1][41] for row in range(6, 12)]
        shadow += [coloured[11][column - 1] for column in range(11, 43)]
        self.assertTrue(all(cell[2] == 40 for cell in shadow), "shadow on black")
        self.assertTrue(all(cell[1] == 90 for cell in shadow if cell[0] != " "),
                        "shadow in dark grey")
        self.assertEqual(coloured[11][9][2], 44, "no shadow left of the window's shadow row")
        self.assertEqual(demo.pane("#{cursor_flag}"), "0", "text cursor hidden")
        self.assertEqual(demo.pane("#{alternate_on}"), "1", "alternate screen in use")
        self.assertEqual(demo.pane("#{mouse_any_flag}"), "1", "mouse reports on")

    def test_window_keys_mouse_and_idle(self):
        demo = self.start()
        self.assert_window(demo)

        time.sleep(IDLE_SECONDS)  # the idle period measured by the demo
        for keys, shown in [(["Up"], "key 00 48"), (["F1"], "key 00 3B"),
                            (["End"], "key 00 4F"), (["BTab"], "key 00 0F"),
                            (["-l", "é"], "key 82"), (["Enter"], "key 0D")]:
            demo.keys(*keys)
            demo.wait_for(shown)
        # An SGR mouse report typed into the pane: left button down at 12, 7.
        demo.raw(b"\x1b[<0;12;7M")
        demo.wait_for("mouse 12,7 left")
        # The wheel: three notches toward the user and one away, the button
        # still held, each report moving the pointer too.
        demo.raw(b"\x1b[<65;13;7M\x1b[<65;14;7M\x1b[<65;15;7M")
        demo.wait_for("wheel 3")
        demo.raw(b"\x1b[<64;16;7M")
        demo.wait_for("wheel 2")
        demo.wait_for("mouse 16,7 left")

        demo.keys("Escape")
        self.assert_restored(demo, "screen demo ended")
        demo.wait_for("demo exit 0")

        values = demo.values()
        self.assertIn("idle_wall_ms", values, "idle time reported")
        share = values["idle_cpu_ms"] / values["idle_wall_ms"]
        print("idle: %.1f ms CPU in %.0f ms (%.2f %% of one core)"
              % (values["idle_cpu_ms"], values["idle_wall_ms"], 100 * share))
        self.assertLess(share, IDLE_CPU_LIMIT, "idle CPU below %g %% of one core"
                        % (100 * IDLE_CPU_LIMIT))

    def test_sigterm_restores_the_terminal(self):
        demo = self.start()
        os.kill(demo.pid(), signal.SIGTERM)
        self.assert_restored(demo, "screen demo interrupted by signal 15")

    def test_ctrl_c_restores_the_terminal(self):
        demo = self.start()
        demo.keys("C-c")
        self.assert_restored(demo, "screen demo interrupted by signal 2")

    def test_crash_restores_the_terminal(self):
        demo = self.start("--abort-on-c")
        demo.keys("c")
        self.assert_restored(demo, "demo exit 134")

    def test_suspend_and_resume(self):
        demo = self.start()
        os.kill(demo.pid(), signal.SIGTSTP)
        demo.wait_for("before the demo")
        self.assertEqual(demo.pane("#{alternate_on}"), "0", "suspend: alternate screen left")
        self.assertEqual(demo.pane("#{mouse_any_flag}"), "0", "suspend: mouse reports off")
        os.kill(demo.pid(), signal.SIGCONT)
        demo.wait_until(window_is_back, "the window redrawn after the resume")
        self.assertEqual(demo.pane("#{alternate_on}"), "1", "resume: alternate screen again")
        self.assertEqual(demo.pane("#{mouse_any_flag}"), "1", "resume: mouse reports again")
        demo.keys("Up")
        demo.wait_for("key 00 48")  # keys in raw mode after the resume
        demo.keys("Escape")
        self.assert_restored(demo, "screen demo ended")

    def test_small_terminal_then_grown(self):
        demo = self.start()
        demo.server.run("resize-window", "-t", "main", "-x", "60", "-y", "20")
        demo.wait_until(lambda lines: "at least 80" in " ".join(lines), "the size notice")
        demo.server.run("resize-window", "-t", "main", "-x", "100", "-y", "30")
        lines = demo.wait_until(window_is_back, "the window redrawn at 100 x 30")
        self.assertTrue(all(line[80:].strip() == "" for line in lines),
                        "blank right of column 80")
        self.assertTrue(all(line.strip() == "" for line in lines[25:30]), "blank below row 25")
        demo.keys("Escape")
        self.assert_restored(demo, "screen demo ended")

    def test_tight_key_polling_loop(self):
        demo = self.start("--busy-polls", str(BUSY_POLLS))
        demo.wait_for("polls done", timeout=60)
        values = demo.values()
        self.assertIn("elapsed_ms", values, "polling loop reported")
        elapsed = values["elapsed_ms"]
        print("busy: %d polls in %.0f ms, %d writes, %d reads"
              % (BUSY_POLLS, elapsed, values["writes"], values["reads"]))
        self.assertLess(elapsed, 10000, "%d key polls take %.0f ms" % (BUSY_POLLS, elapsed))
        # The terminal is read at most every 2 ms and drawn at most every 40 ms.
        self.assertLessEqual(values["reads"], elapsed / 2 + 5, "terminal read at most every few ms")
        self.assertLessEqual(values["writes"], elapsed / 20 + 5,
                             "screen flushed at most every few tens of ms")
        demo.keys("Escape")
        self.assert_restored(demo, "screen demo ended")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    DEMO = os.path.abspath(sys.argv.pop(1))
    if shutil.which("tmux") is None:
        print("tmux is not installed; skipping")
        sys.exit(77)
    unittest.main(verbosity=2)
