#!/usr/bin/env python3
"""Times the interactive rewrite against the command-line rewrite of the same file.

    bench/interactive_benchmark.py BASTIDY GENERATOR [MEGABYTES PROCEDURES]

The interactive run happens in a detached 80 x 25 tmux session: the clock
starts when Enter answers the divider question and stops when the
completion message is on the screen, so it includes the status boxes, the
Esc check once per line and the screen updates. The command-line figure is
the same job (`bastidy FILE`), best of several runs. Run by hand.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def capture(socket):
    return subprocess.run(["tmux", "-L", socket, "capture-pane", "-p", "-t", "main"],
                          stdout=subprocess.PIPE, text=True).stdout


def wait_for(socket, text, timeout=20.0, step=0.002):
    deadline = time.time() + timeout
    while text not in capture(socket):
        if time.time() > deadline:
            raise SystemExit("timed out waiting for %r:\n%s" % (text, capture(socket)))
        time.sleep(step)
    return time.perf_counter()


def command_line_seconds(bastidy, work, source, runs):
    best = None
    for _ in range(runs):
        shutil.copyfile(source, os.path.join(work, "PROG.BAS"))
        for stale in ("PROG.BAK",):
            if os.path.exists(os.path.join(work, stale)):
                os.remove(os.path.join(work, stale))
        start = time.perf_counter()
        subprocess.run([bastidy, "PROG.BAS"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def interactive_seconds(bastidy, work, source, runs):
    best = None
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g escape-time 10\nset -g status off\n")
    for run in range(runs):
        for stale in ("PROG.BAK", "tmux.log"):
            if os.path.exists(os.path.join(work, stale)):
                os.remove(os.path.join(work, stale))
        shutil.copyfile(source, os.path.join(work, "PROG.BAS"))
        socket = "bastidy-bench-%d-%d" % (os.getpid(), run)
        subprocess.run(["tmux", "-L", socket, "-f", conf, "new-session", "-d", "-x", "80", "-y",
                        "25", "-s", "main", "-c", work, bastidy], check=True)
        try:
            wait_for(socket, "[-C-]")
            # Entries: "..", tmux.conf and PROG.BAS in directory order; pick PROG.BAS.
            lines = capture(socket).split("\n")
            row = next(i for i, line in enumerate(lines) if "PROG.BAS" in line)
            keys = ["Down"] * (row - 2) + ["Enter"]
            subprocess.run(["tmux", "-L", socket, "send-keys", "-t", "main"] + keys, check=True)
            wait_for(socket, "Use Dividers between SUB/Functions?")
            start = time.perf_counter()
            subprocess.run(["tmux", "-L", socket, "send-keys", "-t", "main", "Tab", "Enter"],
                           check=True)
            end = wait_for(socket, "Done! Original Saved as PROG.BAK")
        finally:
            subprocess.run(["tmux", "-L", socket, "kill-server"], stderr=subprocess.DEVNULL)
        elapsed = end - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    bastidy, generator = map(os.path.abspath, sys.argv[1:3])
    megabytes = sys.argv[3] if len(sys.argv) > 3 else "20"
    procedures = sys.argv[4] if len(sys.argv) > 4 else "20000"
    runs = int(os.environ.get("RUNS", "3"))
    work = tempfile.mkdtemp(prefix="bastidy-ibench-")
    try:
        source = os.path.join(work, "..", os.path.basename(work) + ".src")
        subprocess.run([generator, source, megabytes, procedures, "dos", "7"], check=True,
                       stdout=subprocess.DEVNULL)
        cli = command_line_seconds(bastidy, work, source, runs)
        tui = interactive_seconds(bastidy, work, source, runs)
        print("%s MB, %s procedures: command line %.3f s, interactive %.3f s, ratio %.2f"
              % (megabytes, procedures, cli, tui, tui / cli))
        os.remove(source)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
