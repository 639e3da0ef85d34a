#!/usr/bin/env bash
# Tries the README's set-up on a fresh machine: builds a minimal Debian 12
# chroot with debootstrap, copies a clean clone of this checkout's HEAD into
# it and runs there, as root with no locale set, the commands a new user types.
# Run by hand (as root, it takes 20 to 60 minutes), not by `make test`:
#
#   sudo tools/fresh-machine-test.sh [FOLDER]        (default /var/tmp/wosnet-fresh)
#
# STEPS picks the steps after the chroot is made, in this order (default all):
#   nosudo  `make run` as a user without sudo: must stop, naming the packages
#   run     `make run`, then `make run KEYS=YA1`
#   test    `make test`
#   ci      `CI=true bash .ci/run` in a second clean clone (packages, format
#           check with git, then `make test` with warnings as errors)
# JOBS (default 6) goes to make; MIRROR (default http://deb.debian.org/debian)
# to debootstrap; KEEP=1 keeps the folder afterwards. Every step runs under
# nice. The times of the steps are printed at the end and kept in FOLDER.log.
set -euo pipefail

root=$(realpath -m "${1:-/var/tmp/wosnet-fresh}")
steps=${STEPS:-nosudo run test ci}
jobs=${JOBS:-6}
mirror=${MIRROR:-http://deb.debian.org/debian}
log=$root.log
project=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" != 0 ]; then
  echo "fresh-machine-test: needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi
if [ -e "$root" ]; then
  echo "fresh-machine-test: $root exists; remove it or name another folder" >&2
  exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

mounted=()
cleanup() {
  local status=$?
  set +e
  # Processes left in the chroot (a wineserver, say) would hold the mounts.
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ]; then
      kill -9 "${proc#/proc/}" 2>/dev/null
    fi
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
  done
  # Only when nothing is mounted below it any more.
  if [ "${KEEP:-0}" != 1 ] && ! grep -q " $root/" /proc/mounts; then
    rm -rf --one-file-system "$root"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

times=()
step() { # NAME COMMAND...: runs COMMAND, records its time and status
  local name=$1 start end status
  shift
  echo "=== $name: $*" | tee -a "$log"
  start=$(date +%s)
  set +e
  "$@" 2>&1 | tee -a "$log"
  status=${PIPESTATUS[0]}
  set -e
  end=$(date +%s)
  times+=("$(printf '%-40s %4d s  status %d' "$name" $((end - start)) "$status")")
  echo "=== $name: $((end - start)) s, status $status" | tee -a "$log"
  return 0
}
# In the chroot as root: a clean environment, no LANG or LC_*.
in_chroot() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
    nice chroot "$root" bash -c "$1"
}

: >"$log"
step "debootstrap bookworm (minbase)" \
  debootstrap --variant=minbase bookworm "$root" "$mirror"
[ -x "$root/bin/bash" ] || { echo "fresh-machine-test: debootstrap failed" >&2; exit 1; }

for fs in proc sys dev dev/pts dev/shm; do mkdir -p "$root/$fs"; done
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No services started by package scripts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

# Clean clones of HEAD (committed work only), as a user would clone them.
head=$(git -C "$project" rev-parse HEAD)
for dest in root/wosnet root/wosnet-ci home/user/wosnet; do
  git clone --quiet --no-checkout "$project" "$root/$dest"
  git -C "$root/$dest" checkout --quiet --detach "$head"
done
echo "Testing $head in $root" | tee -a "$log"

# The one thing the README asks for before `make`: make itself.
step "apt-get install make" in_chroot \
  'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make >/dev/null'
in_chroot 'locale -a' | tee -a "$log"

for s in $steps; do
  case $s in
    nosudo)
      in_chroot 'useradd -M -d /home/user user && chown -R user: /home/user'
      step "make run as a user, no sudo (must stop)" in_chroot \
        "set -o pipefail; cd /home/user/wosnet && ! setpriv --reuid=user --regid=user --clear-groups \
           env HOME=/home/user make run JOBS=$jobs 2>&1 | tee /tmp/nosudo.log &&
         grep -q 'sudo is not installed' /tmp/nosudo.log"
      ;;
    run)
      step "make run" in_chroot "cd /root/wosnet && make run JOBS=$jobs"
      # Everything is there now: no install-packages line, so no apt-get.
      step "make run, again (no apt-get)" in_chroot \
        "set -o pipefail; cd /root/wosnet && make run JOBS=$jobs 2>&1 | tee /tmp/again.log &&
         ! grep -q install-packages /tmp/again.log"
      step "make run KEYS=YA1 (tables of make run)" in_chroot \
        "cd /root/wosnet && make run KEYS=YA1 JOBS=$jobs && test -f build/run/fmtrx1.net"
      step "make run KEYS=YA1 (no tables yet)" in_chroot \
        "cd /root/wosnet && rm -rf build/run && make run KEYS=YA1 JOBS=$jobs && test -f build/run/fmtrx1.net"
      ;;
    test)
      step "make test" in_chroot "cd /root/wosnet && make test JOBS=$jobs"
      ;;
    ci)
      step "CI=true bash .ci/run" in_chroot "cd /root/wosnet-ci && CI=true JOBS=$jobs bash .ci/run"
      ;;
    *)
      echo "fresh-machine-test: unknown step '$s'" >&2
      exit 2
      ;;
  esac
done

{
  echo
  echo "Times ($head, JOBS=$jobs, $(nproc) cores):"
  printf '  %s\n' "${times[@]}"
} | tee -a "$log"
! printf '%s\n' "${times[@]}" | grep -qv 'status 0$'
