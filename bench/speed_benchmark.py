#!/usr/bin/env python3
"""Times bastidy against the plain programs that do the least the same job
must do, side by side in one run, and prints one table row per comparison.

    bench/speed_benchmark.py BUILD_DIR [--runs 11] [--many N] [--workdir DIR]

BUILD_DIR holds bastidy and bench/ (bastidy_bench_source and
bastidy_safe_copy_floor):

    cmake --build build --target bastidy bastidy_bench_source bastidy_safe_copy_floor
    bench/speed_benchmark.py build

Every figure is the median of --runs runs; the two sides of a row take turns
(ABBA...), each run starts with no dirty pages pending (sync), and the files
are in the page cache. Each row's ratio is what counts: on a shared machine
the absolute times wander from run to run. The rows:

    in place      bastidy FILE            vs  the safe-copy floor on FILE
    --stdout      bastidy --stdout F > O  vs  cat F > O
    --check       bastidy --check F       vs  wc -l F (F already organized)
    growth        bastidy on 10x the file vs  bastidy on the file
    start-up      bastidy --version, and bastidy --stdout on a 2 KB file,
                  vs cat of that file
    many files    bastidy --check on N files vs cat of them (with --many N)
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


def compare(runs, a, b):
    a.run_once()  # once each to warm up, not counted
    b.run_once()
    a.times.clear()
    b.times.clear()
    for i in range(runs):
        first, second = (a, b) if i % 2 == 0 else (b, a)
        first.run_once()
        second.run_once()
    return a.median(), b.median()


def milliseconds(seconds):
    return f"{seconds * 1000:.1f} ms"


def megabytes(n):
    return f"{n / 1024 / 1024:.1f} MB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--many", type=int, default=0,
                        help="also time --check on this many files (e.g. 10000)")
    parser.add_argument("--workdir")
    parser.add_argument("--skip-growth", action="store_true")
    parser.add_argument("--only", help="these rows alone, comma-separated: "
                        "in-place,stdout,check,growth,start-up,many")
    parser.add_argument("--bastidy", help="time this program instead of BUILD_DIR/bastidy")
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

    def row(what, a_time, reference, b_time, goal, note=""):
        ratio = a_time / b_time
        met = "met" if ratio <= goal else "not met"
        rows.append(f"| {what} | {milliseconds(a_time)} | {reference} | {milliseconds(b_time)} "
                    f"| {ratio:.2f}x | at most {goal}x: {met}{note} |")
        print(rows[-1], flush=True)

    print(f"work directory {work}, medians of {args.runs} runs", flush=True)
    big = generate("src.bas", 20, 20000)
    # The organized text, for --check to find nothing to change.
    with open("organized.bas", "wb") as out:
        subprocess.run([bastidy, "--stdout", "src.bas"], check=True, stdout=out)

    in_place = Side([bastidy, "prog.bas"], prepare=fresh_copy("src.bas", "prog.bas"))
    if wanted("in-place") or wanted("growth"):
        floor_side = Side([floor, "copy.bas"], prepare=fresh_copy("src.bas", "copy.bas"))
        a, b = compare(args.runs, in_place, floor_side)
        row(f"`bastidy FILE` ({megabytes(big)}, in place, backup)", a, "the safe-copy floor", b,
            1.2)
        base_peak = in_place.peak_kb

    if wanted("stdout"):
        a, b = compare(args.runs, Side([bastidy, "--stdout", "src.bas"], "out.bas"),
                       Side([cat, "src.bas"], "out.bas"))
        row("`bastidy --stdout FILE > OUT`", a, "`cat FILE > OUT`", b, 1.5)

    if wanted("check"):
        a, b = compare(args.runs, Side([bastidy, "--check", "organized.bas"]),
                       Side([wc, "-l", "organized.bas"]))
        row("`bastidy --check FILE` (organized)", a, "`wc -l FILE`", b, 1.5)

        a, b = compare(args.runs, Side([bastidy, "--check", "src.bas"], ok=(1,)),
                       Side([wc, "-l", "src.bas"]))
        row("`bastidy --check FILE` (not organized)", a, "`wc -l FILE`", b, 1.5)

    if not args.skip_growth and wanted("growth"):
        large = generate("large.bas", 200, 200000)
        large_side = Side([bastidy, "big.bas"], prepare=fresh_copy("large.bas", "big.bas"))
        small_side = Side([bastidy, "prog.bas"], prepare=fresh_copy("src.bas", "prog.bas"))
        a, b = compare(max(3, args.runs // 2), large_side, small_side)
        row(f"growth: `bastidy FILE` on {megabytes(large)}", a,
            f"ten times `bastidy FILE` on {megabytes(big)}", 10 * b, 1.0)
        beyond_big = base_peak * 1024 - big
        beyond_large = large_side.peak_kb * 1024 - large
        print(f"peak memory beyond the file: {megabytes(beyond_big)} with 20,000 procedures, "
              f"{megabytes(beyond_large)} with 200,000", flush=True)
        rows.append(f"| memory beyond the mapped file | {megabytes(beyond_big)} (20,000 "
                    f"procedures) | | {megabytes(beyond_large)} (200,000) | | |")
        os.remove("large.bas")
        os.remove("big.bas")
        if os.path.exists("big.BAK"):
            os.remove("big.BAK")

    small = generate("small.bas", 0.002, 5)
    if wanted("start-up"):
        a, b = compare(args.runs, Side([bastidy, "--version"], batch=20),
                       Side([cat, "small.bas"], batch=20))
        row("start-up: `bastidy --version`", a, f"`cat` of a {small}-byte file", b, 1.5)
        a, b = compare(args.runs,
                       Side([bastidy, "--stdout", "small.bas"], "small.out", batch=20),
                       Side([cat, "small.bas"], "small.out", batch=20))
        row(f"start-up: `bastidy --stdout` of a {small}-byte file", a, "`cat` of it", b, 1.5)
        a, b = compare(args.runs,
                       Side([bastidy, "tiny.bas"], prepare=fresh_copy("small.bas", "tiny.bas")),
                       Side([floor, "tiny2.bas"], prepare=fresh_copy("small.bas", "tiny2.bas")))
        row(f"start-up: `bastidy` in place on a {small}-byte file", a, "the safe-copy floor", b,
            1.2)

    if args.many and wanted("many"):
        os.makedirs("many", exist_ok=True)
        names = []
        rng = random.Random(5)
        total = 0
        for k in range(args.many):
            name = f"many/f{k:05d}.bas"
            # A few KB to a few hundred KB, most of them small.
            kb = 2 * (150 ** rng.random())
            procedures = max(1, int(kb / 1.1))
            if not os.path.exists(name):
                subprocess.run([generator, name, str(kb / 1024), str(procedures), "dos", str(k)],
                               check=True, stdout=subprocess.DEVNULL)
            organized = subprocess.run([bastidy, "--stdout", name], check=True,
                                       capture_output=True).stdout
            with open(name, "wb") as f:
                f.write(organized)
            total += len(organized)
            names.append(name)
        subprocess.run([cat] + names, check=True, stdout=subprocess.DEVNULL)
        # Every core when the program can share the files out among them.
        usage = subprocess.run([bastidy, "--help"], capture_output=True, text=True).stdout
        jobs = ["-j", str(os.cpu_count())] if " -j" in usage else []
        if not jobs:
            print("this bastidy checks one file after another (no -j)", flush=True)
        a, b = compare(max(3, args.runs // 2), Side([bastidy, "--check"] + jobs + names),
                       Side([cat] + names))
        row(f"many files: `bastidy --check` on {args.many} files ({megabytes(total)})", a,
            "`cat` of them", b, 1.5)

    print()
    print("| what | time | reference | reference time | ratio | goal |")
    print("|---|---|---|---|---|---|")
    for line in rows:
        print(line)
    for name in ("src.bas", "organized.bas", "prog.bas", "prog.BAK", "copy.bas", "copy.BAK",
                 "out.bas", "small.bas", "small.out", "tiny.bas", "tiny.BAK", "tiny2.bas",
                 "tiny2.BAK"):
        if os.path.exists(name):
            os.remove(name)


if __name__ == "__main__":
    main()
