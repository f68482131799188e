#!/usr/bin/env python3
"""Times bastidy against the plain programs that do the least the same job
must do, side by side in one run, and prints one table row per comparison.

    bench/speed_benchmark.py BUILD_DIR [--runs 11] [--many 10000] [--workdir DIR]

BUILD_DIR holds bastidy and bench/ (bastidy_bench_source and
bastidy_safe_copy_floor):

    cmake --build build --target bastidy bastidy_bench_source bastidy_safe_copy_floor
    bench/speed_benchmark.py build

Every figure is the median of --runs runs (at least 11 counts); the two sides
of a row take turns (ABBA...), each run starts with no dirty pages pending
(sync), and the files are in the page cache. Each row's ratio is what
counts: on a shared machine the absolute times wander from run to run. The
rows, each with the ratio it must stay at or under:

    in place, 20 MB     bastidy FILE            vs  the safe-copy floor   1.2
    in place, 1 MB      bastidy FILE            vs  the safe-copy floor   1.2
    --stdout, 20 MB     bastidy --stdout F > O  vs  cat F > O             2
    --check, 20 MB      bastidy --check F       vs  wc -l F (organized)   2
    --stdout, 1 MB      bastidy --stdout F > O  vs  cat F > O             2
    many files          bastidy --check on N real-sized files vs cat of
                        them all (N from --many, 0 leaves the row out)  1
    a 2 KB file         bastidy --stdout F > O  vs  cat F > O             1.5
    memory              peak resident size of the 20 MB in-place run,
                        at most the mapped file + 16 MB
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def spawn(argv, stdout_path=None):
    """Runs argv, standard output to stdout_path (opened beforehand) or
    /dev/null. Returns (seconds, peak resident kilobytes, exit status)."""
    out = os.open(stdout_path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out, 1)])
        _, status, usage = os.wait4(pid, 0)
        seconds = time.perf_counter() - start
    finally:
        os.close(out)
    return seconds, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


class Side:
    """One side of a comparison: a command, where its output goes, what to
    do before each run, and how many launches one sample is (tiny jobs are
    timed in batches, so the sample is not just the clock's grain)."""

    def __init__(self, argv, stdout_path=None, prepare=None, batch=1, ok=(0,)):
        self.argv = argv
        self.stdout_path = stdout_path
        self.prepare = prepare
        self.batch = batch
        self.ok = ok
        self.times = []
        self.peak_kb = 0

    def run_once(self):
        if self.prepare:
            self.prepare()
        os.sync()
        total = 0.0
        for _ in range(self.batch):
            seconds, peak, code = spawn(self.argv, self.stdout_path)
            if code not in self.ok:
                sys.exit(f"{' '.join(self.argv)} ended with {code}")
            total += seconds
            self.peak_kb = max(self.peak_kb, peak)
        self.times.append(total / self.batch)

    def median(self):
        return statistics.median(self.times)


def compare(runs, *sides):
    """The medians of the sides, run in turns: forwards, then backwards."""
    for side in sides:  # once each to warm up, not counted
        side.run_once()
        side.times.clear()
    for i in range(runs):
        for side in (sides if i % 2 == 0 else sides[::-1]):
            side.run_once()
    return tuple(side.median() for side in sides)


def milliseconds(seconds):
    return f"{seconds * 1000:.1f} ms"


def megabytes(n):
    return f"{n / 1024 / 1024:.1f} MB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--many", type=int, default=10000,
                        help="time --check on this many files (0: leave the row out)")
    parser.add_argument("--workdir")
    parser.add_argument("--only", help="these rows alone, comma-separated: "
                        "in-place,in-place-1mb,stdout,check,stdout-1mb,many,2kb,memory")
    parser.add_argument("--bastidy", help="time this program instead of BUILD_DIR/bastidy")
    parser.add_argument("--against", help="also time this other bastidy in the same turns, "
                        "each row then giving its ratio too (a change measured side by side)")
    args = parser.parse_args()

    build = os.path.realpath(args.build)
    bastidy = os.path.realpath(args.bastidy) if args.bastidy else os.path.join(build, "bastidy")
    generator = os.path.join(build, "bench", "bastidy_bench_source")
    floor = os.path.join(build, "bench", "bastidy_safe_copy_floor")
    cat = shutil.which("cat")
    wc = shutil.which("wc")
    work = args.workdir or tempfile.mkdtemp(prefix="bastidy-speed.")
    os.makedirs(work, exist_ok=True)
    os.chdir(work)

    def generate(name, mb, procedures, seed=7):
        subprocess.run([generator, name, str(mb), str(procedures), "dos", str(seed)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(name, "rb") as f:  # into the page cache
            while f.read(1 << 20):
                pass
        return os.path.getsize(name)

    def fresh_copy(source, target):
        return lambda: shutil.copyfile(source, target)

    rows = []
    only = set(args.only.split(",")) if args.only else None

    def wanted(name):
        return only is None or name in only

    other = os.path.realpath(args.against) if args.against else None
    other_times = {}

    def timed(a, b):
        """compare() of the bastidy side a and the reference b; with
        --against, a copy of a running the other program takes turns too."""
        if not other:
            return compare(args.runs, a, b)
        twin = Side([other] + a.argv[1:], a.stdout_path, a.prepare, a.batch, a.ok)
        a_time, b_time, twin_time = compare(args.runs, a, b, twin)
        other_times["last"] = (twin_time, twin)
        return a_time, b_time

    def row(what, a_time, reference, b_time, goal):
        ratio = a_time / b_time
        met = "met" if ratio <= goal else "NOT MET"
        against = ""
        if other and "last" in other_times:
            twin_time, _ = other_times.pop("last")
            against = f" against: {milliseconds(twin_time)}, {twin_time / b_time:.2f}x |"
        rows.append(f"| {what} | {milliseconds(a_time)} | {reference} | {milliseconds(b_time)} "
                    f"| {ratio:.2f}x | {goal}x: {met} |{against}")
        print(rows[-1], flush=True)

    print(f"work directory {work}, medians of {args.runs} runs", flush=True)
    big = generate("src.bas", 20, 20000)
    medium = generate("medium.bas", 1, 1000, seed=11)
    small = generate("small.bas", 0.002, 5)

    if wanted("in-place") or wanted("memory"):
        in_place = Side([bastidy, "prog.bas"], prepare=fresh_copy("src.bas", "prog.bas"))
        floor_side = Side([floor, "copy.bas"], prepare=fresh_copy("src.bas", "copy.bas"))
        a, b = timed(in_place, floor_side)
        if wanted("in-place"):
            row(f"in place, {megabytes(big)}", a, "the safe-copy floor", b, 1.2)
        if wanted("memory"):
            beyond = in_place.peak_kb * 1024 - big
            met = "met" if beyond <= 16 * 1024 * 1024 else "NOT MET"
            rows.append(f"| memory, in place, {megabytes(big)} | {megabytes(in_place.peak_kb * 1024)}"
                        f" peak | the mapped file | {megabytes(big)} | file + "
                        f"{megabytes(beyond)} | file + 16 MB: {met} |")
            print(rows[-1], flush=True)

    if wanted("in-place-1mb"):
        a, b = timed(Side([bastidy, "mprog.bas"], prepare=fresh_copy("medium.bas", "mprog.bas")),
                       Side([floor, "mcopy.bas"], prepare=fresh_copy("medium.bas", "mcopy.bas")))
        row(f"in place, {megabytes(medium)}", a, "the safe-copy floor", b, 1.2)

    if wanted("stdout"):
        a, b = timed(Side([bastidy, "--stdout", "src.bas"], "out.bas"),
                       Side([cat, "src.bas"], "out.bas"))
        row(f"`--stdout`, {megabytes(big)}", a, "`cat`", b, 2)

    if wanted("check"):
        # The organized text, for --check to find nothing to change.
        with open("organized.bas", "wb") as out:
            subprocess.run([bastidy, "--stdout", "src.bas"], check=True, stdout=out)
        a, b = timed(Side([bastidy, "--check", "organized.bas"]),
                       Side([wc, "-l", "organized.bas"]))
        row(f"`--check`, {megabytes(big)} (organized)", a, "`wc -l`", b, 2)

    if wanted("stdout-1mb"):
        a, b = timed(Side([bastidy, "--stdout", "medium.bas"], "out.bas"),
                       Side([cat, "medium.bas"], "out.bas"))
        row(f"`--stdout`, {megabytes(medium)}", a, "`cat`", b, 2)

    if args.many and wanted("many"):
        names, total = many_files(args.many, generator, bastidy)
        subprocess.run([cat] + names, check=True, stdout=subprocess.DEVNULL)
        a, b = timed(Side([bastidy, "--check"] + names), Side([cat] + names))
        row(f"`--check` on {args.many} files ({megabytes(total)})", a, "`cat` of them all", b, 1)

    if wanted("2kb"):
        a, b = timed(Side([bastidy, "--stdout", "small.bas"], "small.out", batch=20),
                       Side([cat, "small.bas"], "small.out", batch=20))
        row(f"`--stdout`, a {small}-byte file", a, "`cat`", b, 1.5)

    print()
    print("| case | bastidy | against | its time | ratio | must stay at or under |")
    print("|---|---|---|---|---|---|")
    for line in rows:
        print(line)
    for name in ("src.bas", "organized.bas", "prog.bas", "prog.BAK", "copy.bas", "copy.BAK",
                 "medium.bas", "mprog.bas", "mprog.BAK", "mcopy.bas", "mcopy.BAK", "out.bas",
                 "small.bas", "small.out"):
        if os.path.exists(name):
            os.remove(name)


def many_files(count, generator, bastidy):
    """count organized files of real sizes (a few KB to a few hundred KB,
    most of them small) under many/, made once and kept for the next run;
    their names and their total size."""
    os.makedirs("many", exist_ok=True)
    names = []
    rng = random.Random(5)
    total = 0
    for k in range(count):
        name = f"many/f{k:05d}.bas"
        kb = 2 * (150 ** rng.random())
        procedures = max(1, int(kb / 1.1))
        if not os.path.exists(name):
            subprocess.run([generator, name, str(kb / 1024), str(procedures), "dos", str(k)],
                           check=True, stdout=subprocess.DEVNULL)
            organized = subprocess.run([bastidy, "--stdout", name], check=True,
                                       capture_output=True).stdout
            with open(name, "wb") as f:
                f.write(organized)
        total += os.path.getsize(name)
        names.append(name)
    return names, total


if __name__ == "__main__":
    main()
