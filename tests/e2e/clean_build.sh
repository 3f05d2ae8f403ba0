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
src=$1
if [ "${2:-0}" = 1 ]; then
  echo "clean build: the sanitized build does not build the package; skipped"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
  echo "clean build: needs root and mmdebstrap (scripts/setup installs it); skipped"
  exit 77
fi
# shellcheck source=tests/e2e/checks.sh
source "$(dirname "$0")/checks.sh"
scratch=$(mktemp -d /tmp/marvisto-clean-build.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

start=$(date +%s)
"$src/scripts/package" --clean "$scratch/out" > "$scratch/log" 2>&1; code=$?
took=$(($(date +%s) - start))
if [ "$code" = 3 ]; then
  tail -n 20 "$scratch/log"
  echo "clean build: the chroot could not be made; skipped"
  exit 77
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
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
