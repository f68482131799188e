#!/usr/bin/env python3
"""End-to-end check of the terminal console inside tmux.

Runs bastidy_screen_demo in detached 80 x 25 tmux sessions on a private tmux
server and checks what the pane shows: the window's frame glyphs and shadow
colour, the hidden cursor, decoded keys and mouse reports, the terminal given
back after Esc, Ctrl-C, SIGTERM and a crash and while suspended, the notice
on a small terminal and the redraw when it grows, the CPU used while idle
and the cost of a tight key-polling loop.

Usage: terminal_e2e.py PATH_TO_DEMO   (exit 77 when tmux is missing)
"""
import os
import shutil
import signal
import sys
import tempfile
import time

from tmux_harness import TmuxServer, coloured_cells

SKIP = 77
IDLE_SECONDS = float(os.environ.get("BASTIDY_E2E_IDLE_SECONDS", "2"))
# Sanitizer builds pay for every call; their idle limit only catches a
# wait that has turned into a busy loop.
IDLE_CPU_LIMIT = 0.05 if os.environ.get("BASTIDY_E2E_SANITIZED") == "1" else 0.01
BUSY_POLLS = 2_000_000

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


class Tmux(TmuxServer):
    def wait_for(self, name, predicate, what, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            lines = self.capture(name)
            if predicate(lines):
                return lines
            time.sleep(0.05)
        check(False, "%s: timed out waiting for %s; pane:\n%s"
              % (name, what, "\n".join(self.capture(name))))
        return None


def contains(text):
    return lambda lines: any(text in line for line in lines)


def report_values(path):
    values = {}
    if os.path.exists(path):
        with open(path) as report:
            for line in report:
                words = line.split()
                for key, value in zip(words[0::2], words[1::2]):
                    values[key] = float(value)
    return values


def expect_restored(tmux, name, message):
    lines = tmux.wait_for(name, contains(message), repr(message))
    if lines is None:
        return
    check(tmux.display(name, "#{alternate_on}") == "0", name + ": alternate screen left")
    check(tmux.display(name, "#{mouse_any_flag}") == "0", name + ": mouse reports off")
    check(tmux.display(name, "#{cursor_flag}") == "1", name + ": cursor visible")
    check(any("before the demo" in line for line in lines),
          name + ": the normal screen is back")


def start_demo(tmux, workdir, name, demo, *args):
    report = os.path.join(workdir, name + ".report")
    command = ("printf 'before the demo\\n'; env TERM=tmux-256color LANG=C.UTF-8 '%s' "
               "--report '%s' %s; echo \"demo exit $?\"; exec sleep 600"
               % (demo, report, " ".join(args)))
    tmux.start(name, command)
    lines = tmux.wait_for(name, contains("Press Esc to end"), "the demo window")
    return report, lines


def check_window(tmux, name, lines):
    # The window: top-left corner at row 5, column 10; 30 interior columns;
    # the bottom border on row 11; shadow one column right and one row below.
    top = lines[4][9:41]
    check(top == "┌─┤■├" + "─" * 26 + "┐", "frame top border: %r" % top)
    for row in range(6, 11):
        side = lines[row - 1][9:41]
        check(side[0] == "│" and side[-1] == "│", "frame sides on row %d: %r" % (row, side))
    bottom = lines[10][9:41]
    check(bottom == "└" + "─" * 30 + "┘", "frame bottom border: %r" % bottom)

    coloured = coloured_cells(tmux.capture(name, colours=True))
    check(coloured[4][9][1:] == (30, 47), "window in black on light grey: %r"
          % (coloured[4][9][1:],))
    check(coloured[0][0][1:] == (97, 44), "desktop in white on blue: %r"
          % (coloured[0][0][1:],))
    shadow = [coloured[row - 1][41] for row in range(6, 12)]
    shadow += [coloured[11][column - 1] for column in range(11, 43)]
    check(all(cell[2] == 40 for cell in shadow), "shadow on black")
    check(all(cell[1] == 90 for cell in shadow if cell[0] != " "), "shadow in dark grey")
    check(coloured[11][9][2] == 44, "no shadow left of the window's shadow row")
    check(tmux.display(name, "#{cursor_flag}") == "0", "text cursor hidden")
    check(tmux.display(name, "#{alternate_on}") == "1", "alternate screen in use")
    check(tmux.display(name, "#{mouse_any_flag}") == "1", "mouse reports on")


def scenario_keys_and_idle(tmux, workdir, demo):
    name = "keys"
    report, lines = start_demo(tmux, workdir, name, demo)
    if lines is None:
        return
    check_window(tmux, name, lines)

    time.sleep(IDLE_SECONDS)  # the idle period measured by the demo
    for keys, shown in [(["Up"], "key 00 48"), (["F1"], "key 00 3B"), (["End"], "key 00 4F"),
                        (["BTab"], "key 00 0F"), (["-l", "é"], "key 82"), (["Enter"], "key 0D")]:
        tmux.run("send-keys", "-t", name, *keys)
        tmux.wait_for(name, contains(shown), "%s shown as %s" % (keys, shown))
    # An SGR mouse report typed into the pane: left button down at 12, 7.
    tmux.run("send-keys", "-t", name, "-H", *["%02x" % b for b in b"\x1b[<0;12;7M"])
    tmux.wait_for(name, contains("mouse 12,7 left"), "the mouse report")

    tmux.run("send-keys", "-t", name, "Escape")
    expect_restored(tmux, name, "screen demo ended")
    tmux.wait_for(name, contains("demo exit 0"), "exit status 0")

    values = report_values(report)
    if check("idle_wall_ms" in values, "idle time reported"):
        share = values["idle_cpu_ms"] / values["idle_wall_ms"]
        print("idle: %.1f ms CPU in %.0f ms (%.2f %% of one core)"
              % (values["idle_cpu_ms"], values["idle_wall_ms"], 100 * share))
        check(share < IDLE_CPU_LIMIT, "idle CPU below %g %% of one core (%.2f %%)"
              % (100 * IDLE_CPU_LIMIT, 100 * share))


def scenario_signal(tmux, workdir, demo, name, deliver, message):
    report, lines = start_demo(tmux, workdir, name, demo)
    if lines is None:
        return
    pid = int(report_values(report).get("pid", 0))
    deliver(name, pid)
    expect_restored(tmux, name, message)


def screen_is_back(name):
    return lambda lines: lines[4][9:14] == "┌─┤■├" and "Press Esc to end" in lines[5]


def scenario_suspend(tmux, workdir, demo):
    name = "suspend"
    report, lines = start_demo(tmux, workdir, name, demo)
    if lines is None:
        return
    pid = int(report_values(report).get("pid", 0))
    os.kill(pid, signal.SIGTSTP)
    tmux.wait_for(name, contains("before the demo"), "the normal screen while stopped")
    check(tmux.display(name, "#{alternate_on}") == "0", "suspend: alternate screen left")
    check(tmux.display(name, "#{mouse_any_flag}") == "0", "suspend: mouse reports off")
    os.kill(pid, signal.SIGCONT)
    tmux.wait_for(name, screen_is_back(name), "the window redrawn after the resume")
    check(tmux.display(name, "#{alternate_on}") == "1", "resume: alternate screen again")
    check(tmux.display(name, "#{mouse_any_flag}") == "1", "resume: mouse reports again")
    tmux.run("send-keys", "-t", name, "Up")
    tmux.wait_for(name, contains("key 00 48"), "keys in raw mode after the resume")
    tmux.run("send-keys", "-t", name, "Escape")
    expect_restored(tmux, name, "screen demo ended")


def scenario_resize(tmux, workdir, demo):
    name = "resize"
    report, lines = start_demo(tmux, workdir, name, demo)
    if lines is None:
        return
    tmux.run("resize-window", "-t", name, "-x", "60", "-y", "20")
    tmux.wait_for(name, lambda lines: "at least 80" in " ".join(lines), "the size notice")
    tmux.run("resize-window", "-t", name, "-x", "100", "-y", "30")
    lines = tmux.wait_for(name, screen_is_back(name), "the window redrawn at 100 x 30")
    if lines is not None:
        check(all(line[80:].strip() == "" for line in lines), "blank right of column 80")
        check(all(line.strip() == "" for line in lines[25:30]), "blank below row 25")
    tmux.run("send-keys", "-t", name, "Escape")
    expect_restored(tmux, name, "screen demo ended")


def scenario_busy(tmux, workdir, demo):
    name = "busy"
    report, lines = start_demo(tmux, workdir, name, demo, "--busy-polls", str(BUSY_POLLS))
    if lines is None:
        return
    tmux.wait_for(name, contains("polls done"), "the end of the polling loop", timeout=60)
    values = report_values(report)
    if check("elapsed_ms" in values, "polling loop reported"):
        elapsed = values["elapsed_ms"]
        print("busy: %d polls in %.0f ms, %d writes, %d reads"
              % (BUSY_POLLS, elapsed, values["writes"], values["reads"]))
        check(elapsed < 10000, "%d key polls take %.0f ms" % (BUSY_POLLS, elapsed))
        # The terminal is read at most every 2 ms and drawn at most every 40 ms.
        check(values["reads"] <= elapsed / 2 + 5, "terminal read at most every few ms")
        check(values["writes"] <= elapsed / 20 + 5, "screen flushed at most every few tens of ms")
    tmux.run("send-keys", "-t", name, "Escape")
    expect_restored(tmux, name, "screen demo ended")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return SKIP
    demo = os.path.abspath(sys.argv[1])
    tmux = Tmux()
    workdir = tempfile.mkdtemp(prefix="bastidy-e2e-")
    try:
        scenario_keys_and_idle(tmux, workdir, demo)
        scenario_signal(tmux, workdir, demo, "sigterm",
                        lambda name, pid: os.kill(pid, signal.SIGTERM),
                        "screen demo interrupted by signal 15")
        scenario_signal(tmux, workdir, demo, "ctrl-c",
                        lambda name, pid: tmux.run("send-keys", "-t", name, "C-c"),
                        "screen demo interrupted by signal 2")
        report, lines = start_demo(tmux, workdir, "abort", demo, "--abort-on-c")
        if lines is not None:
            tmux.run("send-keys", "-t", "abort", "c")
            expect_restored(tmux, "abort", "demo exit 134")
        scenario_suspend(tmux, workdir, demo)
        scenario_resize(tmux, workdir, demo)
        scenario_busy(tmux, workdir, demo)
    finally:
        tmux.kill()
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all terminal checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
