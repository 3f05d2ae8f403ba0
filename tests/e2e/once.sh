#!/usr/bin/env bash
# One run per display, with the real program: a configuration dialog does
# not stop a run, of copies started together exactly one runs, a run on
# another display does not count, a copy that sees no runtime folder still
# defers, and a run killed with SIGKILL never blocks the next one.
#   tests/e2e/once.sh <marvisto> <scramble> [sanitized: 1]
# Each X case runs on an X server of its own (two for the two displays).
# Prints "N passed, M failed" and exits non-zero when anything failed; 77
# (skipped) without Xvfb or xdotool, and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${3:-0}"
need_tools Xvfb xdotool import convert
bin=$1
scramble=$2
make_scratch

one="" two=""
start_x 800x600 300-349 && one=$XVFB_DISPLAY
start_x 800x600 300-349 && two=$XVFB_DISPLAY
[ -n "$one" ] && [ -n "$two" ] || skip "no two Xvfb servers could start"
export DISPLAY=$one
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export MARVISTO_WINDIR=$scratch/windir
mkdir -p "$MARVISTO_WINDIR"
# Unprotected, and a page address that fails quietly: the runs draw nothing.
printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=http://127.0.0.1:9/" >"$MARVISTO_WINDIR/control.ini"

# Fraction of the screen in the dialogs' face colour.
face() { shot "$1"; share_of "$1" '#C0C0C0'; }

# An open configuration dialog, then a run: the run starts and covers it.
case_dialog_then_run() {
  "$bin" /c >/dev/null 2>&1 & local dialog=$!
  window_of $dialog >/dev/null
  sleep 0.3
  local before; before=$(face "$scratch/dialog.png")
  "$bin" /s 2>"$scratch/run.err" & local run=$!
  local sid; sid=$(window_of $run)
  sleep 0.5
  local during; during=$(face "$scratch/dialog-run.png")
  expect "with the dialog open, a run starts and shows its window" test -n "$sid"
  expect "it covers the dialog ($before of the screen dialog face before, $during during)" \
    eval 'more_than "$before" 0.005 && is_zero "$during"'
  end_with_mouse 15
  wait_exit $run 50
  expect "the run ends with code 0 on input (got $code)" test "$code" = 0
  expect "the dialog is still open" kill -0 $dialog

  # The same with password protection: the run asks for the password, and
  # only the right one ends it.
  local ini=$MARVISTO_WINDIR/control.ini
  cp "$ini" "$scratch/plain.ini"
  printf '%s\n' "PWProtected=1" "[ScreenSaver]" "Password=$("$scramble" secret)" >>"$ini"
  "$bin" /s 2>"$scratch/protected.err" & run=$!
  sid=$(window_of $run)
  sleep 0.5
  during=$(face "$scratch/dialog-protected.png")
  expect "with the dialog open, a protected run starts and covers it ($during dialog face)" \
    eval '[ -n "$sid" ] && is_zero "$during"'
  xdotool key a; sleep 0.7
  xdotool key Escape; sleep 0.5
  expect "a key and Escape leave it running" kill -0 $run
  xdotool key a; sleep 0.7
  xdotool type secret; xdotool key Return
  wait_exit $run 50
  expect "the right password ends it with code 0 (got $code)" test "$code" = 0
  cp "$scratch/plain.ini" "$ini"
  kill $dialog 2>/dev/null; wait $dialog 2>/dev/null
}

# Copies started at the same moment, 100 rounds with the headless backend
# (which never ends by itself: the survivor is killed with SIGKILL, and the
# next round's start shows that it blocked nothing), then 10 rounds on the
# display, ended with input.
case_simultaneous() {
  local round exactly=0 rounds=100 codes=""
  for round in $(seq $rounds); do
    MARVISTO_BACKEND=headless "$bin" /s & local a=$!
    MARVISTO_BACKEND=headless "$bin" /s & local b=$!
    local n=50 first="" other=""
    while [ $n -gt 0 ]; do
      if ! kill -0 $a 2>/dev/null; then first=$a other=$b; break; fi
      if ! kill -0 $b 2>/dev/null; then first=$b other=$a; break; fi
      sleep 0.02; n=$((n - 1))
    done
    local firstCode=none
    if [ -n "$first" ]; then wait "$first"; firstCode=$?; fi
    sleep 0.2
    if [ -n "$first" ] && [ "$firstCode" = 0 ] && kill -0 "$other" 2>/dev/null; then
      exactly=$((exactly + 1))
    else
      codes="$codes round $round: first ended with $firstCode;"
    fi
    kill -9 $a $b 2>/dev/null
    wait $a $b 2>/dev/null
  done
  expect "headless, two copies at once: exactly one runs in $exactly of $rounds rounds$codes" test $exactly = $rounds

  exactly=0 rounds=10 codes=""
  for round in $(seq $rounds); do
    "$bin" /s 2>/dev/null & local a=$!
    "$bin" /s 2>/dev/null & local b=$!
    sleep 1
    local alive=0 ended=0 endedCode=none pid running=""
    for pid in $a $b; do
      if kill -0 $pid 2>/dev/null; then alive=$((alive + 1)); running="$running $pid"; else ended=$((ended + 1)); wait $pid; endedCode=$?; fi
    done
    for pid in $running; do window_of $pid >/dev/null; done
    end_with_mouse 15
    # The one that ran may have ended by now; wait still gives its code.
    local lastCode=255
    for pid in $running; do wait_exit $pid 50; lastCode=$code; done
    if [ $alive = 1 ] && [ $ended = 1 ] && [ "$endedCode" = 0 ] && [ "$lastCode" = 0 ]; then
      exactly=$((exactly + 1))
    else
      codes="$codes round $round: $alive running, ended $endedCode, last $lastCode;"
    fi
  done
  expect "on the display, two copies at once: exactly one runs and input ends it with 0 in $exactly of $rounds rounds$codes" \
    test $exactly = $rounds
}

# A run on each of two displays: both run.
case_two_displays() {
  "$bin" /s 2>/dev/null & local a=$!
  DISPLAY=$two "$bin" /s 2>/dev/null & local b=$!
  local wa wb
  wa=$(window_of $a)
  wb=$(DISPLAY=$two window_of $b)
  expect "a run on $one shows its window" test -n "$wa"
  expect "a run on $two at the same time shows its window too" test -n "$wb"
  end_with_mouse 15
  wait_exit $a 50
  expect "the run on $one ends with 0 on input (got $code)" test "$code" = 0
  DISPLAY=$two end_with_mouse 15
  wait_exit $b 50
  expect "the run on $two ends with 0 on input (got $code)" test "$code" = 0
}

# XDG_RUNTIME_DIR names a missing folder: the copy still meets the run.
case_missing_runtime_folder() {
  "$bin" /s 2>/dev/null & local a=$!
  window_of $a >/dev/null
  XDG_RUNTIME_DIR=/nonexistent/run "$bin" /s 2>"$scratch/missing.err" & local b=$!
  wait_exit $b 30
  expect "a run is on: a copy without a runtime folder defers, code 0 (got $code)" test "$code" = 0
  expect "and says nothing of a missing lock folder (it has a private one)" test ! -s "$scratch/missing.err"
  end_with_mouse 15
  wait_exit $a 50

  XDG_RUNTIME_DIR=/nonexistent/run "$bin" /s 2>/dev/null & a=$!
  local sid; sid=$(window_of $a)
  expect "no run on: a copy without a runtime folder runs" test -n "$sid"
  XDG_RUNTIME_DIR=/nonexistent/run "$bin" /s 2>/dev/null & b=$!
  wait_exit $b 30
  expect "and another copy without one defers (got $code)" test "$code" = 0
  "$bin" /s 2>/dev/null & b=$!
  wait_exit $b 30
  expect "and so does a copy with the runtime folder (got $code)" test "$code" = 0
  end_with_mouse 15
  wait_exit $a 50
  expect "the run ends with 0 on input (got $code)" test "$code" = 0
}

# A run killed with SIGKILL: the next one starts.
case_after_sigkill() {
  local round started=0
  for round in 1 2 3; do
    "$bin" /s 2>/dev/null & local a=$!
    window_of $a >/dev/null
    kill -9 $a
    wait $a 2>/dev/null
    "$bin" /s 2>/dev/null & local b=$!
    local sid; sid=$(window_of $b)
    end_with_mouse 15
    wait_exit $b 50
    [ -n "$sid" ] && [ "$code" = 0 ] && started=$((started + 1))
  done
  expect "after a run was killed with SIGKILL the next one starts and ends with 0 ($started of 3)" test $started = 3
}

for c in case_dialog_then_run case_simultaneous case_two_displays case_missing_runtime_folder case_after_sigkill; do
  $c
done
report
