#!/usr/bin/env bash
# Output guard for optimisations: runs a build of the program on every export
# in tests/data and on a generated 10 MB export, at country, institution and
# author level, and keeps every output file (DBF date bytes 1-3 zeroed) under
# OUT/<input>/<level>/. The run summary's folder and elapsed time are masked in
# stdout.txt. Compare two such folders with `diff -r`.
#
# Usage: bench/guard.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out" && mkdir -p "$out"
out=$(cd "$out" && pwd)
inputs=("$root"/tests/data/*.txt)
gen="$out/generated-10m.txt"
"$build/generate_export" "$gen" 10000000 7 --crlf
inputs+=("$gen")
for input in "${inputs[@]}"; do
  name=$(basename "$input" .txt)
  for level in C I A; do
    dir="$out/$name/$level"
    mkdir -p "$dir"
    cp "$input" "$dir/data.txt"
    (cd "$dir" && printf 'N%s3' "$level" | "$build/wosnet" >stdout.txt 2>stderr.txt; echo "$?" >status.txt)
    rm -f "$dir/data.txt"
    sed -i -e 's/^Files in: .*/Files in: -/' -e 's/^Elapsed time: .*/Elapsed time: -/' "$dir/stdout.txt"
    for f in "$dir"/*; do
      case "${f,,}" in
        *.dbf) printf '\0\0\0' | dd of="$f" bs=1 seek=1 conv=notrunc status=none ;;
      esac
    done
  done
done
rm -f "$gen"
