#!/usr/bin/env bash
# The Build-Depends check fails on the faults it is there for: a copy of
# debian/control with one change per case, and the finding each must give.
#   tests/packaging/build_depends_catches.sh <source dir>
# Prints "N passed, M failed".
set -u
src=$1
here=$(dirname "$0")
# shellcheck source=tests/e2e/lib.sh
source "$here/../e2e/lib.sh"
scratch=$(mktemp -d /tmp/marvisto-build-depends.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# case | sed edit of debian/control | the finding that must be printed
cases=(
  "SDL put back|s/^ wayland-protocols,\$/&\n libsdl2-dev,\n libsdl2-ttf-dev,/|Build-Depends names libsdl2-dev, which gives the build nothing it uses"
  "libwayland-dev taken out|/^ libwayland-dev,\$/d|pkg-config module wayland-client comes from libwayland-dev, which Build-Depends does not name"
  "libxcb-xkb-dev taken out (libxkbcommon-x11-dev pulls it in)|/^ libxcb-xkb-dev,\$/d|pkg-config module xcb-xkb comes from libxcb-xkb-dev, which Build-Depends does not name"
  "pkgconf taken out|/^ pkgconf,\$/d|program /usr/bin/pkg-config comes from pkgconf, which no package Build-Depends names brings"
  "a package scripts/setup does not list|s/^ cmake,\$/&\n libsdl2-doc,/|Build-Depends names libsdl2-doc, which scripts/setup's build and package groups do not list"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what edit finding <<<"$row"
  sed "$edit" "$src/debian/control" >"$scratch/control"
  if cmp -s "$src/debian/control" "$scratch/control"; then
    bad "$what: the edit changed nothing in debian/control"
    continue
  fi
  /usr/bin/python3 "$here/build_depends.py" "$src" --control "$scratch/control" >"$scratch/out" 2>&1
  code=$?
  expect "$what: the check fails (code $code)" test "$code" = 1
  expect "... saying \"$finding\"" grep -qF "FAIL - $finding" "$scratch/out"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
