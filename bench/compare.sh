#!/usr/bin/env bash
# Two or more builds side by side on one export, for a machine whose speed
# drifts: the builds take turns, run after run, so that a slow minute slows
# them all alike. Prints each build's wall and processor (user + system)
# times, then their medians (with those of user and system time alone) and
# minimums.
#
# Usage: bench/compare.sh [-n RUNS] [-s BYTES] [-l LEVEL] BUILD_DIR BUILD_DIR...
# (7 runs each of the generated 100 MB export at country level by default).
set -euo pipefail
runs=7
size=100000000
level=C
while getopts "n:s:l:" option; do
  case "$option" in
    n) runs=$OPTARG ;;
    s) size=$OPTARG ;;
    l) level=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "$#" -ge 1 ] || { echo "usage: $0 [-n RUNS] [-s BYTES] [-l LEVEL] BUILD_DIR..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
builds=()
for build in "$@"; do builds+=("$(cd "$build" && pwd)"); done
dir="${builds[0]}/bench-work/compare-$size"
mkdir -p "$dir"
[ -f "$dir/data.txt" ] || "${builds[0]}/generate_export" "$dir/data.txt" "$size" 42 --crlf
times=$(mktemp)
trap 'rm -f "$times"' EXIT
for _ in $(seq "$runs"); do
  for build in "${builds[@]}"; do
    find "$dir" -maxdepth 1 -type f ! -name data.txt -delete
    sync
    sleep 1
    (cd "$dir" && printf 'N%s3' "$level" |
      /usr/bin/time -f "%e %U %S" -o "$dir/time.txt" "$build/wosnet" >/dev/null 2>&1)
    read -r wall user sys < "$dir/time.txt"
    echo "$build $wall $(echo "$user + $sys" | bc) $user $sys" | tee -a "$times"
  done
done
find "$dir" -maxdepth 1 -type f ! -name data.txt -delete
echo "size=$size level=$level runs=$runs"
for build in "${builds[@]}"; do
  awk -v b="$build" 'BEGIN { n = 0 } $1 == b { w[n] = $2; c[n] = $3; u[n] = $4; s[n] = $5; n++ }
    function median(a, n,   i, j, t) {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[int(n / 2)] : (a[n / 2 - 1] + a[n / 2]) / 2
    }
    END { printf "%s: wall median %.2fs, processor median %.2fs (user %.2fs, system %.2fs)", b,
                 median(w, n), median(c, n), median(u, n), median(s, n);
          printf " (minimums %.2fs, %.2fs)\n", w[0], c[0] }' "$times"
done
