#!/usr/bin/env bash
# Every dependency points down: no file under platform/ includes a header of
# the program's own folders (the saver's retrieval/, display/ and shell/, its
# start-up app/), by either path form. Prints each such include and fails.
#   tests/layering/check.sh <source dir>
set -u
src=$1
[ -d "$src/platform" ] || { echo "no platform/ folder in $src" >&2; exit 2; }
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([.]{1,2}/)*(retrieval|display|shell|app)/' \
  "$src/platform")
if [ -n "$found" ]; then
  echo "the platform includes the program's headers:"
  echo "${found//"$src/"/}"
  exit 1
fi
echo "no file under platform/ includes a header of retrieval/, display/, shell/ or app/"
