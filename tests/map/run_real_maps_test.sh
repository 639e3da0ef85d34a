#!/bin/bash
# The maps of real exports in the programs that show them: the built program
# runs on exports of tests/data at three levels, each in a folder of its own;
# svg_check.py renders each map.svg (and worldmap.svg at country level) with
# rsvg-convert (labels apart, inside the picture, the links drawn as asked)
# and page_test.py opens each map.html in headless Chromium (and its world
# view at country level). Without Chromium, chromedriver, Selenium or
# rsvg-convert the test is skipped (exit 77), unless WOSNET_REQUIRE_BROWSER
# is set, when it fails.
#   run_real_maps_test.sh WOSNET_BINARY OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
binary=$1
out=$2

missing=()
command -v chromium > /dev/null || missing+=(chromium)
command -v chromedriver > /dev/null || missing+=(chromedriver)
command -v rsvg-convert > /dev/null || missing+=(rsvg-convert)
. "$here/find_python.sh"
[ -n "$python" ] || missing+=("python3 with selenium and PIL")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  if [ -n "${WOSNET_REQUIRE_BROWSER:-}" ]; then exit 1; fi
  exit 77
fi

rm -rf "$out"
mkdir -p "$out"
pages=()
# name level links-option label exports...
run_map() {
  local name=$1 level=$2 links=$3 label=$4
  shift 4
  local dir="$out/$name"
  mkdir -p "$dir"
  local exports=()
  for export in "$@"; do exports+=("$data/$export"); done
  local option=()
  if [ "$links" != default ]; then option=(--map-links "$links"); fi
  (cd "$dir" && "$binary" --level "$level" "${option[@]}" "${exports[@]}" > run.log 2>&1)
  # The links drawn: the option's value, or all the map has when fewer.
  local expected=$links
  if [ "$links" = default ]; then expected=1000; fi
  local in_map
  in_map=$(wc -l < "$dir/network.txt")
  if [ "$in_map" -lt "$expected" ]; then expected=$in_map; fi
  "$python" "$here/svg_check.py" "$dir/map.svg" "$expected" "$out/$name.png"
  # The world map at country level only, with the arcs its caption names.
  if [ "$level" = country ]; then
    "$python" "$here/svg_check.py" "$dir/worldmap.svg" caption "$out/$name-world.png"
  elif [ -e "$dir/worldmap.svg" ]; then
    echo "FAIL: worldmap.svg written at $level level" >&2
    exit 1
  fi
  cp "$dir/map.html" "$out/$name.html"
  # Label '-': no page test (a map too small for the page's colour check).
  if [ "$label" != - ]; then pages+=(--map "$out/$name.html" "$label"); fi
}
run_map kthwos-author author default 'johansson, k' kthwos-1.txt
run_map frontiers-country country 50 Germany frontiers-tab-1.txt
run_map joined-institution institution default InstSciInformat sci2-1.txt tethne-1.txt \
  bibliometrix-1.txt
run_map kthwos-country country default USA kthwos-1.txt
run_map joined-country country default - sci2-1.txt tethne-1.txt bibliometrix-1.txt
"$python" "$here/page_test.py" --screenshots "$out" "${pages[@]}"
