#!/usr/bin/env bash
# The Debian package builds from Build-Depends alone: scripts/package --clean
# builds it in a chroot made afresh from Debian 12's packages (the buildd
# set: the essential packages and build-essential), into which apt-get
# build-dep installs what debian/control names and nothing more; lintian
# then checks what it built, and the package holds the files a build on this
# machine gives.
#   tests/e2e/clean_build.sh <source dir> <sanitized: 0|1>
# Prints "N passed, M failed"; 77 (skipped) without root or mmdebstrap, when
# the chroot cannot be made (no Debian mirror), and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
src=$1
skip_sanitized "${2:-0}"
[ "$(id -u)" -eq 0 ] || skip "needs root"
need_tools mmdebstrap
make_scratch

start=$(date +%s)
"$src/scripts/package" --clean "$scratch/out" > "$scratch/log" 2>&1; code=$?
took=$(($(date +%s) - start))
if [ "$code" = 3 ]; then
  tail -n 20 "$scratch/log"
  skip "the chroot could not be made"
fi
grep -E '^(package|I: success)' "$scratch/log"
expect "the package builds in a clean chroot from Build-Depends alone, lintian finds nothing (code $code, $took s)" \
  test "$code" = 0
[ "$code" = 0 ] || tail -n 40 "$scratch/log"
deb=$(ls "$scratch"/out/marvisto_*_*.deb 2>/dev/null | head -n1)
expect "it made the binary package" test -n "$deb"
if [ -n "$deb" ]; then
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sort > "$scratch/files"
  for f in ./usr/bin/marvisto ./usr/libexec/marvisto/marvisto-guardian ./usr/share/xscreensaver/config/marvisto.xml \
    ./etc/nginx/sites-available/marvisto ./usr/lib/mate-screensaver/mate-screensaver/marvisto; do
    expect "... which holds $f" grep -qx -- "$f" "$scratch/files"
  done
fi
report
