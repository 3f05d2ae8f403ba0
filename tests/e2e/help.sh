#!/usr/bin/env bash
# The Help button of the real program's password dialog, under an Xvfb of its
# own: it opens the help window on the settings' topic (no "Not enough memory
# to start Help" box), Page Down scrolls it, Escape closes it and gives the
# keyboard back to the dialog. Screenshots of the window are left in the
# shots folder.
#   tests/e2e/help.sh <marvisto> [screenshot folder] [sanitized]
# Prints "N passed, M failed" and exits non-zero when anything failed; exits
# 77 (skipped) without Xvfb, xdotool or import, and in the sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$1
shots=${2:-/tmp/marvisto-help-shots}
skip_sanitized "${3:-0}"
need_tools Xvfb xdotool import

mkdir -p "$shots"
make_scratch
pid=""
on_exit() { [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null; }
start_x 1024x768 || { echo "FAIL - no free X display"; exit 1; }

# The names of the program's windows, one a line, sorted.
names() { xdotool search --name . getwindowname %@ 2> /dev/null | sort; }
# Waits up to 5 s for `names` to be $1 (lines joined by "|").
names_become() {
  local want=$1 i
  for i in $(seq 50); do
    [ "$(names | paste -sd '|')" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

env -i PATH="$PATH" HOME="$scratch/home" DISPLAY="$DISPLAY" MARVISTO_BACKEND=x11 MARVISTO_WINDIR="$scratch" \
  "$bin" /c > "$scratch/out" 2>&1 &
pid=$!
expect "the configuration dialog opens" names_become "Marvisto"
xdotool key alt+p
sleep 0.3
xdotool key alt+s
expect "Set Password... opens the password dialog" names_become "Change Password|Marvisto"
xdotool key alt+h
expect "Help opens the help window, and no message box" \
  names_become "Change Password|Marvisto|Marvisto Settings - Help"
import -window root "$shots/help-window.png"
xdotool key Next
sleep 0.3
import -window root "$shots/help-window-scrolled.png"
expect "Page Down scrolls the help text (the two screenshots differ)" \
  bash -c "! cmp -s '$shots/help-window.png' '$shots/help-window-scrolled.png'"
xdotool key Escape
expect "Escape closes the help window" names_become "Change Password|Marvisto"
# The password dialog has the keyboard back: Escape cancels it.
xdotool key Escape
expect "then Escape cancels the password dialog" names_become "Marvisto"
expect "the program wrote nothing on its outputs" test ! -s "$scratch/out"

report
