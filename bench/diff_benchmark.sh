#!/usr/bin/env bash
# Times `bastidy --diff FILE` against GNU `diff -u FILE ORGANIZED` on the
# same pair of texts, and reports the peak memory of both.
#
#   bench/diff_benchmark.sh BASTIDY GENERATOR [WORKDIR]
#
# Sizes: 2 MB with 2,000 procedures and 20 MB with 20,000, CR LF line ends;
# every procedure moves, the hardest case for a line diff. Each time is the
# best of RUNS runs (default 3) with both files in the page cache. Needs GNU
# time (/usr/bin/time).
set -euo pipefail
bastidy=$(realpath "$1")
generator=$(realpath "$2")
work=${3:-$(mktemp -d /tmp/bastidy-diff-bench.XXXXXX)}
runs=${RUNS:-3}
mkdir -p "$work"
cd "$work"

# run_best N COMMAND... -> "seconds peak_kB" of the fastest run
run_best() {
  local best=999999 best_kb=0 line t kb
  for ((i = 0; i < $1; i++)); do
    line=$(/usr/bin/time -f '%e %M' "${@:2}" 2>&1 >/dev/null | tail -n 1)
    read -r t kb <<<"$line"
    if (($(echo "$t < $best" | bc -l))); then best=$t best_kb=$kb; fi
  done
  echo "$best $best_kb"
}

printf '%-6s %-10s %9s %9s %7s %10s %10s %7s\n' size procedures diff_s bastidy_s ratio diff_MB bastidy_MB ratio
for spec in "2 2000" "20 20000"; do
  read -r megabytes procedures <<<"$spec"
  "$generator" prog.bas "$megabytes" "$procedures" dos 7 >/dev/null
  "$bastidy" --stdout prog.bas >organized.bas
  cat prog.bas organized.bas >/dev/null
  read -r diff_s diff_kb <<<"$(run_best "$runs" diff -u prog.bas organized.bas)"
  read -r ours_s ours_kb <<<"$(run_best "$runs" "$bastidy" --diff prog.bas)"
  printf '%-6s %-10s %9.2f %9.2f %7.2f %10.1f %10.1f %7.2f\n' "${megabytes}MB" "$procedures" \
    "$diff_s" "$ours_s" "$(echo "$ours_s / $diff_s" | bc -l)" \
    "$(echo "$diff_kb / 1024" | bc -l)" "$(echo "$ours_kb / 1024" | bc -l)" \
    "$(echo "$ours_kb / $diff_kb" | bc -l)"
done
rm -f prog.bas organized.bas
