#!/usr/bin/env bash
# The screen lock: a protected run of the real program, on an X server of its
# own, against another program on the same display (the witness, which logs
# every key and button event it receives). The run must keep the keyboard
# and the pointer, stay on top of whatever the witness does, and end only
# with the right password. Input is typed with xdotool (XTEST: as a device).
#   tests/e2e/lock.sh <marvisto> <scramble> <witness> [screenshot folder] [sanitized: 1]
# Prints "N passed, M failed" and exits non-zero when anything failed; 77
# (skipped) without Xvfb, xdotool or ImageMagick, and for a sanitized build
# (its checks are for the code, not the desktop).
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${5:-0}"
need_tools Xvfb xdotool import convert
bin=$1
scramble=$2
witness=$3
shots=${4:-/tmp/marvisto-lock}
mkdir -p "$shots"
make_scratch
saver=""
on_exit() { [ -n "$saver" ] && kill -9 "$saver" 2>/dev/null; }

# An X server of our own, on a free display from :250 to :299.
start_x 1024x768 250-299 || skip "no Xvfb could start on :250 to :299"
# A copy count of our own: a saver that other runs on this machine started
# must not make ours a second copy (which ends at once).
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- The witness (W) ----
ask_polls=250
# Waits up to $2 tenths of a second for a line $1 from the witness.
await_line() { local n=$2; while [ "$n" -gt 0 ]; do grep -qx "$1" "$scratch/W.out" && return 0; sleep 0.1; n=$((n - 1)); done; return 1; }

# ---- The saver ----
start_saver() {
  export MARVISTO_WINDIR="$scratch/windir.$1"
  mkdir -p "$MARVISTO_WINDIR"
  # The page is of no interest here: a closed port fails it quietly.
  printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=http://127.0.0.1:9/" \
    "[ScreenSaver]" "Password=$("$scramble" secret)" >"$MARVISTO_WINDIR/control.ini"
  "$bin" /s >"$scratch/saver.$1.out" 2>&1 &
  saver=$!
  sid=$(window_of "$saver")
}
running() { kill -0 "$saver" 2>/dev/null; }

# ---- The screen ----
# The prompt is a dialog of some 250 x 150 pixels; the saver's own text is far less.
prompt_up() { more_than "$(lit "$shots/$1.png")" 0.03; }
no_prompt() { more_than 0.03 "$(lit "$shots/$1.png")"; }

# A protected run against a witness that tries everything a program can.
case_lock_holds() {
  start_witness W
  xdotool key x
  sleep 0.3
  expect "the witness hears keys while nothing holds the keyboard" witness_heard x
  : >"$scratch/W.log"

  start_saver holds
  expect "the saver window appears" test -n "$sid"
  expect "the saver holds the keyboard and the pointer: the witness gets neither" until_grabbed 50
  local m; m=$(magenta "$shots/start.png")
  expect "the screen shows the saver, not the witness ($m magenta)" is_zero "$m"

  # A window manager's close request (WM_DELETE_WINDOW) arrives as the close
  # system command, which the saver refuses.
  ask W "close $sid" >/dev/null
  sleep 1
  expect "a window-manager close request does not end it" running
  expect "and shows no prompt (no input came)" no_prompt closed

  # Window switching: the witness takes the focus and raises itself, with its
  # own calls and with xdotool's (windowactivate needs a window manager; it
  # is tried all the same).
  ask W focus >/dev/null
  xdotool windowfocus --sync "$W" 2>/dev/null
  xdotool windowraise "$W" 2>/dev/null
  xdotool windowactivate "$W" 2>/dev/null
  sleep 0.5
  m=$(magenta "$shots/switched.png")
  expect "after the witness took the focus and raised itself the saver is on top ($m magenta)" is_zero "$m"
  expect "and still holds both grabs" until_grabbed 10

  # A window that is mapped over the saver.
  ask W map >/dev/null
  sleep 0.5
  m=$(magenta "$shots/mapped.png")
  expect "a new window mapped over the saver goes under it ($m magenta)" is_zero "$m"

  # The saver unmapped by another client: it comes back, grabs and all.
  xdotool windowunmap "$sid" 2>/dev/null
  sleep 0.5
  m=$(magenta "$shots/unmapped.png")
  expect "unmapped by another client, the saver comes back on top ($m magenta)" is_zero "$m"
  expect "and takes both grabs again" until_grabbed 20
  expect "none of it ended the run" running
  expect "the witness heard nothing so far" witness_heard_nothing

  # Made-up focus and crossing events sent to the saver window, which a
  # toolkit may answer by letting go of every grab; then the witness takes
  # the focus.
  ask W "spoof $sid" >/dev/null
  ask W focus >/dev/null
  expect "made-up focus and crossing events do not cost the saver its grabs" until_grabbed 10
  xdotool key q
  sleep 0.7
  expect "a key typed after them reaches the saver: its prompt opens" prompt_up spoofed
  expect "and not the witness" witness_heard_nothing
  xdotool key Escape
  sleep 0.7
  expect "Escape cancels the prompt" no_prompt spoof-cancelled

  # Clicks over where the witness lies, then keys: the saver gets them, the
  # witness does not. A click opens the prompt, Escape cancels it, a key
  # opens it again.
  xdotool mousemove 200 150 click 1
  sleep 0.7
  expect "a click over the witness reaches the saver: its prompt opens" prompt_up click-prompt
  xdotool key Escape
  sleep 0.7
  expect "Escape reaches the saver: the prompt is cancelled" no_prompt cancelled
  xdotool click 3
  sleep 0.7
  xdotool key Escape
  sleep 0.3
  xdotool key b
  sleep 0.7
  expect "a key reaches the saver: the prompt opens again" prompt_up prompt
  expect "the witness heard none of these keys and clicks" witness_heard_nothing
  expect "and cannot grab the keyboard or the pointer" until_grabbed 10

  # The system's own requests at the prompt: the task list (Ctrl+Esc), window
  # switching (Alt+Tab, Alt+Shift+Tab), Close (Alt+F4) and another close request.
  xdotool key ctrl+Escape
  xdotool key alt+Tab
  xdotool key alt+shift+Tab
  xdotool key alt+F4
  ask W "close $sid" >/dev/null
  sleep 0.7
  expect "Ctrl+Esc, Alt+Tab, Alt+Shift+Tab, Alt+F4 and a close request do not end it" running
  expect "the prompt is still up" prompt_up system-keys
  m=$(magenta "$shots/system-keys.png")
  expect "and the saver still on top ($m magenta)" is_zero "$m"

  # A wrong password: the notice, then the saver goes on.
  xdotool type nope
  xdotool key Return
  sleep 0.7
  import -window root "$shots/notice.png" 2>/dev/null
  xdotool key Return
  sleep 0.7
  expect "a wrong password does not end it" running
  expect "and the saver still holds both grabs" until_grabbed 10

  # Only the right password ends it.
  xdotool key a
  sleep 0.7
  xdotool type secret
  xdotool key Return
  wait_saver 50
  expect "the right password ends the run with code 0 (got $code)" test "$code" = 0
  expect "the witness heard nothing while the saver ran" witness_heard_no_key
  xdotool key y
  sleep 0.3
  expect "after the run the witness hears keys again (the grabs were let go)" witness_heard y
  stop_witness W
}

# Another client holds the keyboard when the saver starts and lets it go
# 2.5 s later, taking the focus back: the saver must get the grab then.
case_grab_released_later() {
  start_witness W
  expect "the witness takes the keyboard grab" test "$(ask W 'grab 2500')" = "grab 0"
  start_saver later
  sleep 0.5
  expect "the saver runs although it cannot have the keyboard yet" running
  xdotool key c
  sleep 0.3
  expect "while the witness holds the grab, keys go to the witness" witness_heard c
  expect "the witness lets the grab go and takes the focus" await_line released 50
  expect "the saver then takes both grabs" until_grabbed 30
  : >"$scratch/W.log"
  xdotool key a
  sleep 0.7
  expect "keys then reach the saver: its prompt opens" prompt_up later-prompt
  xdotool type secret
  xdotool key Return
  wait_saver 50
  expect "the right password ends the run with code 0 (got $code)" test "$code" = 0
  expect "and the witness heard none of it" witness_heard_no_key
  stop_witness W
}

for c in case_lock_holds case_grab_released_later; do
  $c
done
echo "screenshots: $shots"
report
