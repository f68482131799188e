#!/usr/bin/env bash
# Times bastidy organizing a large file in place against `cat SRC > DST` on
# the same file, in the same run, and reports bastidy's peak memory.
#
#   bench/organizer_benchmark.sh BASTIDY GENERATOR [WORKDIR]
#
# Sizes: 20 MB with 20,000 procedures and ten times that, CR LF line ends.
# Each figure is the best of several runs with the file in the page cache.
# Needs GNU time (/usr/bin/time) for the memory figure.
set -euo pipefail
bastidy=$(realpath "$1")
generator=$(realpath "$2")
work=${3:-$(mktemp -d /tmp/bastidy-bench.XXXXXX)}
runs=${RUNS:-5}
mkdir -p "$work"
cd "$work"

now() { echo "$EPOCHREALTIME"; }

best_of() {  # best_of N COMMAND... -> seconds of the fastest run
  local best=999999 start end t
  for ((i = 0; i < $1; i++)); do
    [ -n "${prepare:-}" ] && eval "$prepare"
    start=$(now)
    "${@:2}" >/dev/null
    end=$(now)
    t=$(echo "$end - $start" | bc -l)
    if (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}

copy_with_cat() { cat src.bas >dst.bas; }

printf '%-10s %-12s %10s %10s %7s %12s\n' size procedures cat_s bastidy_s ratio peak_MB
for spec in "20 20000" "200 200000"; do
  read -r megabytes procedures <<<"$spec"
  "$generator" src.bas "$megabytes" "$procedures" dos 7 >/dev/null
  bytes=$(stat -c %s src.bas)
  cat src.bas >/dev/null  # into the page cache

  # Every run starts with no dirty pages waiting to be written back, so
  # that neither is slowed by the writes before it.
  prepare='sync'
  cat_time=$(best_of "$runs" copy_with_cat)
  prepare='cp src.bas prog.bas && sync'
  bastidy_time=$(best_of "$runs" "$bastidy" prog.bas)
  cp src.bas prog.bas
  peak_kb=$(/usr/bin/time -f '%M' "$bastidy" prog.bas 2>&1 >/dev/null | tail -n 1)
  prepare=''

  ratio=$(echo "$bastidy_time / $cat_time" | bc -l)
  printf '%-10s %-12s %10.4f %10.4f %7.2f %12.1f\n' "$((bytes / 1024 / 1024))MB" "$procedures" \
    "$cat_time" "$bastidy_time" "$ratio" "$(echo "$peak_kb / 1024" | bc -l)"
  echo "           file $((bytes / 1024 / 1024)) MB; memory limit $((bytes / 1024 / 1024 + 16)) MB"
done
rm -f src.bas dst.bas prog.bas prog.BAK
