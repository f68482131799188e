#!/usr/bin/env bash
# Times `bastidy --check TREE` over 10,000 real-sized sources (4 to 48 KB,
# 4 to 48 procedures, in 100 directories) against `cat` of the same files,
# on all cores and on one.
#
#   bench/tree_benchmark.sh BASTIDY GENERATOR [WORKDIR]
#
# Each time is the best of RUNS runs (default 3) with the files in the page
# cache.
set -euo pipefail
bastidy=$(realpath "$1")
generator=$(realpath "$2")
work=${3:-$(mktemp -d /tmp/bastidy-tree-bench.XXXXXX)}
runs=${RUNS:-3}
files=${FILES:-10000}
mkdir -p "$work/models" "$work/tree"
cd "$work"

# 100 different sources, copied into the tree as 10,000 files.
for ((i = 0; i < 100; i++)); do
  kb=$((4 + i * 44 / 99))
  "$generator" "models/m$i.bas" "$(echo "$kb / 1024" | bc -l)" $((4 + i * 44 / 99)) dos "$i" >/dev/null
done
for ((i = 0; i < files; i++)); do
  d="tree/dir$((i % 100))"
  mkdir -p "$d"
  cp "models/m$((i * 37 % 100)).bas" "$d/prog$i.bas"
done
bytes=$(du -sb tree | cut -f1)

now() { echo "$EPOCHREALTIME"; }
best_of() {  # best_of N COMMAND... -> seconds of the fastest run
  local best=999999 start end t
  for ((r = 0; r < $1; r++)); do
    start=$(now)
    "${@:2}" >/dev/null || true
    end=$(now)
    t=$(echo "$end - $start" | bc -l)
    if (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}
cat_all() { find tree -name '*.bas' -print0 | sort -z | xargs -0 cat; }

cat_all >/dev/null
cat_s=$(best_of "$runs" cat_all)
all_s=$(best_of "$runs" "$bastidy" --check tree)
one_s=$(best_of "$runs" "$bastidy" --check -j 1 tree)
printf 'files %d, %.0f MB, %d cores\n' "$files" "$(echo "$bytes / 1048576" | bc -l)" "$(nproc)"
printf '%-28s %8.3f s\n' "cat of every file" "$cat_s"
printf '%-28s %8.3f s  (%.2fx cat)\n' "bastidy --check (all cores)" "$all_s" "$(echo "$all_s / $cat_s" | bc -l)"
printf '%-28s %8.3f s  (%.2fx cat)\n' "bastidy --check -j 1" "$one_s" "$(echo "$one_s / $cat_s" | bc -l)"
rm -rf "$work/models" "$work/tree"
