#!/usr/bin/env bash
# The cost of --csv: the generated 100 MB export run with and without it,
# taking turns, at each level; prints each run's wall time and the ratio of
# the medians (with --csv / without).
#
# Usage: bench/csv_ratio.sh [BUILD_DIR with wosnet and generate_export] [RUNS]
# (BENCH_LEVELS="C I A" and BENCH_SIZE=100000000 by default).
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
runs=${2:-3}
size=${BENCH_SIZE:-100000000}
dir="$build/bench-work/csv-$size"
mkdir -p "$dir"
[ -f "$dir/export.txt" ] || "$build/generate_export" "$dir/export.txt" "$size" 42 --crlf
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
for level in ${BENCH_LEVELS:-country institution author}; do
  plain=()
  csv=()
  for _ in $(seq "$runs"); do
    for mode in plain csv; do
      find "$dir" -maxdepth 1 -type f ! -name export.txt -delete
      sync
      option=()
      [ "$mode" = csv ] && option=(--csv)
      (cd "$dir" && /usr/bin/time -f "%e" -o time.txt "$build/wosnet" --level "$level" --no-map \
        "${option[@]}" export.txt > /dev/null 2>&1 < /dev/null)
      wall=$(cat "$dir/time.txt")
      if [ "$mode" = csv ]; then csv+=("$wall"); else plain+=("$wall"); fi
    done
  done
  p=$(printf '%s\n' "${plain[@]}" | median)
  c=$(printf '%s\n' "${csv[@]}" | median)
  echo "$level: without --csv ${plain[*]} s, with ${csv[*]} s; median ratio $(echo "scale=2; $c / $p" | bc)"
done
