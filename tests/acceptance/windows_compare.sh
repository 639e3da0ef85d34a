#!/usr/bin/env bash
# The Windows program against the Linux one: both run on every export in
# tests/data at country, institution and author level with piped keys, the
# Windows one under wine; every file either leaves in the folder, and what
# it prints, must be the same bytes. Only the DBF header date (bytes 1-3)
# and the summary's folder and elapsed time are masked.
#
# Usage: windows_compare.sh LINUX_PROGRAM WINDOWS_PROGRAM OUT_DIR
# Wine is taken from $WINE (default: wine); set WINEPREFIX for a prefix of
# the build's own.
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
out=$3
wine=${WINE:-wine}
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out" && mkdir -p "$out"
out=$(cd "$out" && pwd)

# Runs PROGRAM... on INPUT (copied in as NAME) with KEYS in DIR, then masks
# what may differ.
run() {
  local dir=$1 input=$2 name=$3 keys=$4
  shift 4
  mkdir -p "$dir"
  cp "$input" "$dir/$name"
  (cd "$dir" && printf '%s' "$keys" | "$@" >stdout.txt 2>stderr.txt; echo "$?" >status.txt)
  rm -f "$dir/$name"
  sed -i -e 's/^Files in: .*/Files in: -/' -e 's/^Elapsed time: .*/Elapsed time: -/' \
    "$dir/stdout.txt"
  local f
  for f in "$dir"/*; do
    case "${f,,}" in
      *.dbf) printf '\0\0\0' | dd of="$f" bs=1 seek=1 conv=notrunc status=none ;;
    esac
  done
}

failed=0
# Compares the two runs of CASE, described by WHAT.
compare() {
  local case=$1 what=$2
  if ! diff -r "$out/linux/$case" "$out/windows/$case" >/dev/null; then
    echo "DIFFERENT: $what:"
    diff -rq "$out/linux/$case" "$out/windows/$case" || true
    failed=1
  else
    echo "same: $what ($(ls "$out/linux/$case" | wc -l) files)"
  fi
}

for input in "$root"/tests/data/*.txt; do
  name=$(basename "$input" .txt)
  for level in C I A; do
    keys="N${level}3"
    run "$out/linux/$name/$level" "$input" data.txt "$keys" "$linux"
    run "$out/windows/$name/$level" "$input" data.txt "$keys" "$wine" "$windows"
    compare "$name/$level" "$name at level $level (keys $keys)"
  done
done
# An export named on the command line, its name outside ASCII.
named="Müller-ß.txt"
run "$out/linux/named" "$root/tests/data/izsle-1.txt" "$named" NA3 "$linux" "$named"
run "$out/windows/named" "$root/tests/data/izsle-1.txt" "$named" NA3 "$wine" "$windows" "$named"
compare named "izsle-1 named $named at author level"
# The tables' CSV copies (made on several threads).
for input in kthwos-1 bibliometrix-2; do
  run "$out/linux/csv-$input" "$root/tests/data/$input.txt" "$input.txt" "" "$linux" \
    --level institution --csv "$input.txt"
  run "$out/windows/csv-$input" "$root/tests/data/$input.txt" "$input.txt" "" "$wine" "$windows" \
    --level institution --csv "$input.txt"
  compare "csv-$input" "$input with --csv at institution level"
done
if [ "$failed" != 0 ]; then
  echo "The Windows program's files differ from the Linux program's; both are kept in $out."
  exit 1
fi
rm -rf "$out"
echo "The Windows program wrote the same bytes as the Linux program on every export."
