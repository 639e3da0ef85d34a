#!/usr/bin/env bash
# Large-input check: a generated export of 3.3 GB (offsets in data.txt,
# data2.txt and data.dbf pass 2^31 and 2^32 bytes) run at country level with
# piped keys. Checks the exit status, an empty error stream, the 202-byte line
# bound of data2.txt, one core.dbf record per "PT " line, and that each table's
# size agrees with its header. Needs about 50 GB free (the outputs come to
# about twelve times the input); prints the wall time and the peak memory.
# Usage: bench/huge_input.sh [build folder with wosnet and generate_export]
set -euo pipefail
build=${1:-build-bench}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-$root/$build/huge-work}
size=${HUGE_SIZE:-3300000000}
rm -rf "$dir" && mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
"$root/$build/generate_export" "$dir/data.txt" "$size" 7 --crlf
start=$(date +%s)
status=0
(cd "$dir" && printf 'NC3' | /usr/bin/time -o time.txt -f %M "$root/$build/wosnet" >/dev/null 2>err.txt) || status=$?
echo "size=$(stat -c %s "$dir/data.txt") status=$status time=$(( $(date +%s) - start ))s" \
     "peak_rss=$(tail -1 "$dir/time.txt")KB"
[ "$status" = 0 ] || { echo "FAIL: exit status $status"; cat "$dir/err.txt"; exit 1; }
[ ! -s "$dir/err.txt" ] || { echo "FAIL: error stream"; cat "$dir/err.txt"; exit 1; }
longest=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > m) m = length($0) } END { print m }' \
          "$dir/data2.txt")
[ "$longest" -le 202 ] || { echo "FAIL: data2.txt line of $longest bytes"; exit 1; }
documents=$(LC_ALL=C grep -c '^PT ' "$dir/data.txt" || true)
# Record count (bytes 4-7), header length (8-9), record length (10-11).
header() { od -An -t u4 -j 4 -N 4 "$1" | tr -d ' '; }
u16() { od -An -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
records=$(header "$dir/core.dbf")
[ "$records" = "$documents" ] || { echo "FAIL: core.dbf $records records, $documents documents"; exit 1; }
for table in "$dir"/*.dbf; do
  expected=$(( $(u16 "$table" 8) + $(header "$table") * $(u16 "$table" 10) + 1 ))
  actual=$(stat -c %s "$table")
  [ "$expected" = "$actual" ] || { echo "FAIL: $(basename "$table") $actual bytes, header says $expected"; exit 1; }
done
echo "ok: $documents documents, data.dbf $(stat -c %s "$dir/data.dbf") bytes, longest line $longest"
