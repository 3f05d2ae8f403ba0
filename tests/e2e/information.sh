#!/usr/bin/env bash
# "--help" and "--version" of the real program: answered on standard output
# with exit code 0, before any display, lock file or settings file is touched.
#   tests/e2e/information.sh <marvisto> <version>
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$1
version=$2

make_scratch
mkdir -p "$scratch/windir" "$scratch/run" "$scratch/config"
# Nothing of the machine's own: a display that does not exist, and every
# folder the program may write to inside the scratch folder.
run() {
  env -i PATH="$PATH" HOME="$scratch/home" DISPLAY=:9999 MARVISTO_BACKEND=x11 \
    MARVISTO_WINDIR="$scratch/windir" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
    "$bin" "$@"
}
untouched() { [ -z "$(find "$scratch/windir" "$scratch/run" "$scratch/config" -mindepth 1)" ] && [ ! -e "$scratch/home" ]; }

run --help > "$scratch/out" 2> "$scratch/err"; code=$?
expect "--help exits with 0 (got $code)" test "$code" = 0
expect "--help starts with the usage line" grep -q '^Usage: marvisto \[/s | /c | ARGUMENT\]$' "$scratch/out"
for mode in '/s, -s, s' '/c, -c, c' 'anything else' '--help' '--version'; do
  expect "--help names the mode $mode" grep -qF -- "  $mode " "$scratch/out"
done
# Every variable the program reads, as the sources read them.
src=$(cd "$(dirname "$0")/../.." && pwd)
# The guardian hands MARVISTO_RUN_LOCK to the runs it starts: no user sets it.
read_vars=$(grep -rhoE 'getenv\("[A-Z_]+"\)|Variable\("[A-Z_]+"\)' "$src/platform" | grep -oE '[A-Z_]{2,}' |
  grep -vx 'MARVISTO_RUN_LOCK' | sort -u)
for var in $read_vars DISPLAY; do
  expect "--help explains $var" grep -qE "^  $var " "$scratch/out"
done
expect "--help writes nothing on standard error" test ! -s "$scratch/err"
expect "--help opens no display and touches no lock or settings file" untouched
expect "--help fits 80 columns" test "$(awk '{ if (length > m) m = length } END { print m }' "$scratch/out")" -le 80

run --version > "$scratch/out" 2> "$scratch/err"; code=$?
expect "--version exits with 0 (got $code)" test "$code" = 0
expect "--version prints \"marvisto $version\" (got \"$(cat "$scratch/out")\")" \
  test "$(cat "$scratch/out")" = "marvisto $version"
expect "--version writes nothing on standard error" test ! -s "$scratch/err"
expect "--version touches nothing" untouched

# An answer that cannot be written is not a success.
run --version > /dev/full 2> /dev/null; code=$?
expect "--version onto a full device exits with 1 (got $code)" test "$code" = 1

report
