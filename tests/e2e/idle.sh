#!/usr/bin/env bash
# Starting on idle with the real idle watchers, each on an X server of its
# own, against the sample server on 127.0.0.1:8080:
# - xss-lock (`xss-lock -- marvisto /s`), with python3-dbusmock's logind
#   stand-in on a private system bus (no login manager here) and
#   XDG_SESSION_ID set to its session: the X server's idle timeout
#   (`xset s 2`) starts the saver, input ends it, the next idle starts it
#   again, and so does the session's Lock signal;
# - xautolock (`xautolock -locker 'marvisto /s'`), whose idle time is a
#   minute at least: its hot corner (the pointer resting in the top-left
#   corner for 1 s) starts the saver, input ends it, `xautolock -locknow`
#   starts it again.
# Each start shows the next quotation ("Current Quote" advances).
#   tests/e2e/idle.sh <marvisto> [sanitized: 1]
# Prints "N passed, M failed"; 77 (skipped) without the tools or the
# sample server, and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${2:-0}"
need_tools Xvfb xdotool xset xsetroot import convert xss-lock xautolock dbus-daemon dbus-send /usr/bin/python3
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || skip "needs python3-dbusmock"
need_sample_server
bin=$1

make_scratch
export MARVISTO_WINDIR=$scratch
printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\n' >"$scratch/control.ini"

# The saver's process (one started by the watcher, not yet ended).
saver_pid() {
  local p
  for p in $(pgrep -f "^$bin /s\$" 2>/dev/null); do
    [ "$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | sed -n 's/^DISPLAY=//p')" = "$DISPLAY" ] || continue
    grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null || { echo "$p"; return; }
  done
}
has_saver() { [ -n "$(saver_pid)" ]; }
no_saver() { [ -z "$(saver_pid)" ]; }
# The saver's own window is on the screen: the magenta root (xsetroot) is
# covered all over, and the run has drawn on its black. The screen is read
# back, not the root's tree: while the X server's own screen saver is on,
# Xorg leaves the window on top out of the tree (see below), though the
# screen shows it.
screen_is() {
  local f=$scratch/shot.png
  shot "$f" && echo "$(share_of "$f" '#FF00FF') $(lit_of "$f" '#FF00FF')"
}
shows() {
  local n=50 magenta lit
  while [ "$n" -gt 0 ]; do
    read -r magenta lit < <(screen_is; echo)
    awk -v m="${magenta:-1}" -v l="${lit:-0}" 'BEGIN { exit !(m == 0 && l > 0) }' && return 0
    sleep 0.2
    n=$((n - 1))
  done
  echo "  the screen: ${magenta:-?} of it magenta, ${lit:-?} lit"
  return 1
}
# "Current Quote" is written once the run has its page.
quote_is() {
  local n=100
  while [ "$n" -gt 0 ]; do [ "$(key_value 'Current Quote')" = "$1" ] && return 0; sleep 0.05; n=$((n - 1)); done
  return 1
}
end_with_input() {
  xdotool mousemove 300 300 sleep 0.3 mousemove 320 310
  wait_for 50 no_saver
}
# One round: `start` brings the saver up, input ends it.
round() {
  local what=$1 quote=$2
  expect "$what starts the saver" wait_for 100 has_saver
  expect "... which shows its window" shows
  expect "... with the next quotation (\"Current Quote\" $quote)" quote_is "$quote"
  expect "... and input ends it" end_with_input
}

# ---- xss-lock ----
start_x 800x600 || exit 1
xsetroot -solid '#FF00FF'
bus=$scratch/system_bus_socket
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" >/dev/null 2>&1 &
n=0
while [ ! -S "$bus" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$bus
/usr/bin/python3 -m dbusmock --system --template logind >"$scratch/logind.log" 2>&1 &
login1() { dbus-send --system --print-reply --dest=org.freedesktop.login1 "$@" >/dev/null 2>&1; }
n=0
until login1 /org/freedesktop/login1 org.freedesktop.login1.Manager.ListSeats || [ $n -ge 100 ]; do
  sleep 0.05
  n=$((n + 1))
done
login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession string:c1 string:seat0 uint32:"$(id -u)" \
  string:"$(id -un)" boolean:true
expect "the logind stand-in has session c1" test $? = 0
# xss-lock asks for its session by its process; the template has no answer.
login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager \
  string:GetSessionByPID string:u string:o string:'ret = "/org/freedesktop/login1/session/c1"'
expect "... which answers GetSessionByPID" test $? = 0
xset s 2 0
XDG_SESSION_ID=c1 xss-lock -- "$bin" /s >"$scratch/xss-lock.log" 2>&1 &
xss=$!
sleep 0.5
expect "xss-lock runs beside the stand-in" kill -0 "$xss"
# xss-lock has the X server map a 1x1 screen-saver window of its own when
# the idle time is up, and that window is then the root's only child: Xorg
# (its Composite part) puts a window made while so over it, and from then on
# takes that window for its screen saver's, leaving it out of the root's tree
# until the server's saver goes off. Hence the screen, not the tree, above.
round "the X server's idle time (2 s, through xss-lock)" 2
round "the next idle time" 3
xset s off
login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.Lock
round "the session's Lock signal" 4
kill "$xss"
wait "$xss" 2>/dev/null
stop_x

# ---- xautolock ----
start_x 800x600 || exit 1
xsetroot -solid '#FF00FF'
xdotool mousemove 400 300
xautolock -time 1 -locker "$bin /s" -corners +000 -cornerdelay 1 -cornerredelay 1 -cornersize 10 \
  >"$scratch/xautolock.log" 2>&1 &
auto=$!
sleep 0.5
expect "xautolock runs" kill -0 "$auto"
xdotool mousemove 0 0
round "xautolock's corner (the pointer resting in it for 1 s)" 5
sleep 0.5
xautolock -locknow
round "xautolock -locknow" 6
kill "$auto"

report
