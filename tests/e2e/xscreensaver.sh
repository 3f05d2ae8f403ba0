#!/usr/bin/env bash
# The saver as a display mode of the real xscreensaver 6 daemon, run as an
# ordinary user (it launches none as root) on an X server of its own:
# marvisto.xml names a command the program takes as window mode; forced
# activation shows the quotation in xscreensaver's window and deactivation
# ends the program within 1 s (of xscreensaver's telling it, when
# xscreensaver is late); then idle (a 5 s timeout) starts it, a key ends it
# as fast, the next idle starts it again, "Current Quote" advancing each
# time. Against the sample server on 127.0.0.1:8080.
#   tests/e2e/xscreensaver.sh <marvisto> <source folder> [sanitized: 1]
# Prints "N passed, M failed"; 77 (skipped) without xscreensaver, Xvfb,
# xdotool or the sample server, and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${3:-0}"
need_tools xscreensaver xscreensaver-command Xvfb xdotool xhost import convert xwininfo setpriv
need_sample_server
src=$2

make_scratch
chmod 755 "$scratch"
daemon=""
on_exit() { [ -n "$daemon" ] && kill "$daemon" 2>/dev/null; }

# ---- Who runs the session ----
ordinary_user "${MARVISTO_XSCREENSAVER_USER:-marvisto-xss}"
home=$scratch/home
mkdir -p "$home/.config/marvisto" "$scratch/bin"
# The user may not reach the build folder: the program goes with the scratch.
cp "$1" "$scratch/bin/marvisto"
chmod 755 "$scratch/bin" "$scratch/bin/marvisto"
printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\n' >"$home/.config/marvisto/control.ini"
ini=$home/.config/marvisto/control.ini

# The command marvisto.xml gives, as xscreensaver-settings puts it in the
# programs list.
arg=$(sed -n 's/.*<command arg="\([^"]*\)".*/\1/p' "$src/resources/marvisto.xml")
expect "marvisto.xml names the saver and its command ($arg)" \
  grep -q '<screensaver name="marvisto" _label="Marvisto">' "$src/resources/marvisto.xml"
cat >"$home/.xscreensaver" <<CONFIG
timeout:	0:00:05
cycle:		0:00:00
lock:		False
mode:		one
selected:	0
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
programs:	$scratch/bin/marvisto $arg \\n
CONFIG
chown -R "$uid:$gid" "$home"

start_x 800x600 || exit 1
xhost "+SI:localuser:$user" >/dev/null
as_user() {
  "${user_ids[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" "$@"
}
as_user xscreensaver -no-splash -verbose >"$scratch/daemon.log" 2>&1 &
daemon=$!

# The program's process as xscreensaver runs it; a zombie has ended (this
# machine's init may take its time to reap one).
saver_pid() {
  local p
  for p in $(pgrep -u "$uid" -f "^$scratch/bin/marvisto" 2>/dev/null); do
    grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null || { echo "$p"; return; }
  done
}
has_saver() { [ -n "$(saver_pid)" ]; }
running() { [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
now_ns() { date +%s%N; }
# The program's parent is xscreensaver's process for display modes, which
# ends it (SIGTERM) and then itself.
display_process() { awk '/^PPid:/ { print $2 }' "/proc/$(saver_pid)/status" 2>/dev/null; }
# After something asked at $1 (now_ns) to end the run: how many ms later
# the program ended (`ours`) and xscreensaver's display process (`theirs`),
# $2; empty for what did not end within 10 s.
ends_after() {
  local t0=$1 gfx=$2 now
  ours="" theirs=""
  while :; do
    now=$((($(now_ns) - t0) / 1000000))
    [ -z "$ours" ] && [ -z "$(saver_pid)" ] && ours=$now
    [ -z "$theirs" ] && ! running "$gfx" && theirs=$now
    [ -n "$ours" ] && [ -n "$theirs" ] && return 0
    [ "$now" -gt 10000 ] && return 1
    sleep 0.01
  done
}
# xscreensaver 6.06 itself may take seconds to act on a deactivation it was
# sent (xscreensaver-command -deactivate): its display process takes the
# daemon's SIGTERM only at its next timer when the signal lands while it is
# busy with the command's answer, whatever display mode runs, "sleep"
# included. The program's part is to end within 1 s of being told, and
# within 1 s of the deactivation whenever xscreensaver is on time.
judge_end() {
  local what=$1
  if [ -z "$ours" ] || [ -z "$theirs" ]; then
    bad "the $what ends the program (it ended: ${ours:-no} ms; xscreensaver's display process ended: ${theirs:-no} ms; 10 s given)"
    return
  fi
  expect "the $what ends the program within 1 s of xscreensaver's ending it (${ours} ms; xscreensaver ${theirs} ms)" \
    test $((ours - theirs)) -lt 1000
  if [ "$theirs" -lt 1000 ]; then expect "... within 1 s of the $what itself" test "$ours" -lt 1000
  else echo "note - xscreensaver acted on the $what only after ${theirs} ms (a delay of its own)"; fi
}
wait_lit() {
  local n=$1
  while [ "$n" -gt 0 ]; do more_than "$(lit_in)" 0 && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
# xscreensaver's own full-screen window and the windows of our program.
xss_window() { xwininfo -root -children | awk '/"XScreenSaver": \(/ && / 800x600\+0\+0/ { print $1; exit }'; }
our_windows() { xwininfo -root -tree | grep -c '"marvisto"'; }

n=0
while [ $n -lt 100 ] && ! as_user xscreensaver-command -time >/dev/null 2>&1; do sleep 0.1; n=$((n + 1)); done
daemon_answers() { as_user xscreensaver-command -time >/dev/null 2>&1; }
expect "the xscreensaver daemon runs as $user" daemon_answers

# ---- Forced activation and deactivation ----
as_user xscreensaver-command -activate >/dev/null
expect "activation starts the program" wait_for 100 has_saver
expect "the quotation shows" wait_lit 100
# The window xscreensaver says it ran the program on is its own, and lit.
on=$(sed -n 's/.*forked ".*marvisto.*" in pid [0-9]* on window \(0x[0-9a-f]*\).*/\1/p' "$scratch/daemon.log" | tail -n1)
expect "... in xscreensaver's window ($on)" test -n "$on" -a "$on" = "$(xss_window)"
expect "... which holds the lit pixels" more_than "$(lit_in "$on")" 0
expect "... and the program made no window of its own" test "$(our_windows)" = 0
# (xscreensaver writes "-root" as "--root"; the program takes both.)
grep -q "forked \"$scratch/bin/marvisto -*${arg#-}\" in pid [0-9]* on window" "$scratch/daemon.log"
expect "xscreensaver ran the program with the command of marvisto.xml" test $? = 0
expect "\"Current Quote\" advanced to 2" test "$(key_value 'Current Quote' "$ini")" = 2
gfx=$(display_process)
deactivated=$(now_ns)
as_user xscreensaver-command -deactivate >/dev/null
ends_after "$deactivated" "$gfx"
judge_end "deactivation"

# ---- Idle, input, idle again ----
# The idle time counts from the last activity: the deactivation, then the key.
since=$deactivated
for round in 3 4; do
  expect "idle starts the program again (round $((round - 2)))" wait_for 150 has_saver
  ms=$((($(now_ns) - since) / 1000000))
  expect "... after the 5 s timeout (${ms} ms)" test "$ms" -ge 3000
  expect "... and the quotation shows" wait_lit 100
  expect "... the next one: \"Current Quote\" is $round" test "$(key_value 'Current Quote' "$ini")" = "$round"
  # xscreensaver takes a key as activity (pointer moves made with XTEST it
  # does not count): it unblanks and ends the program.
  gfx=$(display_process)
  since=$(now_ns)
  xdotool key shift
  ends_after "$since" "$gfx"
  judge_end "key"
done

report
