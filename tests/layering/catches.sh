#!/usr/bin/env bash
# The layering check fails on what it is there for: a copy of platform/ with
# one include of the program's put in per case, and passes on the copy as it
# is.
#   tests/layering/catches.sh <source dir>
# Prints "N passed, M failed".
set -u
src=$1
here=$(dirname "$0")
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   - $*"; }
bad() { failed=$((failed + 1)); echo "FAIL - $*"; }
expect() { local what=$1; shift; if "$@" >/dev/null 2>&1; then ok "$what"; else bad "$what"; fi; }
scratch=$(mktemp -d /tmp/marvisto-layering.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  cp -r "$src/platform" "$scratch/tree/platform"
}

copy
expect "the copy as it is passes" bash "$here/check.sh" "$scratch/tree"

# case | file under platform/ | the line put in
cases=(
  "the saver's skeleton from the start-up|crt/start.cpp|#include \"shell/skeleton.h\""
  "the settings by a relative path|kernel/profile.cpp|#include \"../../display/settings.h\""
  "the scanner in angle brackets|winsock/winsock.cpp|#include <retrieval/scanner.h>"
  "the start-up from a backend header|backend/backend.h|  #  include \"app/protection.h\""
)
for row in "${cases[@]}"; do
  IFS='|' read -r what file line <<<"$row"
  copy
  [ -f "$scratch/tree/platform/$file" ] || { bad "$what: platform/$file is not there"; continue; }
  printf '%s\n' "$line" >>"$scratch/tree/platform/$file"
  bash "$here/check.sh" "$scratch/tree" >"$scratch/out" 2>&1
  code=$?
  expect "$what: the check fails (code $code)" test "$code" = 1
  expect "... naming platform/$file" grep -qF "platform/$file:" "$scratch/out"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
