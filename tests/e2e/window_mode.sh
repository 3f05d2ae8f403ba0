#!/usr/bin/env bash
# Window mode with the real program: a run shown in a window another
# program made (the host), as a screen-saver framework's preview is.
#   tests/e2e/window_mode.sh <marvisto> <host_window> [sanitized: 1]
# A 320x240 host window shows the quotation, the program makes no window of
# its own and takes no grab, input does not end it, "Current Quote"
# advances; the window's destruction, SIGTERM and SIGINT end it with 0;
# -root draws in $XSCREENSAVER_WINDOW; window-mode copies take no part in
# the one-run rule. On an X server of its own, against the sample server.
# Prints "N passed, M failed"; 77 (skipped) without Xvfb, xdotool or the
# sample server, and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${3:-0}"
need_tools Xvfb xdotool import convert xwininfo
need_sample_server
bin=$1
host_window=$2

make_scratch
start_x 800x600 || exit 1
export MARVISTO_WINDIR=$scratch
unset XSCREENSAVER_WINDOW
printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\nPWProtected=1\n' > "$scratch/control.ini"

# The host: a coprocess that made the window and destroys it when told.
host_start() {
  coproc HOST { exec "$host_window" "$1" "$2"; }
  read -r -t 10 win <&"${HOST[0]}" || win=""
}
host_destroy() { echo destroy >&"${HOST[1]}"; read -r -t 5 _ <&"${HOST[0]}"; }
host_stop() {
  local pid=$HOST_PID
  echo quit >&"${HOST[1]}" 2>/dev/null
  wait "$pid" 2>/dev/null
}
# Fraction of window $1 that is lit (neither black nor the host's green).
green_in() { shot "$scratch/shot.png" "$1" || { echo 1; return; }; share_of "$scratch/shot.png" '#00FF00'; }
wait_lit() {
  local n=$2
  while [ "$n" -gt 0 ]; do more_than "$(lit_in "$1" '#00FF00')" 0 && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
children_of_root() { xwininfo -root -children | grep -c '^ *0x'; }

# ---- A 320x240 preview ----
host_start 320 240
expect "the host made its window" test -n "$win"
before=$(children_of_root)
"$bin" -window-id "$win" 2>"$scratch/err" &
run=$!
expect "the quotation shows in the host's 320x240 window" wait_lit "$win" 100
sleep 1.2  # a tick later: the whole window is the program's drawing
expect "none of the host's green is left: all of the window is drawn" test "$(green_in "$win")" = 0
expect "the program made no window of its own" test "$(children_of_root)" = "$before"
expect "\"Current Quote\" advanced" test "$(key_value 'Current Quote')" = 2
xdotool mousemove 50 50 sleep 0.2 mousemove 300 200 click 1 key a
sleep 0.5
expect "input does not end a window-mode run, protected or not (no prompt)" kill -0 "$run"
# An unprotected full-screen run beside it, which the mouse ends.
sed -i 's/^PWProtected=1/PWProtected=0/' "$scratch/control.ini"
"$bin" /s 2>/dev/null &
full=$!
full_win=$(window_of "$full")
expect "a window-mode copy is no run of the one-run rule: /s beside it runs" test -n "$full_win"
xdotool mousemove 400 300 sleep 0.3 mousemove 420 300
wait_exit "$full" 25
expect "... and ends on input as a run does" test "$code" = 0
t0=$(date +%s%N)
host_destroy
wait_exit "$run" 10
ms=$((($(date +%s%N) - t0) / 1000000))
expect "the window's destruction ends the run with 0 (${ms} ms)" test "$code" = 0
expect "... within 1 s" test "$ms" -lt 1000
expect "nothing on stderr" test ! -s "$scratch/err"
host_stop

# ---- Signals ----
for sig in TERM INT; do
  host_start 200 150
  "$bin" -window-id "$((win))" &  # the same window in decimal
  run=$!
  expect "a run in a window named in decimal ($((win)))" wait_lit "$win" 100
  kill -"$sig" "$run"
  wait_exit "$run" 10
  expect "SIG$sig ends a window-mode run with 0" test "$code" = 0
  host_stop
done

# ---- -root and XSCREENSAVER_WINDOW ----
host_start 320 240
XSCREENSAVER_WINDOW=$win "$bin" -root &
run=$!
expect "-root draws in the window XSCREENSAVER_WINDOW names" wait_lit "$win" 100
expect "... and makes none of its own" test "$(children_of_root)" = "$before"
host_destroy
wait_exit "$run" 10
expect "... and ends with 0 when it is destroyed" test "$code" = 0
host_stop

# ---- SIGTERM while the name server keeps the lookup waiting ----
# The saver looks its server's name up before its loop runs. The program
# runs with an /etc/resolv.conf of its own (a mount namespace) naming a
# name server that takes every question and never answers (on an address of
# the loopback's own, port 53); the signal comes once the lookup waits.
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v python3 >/dev/null; then
  echo "skipped - SIGTERM during a lookup: needs root, unshare and python3"
else
  silent=127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).53
  python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], 53))
print("ready", flush=True)
while True:
    s.recvfrom(4096)
    print("asked", flush=True)
' "$silent" >"$scratch/silent" 2>&1 &
  n=50
  while [ "$n" -gt 0 ] && ! grep -q ready "$scratch/silent"; do sleep 0.1; n=$((n - 1)); done
  echo "nameserver $silent" >"$scratch/resolv.conf"
  mkdir -p "$scratch/lookup"
  printf '[ScreenSaver.Marvisto]\nSpeed=1\nQuoteHost=http://quotes.example.org/quotes.html\n' >"$scratch/lookup/control.ini"
  host_start 200 150
  MARVISTO_WINDIR=$scratch/lookup MARVISTO_TRACE=1 unshare -m sh -c \
    'mount --bind "$1" /etc/resolv.conf && exec "$2" -window-id "$3"' sh "$scratch/resolv.conf" "$bin" "$win" \
    2>"$scratch/err" &
  run=$!
  n=100
  while [ "$n" -gt 0 ] && ! grep -q asked "$scratch/silent"; do sleep 0.05; n=$((n - 1)); done
  expect "the lookup asks the silent name server" grep -q asked "$scratch/silent"
  t0=$(date +%s%N)
  kill -TERM "$run"
  wait_exit "$run" 10
  ms=$((($(date +%s%N) - t0) / 1000000))
  expect "SIGTERM while the lookup waits ends the run with 0 (${ms} ms)" test "$code" = 0
  expect "... within 1 s, the lookup unanswered" test "$ms" -lt 1000 -a "$(grep -c '^marvisto trace: host "quotes.example.org"' "$scratch/err")" = 0
  host_stop
fi

# ---- A window that is not there ----
"$bin" -window-id 0x7fffff0 2>"$scratch/err"
expect "a window that does not exist: no run, exit 0, one line on stderr" test "$?" = 0 -a "$(wc -l <"$scratch/err")" = 1
"$bin" -window-id nowindow 2>"$scratch/err"
expect "a window number that is none: exit 2, one line on stderr" test "$?" = 2 -a "$(wc -l <"$scratch/err")" = 1

report
