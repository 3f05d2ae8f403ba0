#!/usr/bin/env bash
# The fetch trace of the real program against nginx serving the sample page
# (scripts/test starts it): MARVISTO_TRACE=1 gives the steps on standard
# error, without it nothing is written there. No display is needed.
#   tests/e2e/trace.sh <marvisto>
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
need_sample_server
bin=$1

make_scratch
pids=()
on_exit() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
}
export MARVISTO_BACKEND=headless MARVISTO_WINDIR="$scratch/ini" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$MARVISTO_WINDIR" "$scratch/run"
chmod 700 "$scratch/run"

stored() { sed -n 's/^Current Quote=//p' "$MARVISTO_WINDIR/control.ini" 2>/dev/null | tr -d '\r'; }
# Starts a run with the trace value $1 ("-" for none), its standard error in
# $2, and waits until it has stored the next quotation's number.
start_run() {
  printf '[ScreenSaver.Marvisto]\nSpeed=1\nQuoteHost=http://127.0.0.1:8080/quotes.html\n' > "$MARVISTO_WINDIR/control.ini"
  if [ "$1" = - ]; then (unset MARVISTO_TRACE; exec "$bin" /s) 2> "$2" &
  else MARVISTO_TRACE=$1 "$bin" /s 2> "$2" & fi
  run_pid=$!
  pids+=("$run_pid")
  for _ in $(seq 100); do [ "$(stored)" = 1 ] && return 0; sleep 0.05; done
  return 1
}
stop_run() { kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null; }
has() { grep -qxF "marvisto trace: $2" "$1"; }

expect "a traced run shows its quotation" start_run 1 "$scratch/traced"
expect "the lookup is told" has "$scratch/traced" 'looking up address 127.0.0.1'
expect "the connect is told" has "$scratch/traced" 'connected to 127.0.0.1 port 8080'
expect "the request's first line is told" grep -qE '^marvisto trace: sent [0-9]+ of [0-9]+ bytes: "GET /quotes.html" and 8 more lines$' "$scratch/traced"
expect "the bytes received are told" grep -qE '^marvisto trace: received [0-9]+ bytes \([0-9]+ in all\)$' "$scratch/traced"
expect "the body end is told" grep -qE '^marvisto trace: body end seen: .* after [0-9]+ list items$' "$scratch/traced"
expect "nginx answers without a status line" test -z "$(grep "status line" "$scratch/traced")"
expect "every line on standard error is a trace line" test -z "$(grep -v '^marvisto trace: ' "$scratch/traced")"

# A second copy while the first runs does not run, and says that it made
# no request.
MARVISTO_TRACE=1 "$bin" /s 2> "$scratch/second"; code=$?
expect "a second copy ends at once with 0 (got $code)" test "$code" = 0
expect "and its trace says that no request was made" grep -q '^marvisto trace: no page request was made' "$scratch/second"
(unset MARVISTO_TRACE; exec "$bin" /s) 2> "$scratch/second-quiet"; code=$?
expect "untraced, the second copy writes nothing (code $code)" test ! -s "$scratch/second-quiet"
stop_run

expect "an untraced run shows its quotation" start_run - "$scratch/quiet"
sleep 0.5
expect "and writes nothing on standard error" test ! -s "$scratch/quiet"
stop_run
expect "MARVISTO_TRACE=0 shows the quotation" start_run 0 "$scratch/zero"
expect "and writes nothing either" test ! -s "$scratch/zero"
stop_run

report
