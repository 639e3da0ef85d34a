#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that the build, the tests and CI need,
# asking apt-get only for those that are missing (and saying nothing when none
# is). Used by `make run`, `make test` and .ci/run.
#
#   tools/install-packages.sh GROUP...     install what GROUP needs
#   tools/install-packages.sh --list GROUP...  print the package names only
#
# Groups: program (build and run wosnet), test (the native and sanitizer
# tests), windows (the Windows build and its tests under wine), bench (the
# benchmarks), ci (git and clang-format for the format check), all.
# WOSNET_NO_INSTALL=1 skips the whole thing, for those who install by hand.
set -euo pipefail

program=(build-essential cmake libcli11-dev libgtest-dev libgmock-dev)
test=(python3 python3-dbfread python3-networkx python3-igraph gdal-bin
  chromium chromium-driver python3-selenium python3-pil librsvg2-bin fonts-dejavu-core iso-codes)
windows=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
bench=(libbenchmark-dev)
ci=(git clang-format)

list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
[ $# -gt 0 ] || set -- all

wanted=()
for group in "$@"; do
  case $group in
    program) wanted+=("${program[@]}") ;;
    test) wanted+=("${program[@]}" "${test[@]}") ;;
    windows) wanted+=("${program[@]}" "${windows[@]}") ;;
    bench) wanted+=("${program[@]}" "${bench[@]}") ;;
    ci) wanted+=("${ci[@]}") ;;
    all) wanted+=("${program[@]}" "${test[@]}" "${windows[@]}" "${bench[@]}" "${ci[@]}") ;;
    *)
      echo "install-packages: unknown group '$group' (program, test, windows, bench, ci, all)" >&2
      exit 2
      ;;
  esac
done
# Each name once, in the order first named.
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++')

if [ "$list_only" = 1 ]; then
  echo "${wanted[*]}"
  exit 0
fi
[ "${WOSNET_NO_INSTALL:-0}" = 0 ] || exit 0

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  {
    echo "install-packages: this is not a Debian or Ubuntu system (no apt-get)."
    echo "Install these packages (Debian's names) or your system's equivalents:"
    echo "  ${wanted[*]}"
    echo "then run again with WOSNET_NO_INSTALL=1 (make run WOSNET_NO_INSTALL=1, ...)."
  } >&2
  exit 1
fi

# One dpkg-query for all of them; a name dpkg has never heard of prints nothing.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
  awk '$2 == "installed" { sub(/:.*/, "", $1); print $1 }' || true)
missing=()
for package in "${wanted[@]}"; do
  grep -qxF -- "$package" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  {
    echo "install-packages: these packages are missing and installing them needs root,"
    echo "but sudo is not installed:"
    echo "  ${missing[*]}"
    echo "Install them as root (apt-get install ${missing[*]}),"
    echo "or set WOSNET_NO_INSTALL=1 to go on without them."
  } >&2
  exit 1
fi

echo "install-packages: installing ${missing[*]}${as_root:+ (with sudo)}"
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
# A fresh system has no package lists yet; read them once before installing.
"${apt_get[@]}" update -qq
# A name this system's lists lack (Ubuntu has no chromium package outside
# snap, say) is named and left out: the tests that need it are skipped.
available=()
for package in "${missing[@]}"; do
  if apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
    available+=("$package")
  else
    echo "install-packages: no package $package here; leaving it out" >&2
  fi
done
[ ${#available[@]} -eq 0 ] || "${apt_get[@]}" install -y -qq "${available[@]}" >/dev/null
echo "install-packages: done"
