#!/usr/bin/env bash
# What makes a protected run a lock, tried on the real program under Xvfb
# beside another program (the witness, which logs every key it gets):
# - the page's host looked up for 10 s (a resolver that never answers, in
#   a network namespace of the test's own): covered and both grabs held from
#   the first 100 ms, no key reaches the witness, and the run goes on;
# - the settings file deleted, unreadable, set to PWProtected=0 or given a
#   new password during the run, also with the saver killed and started
#   again by the guardian: the password is still asked, and only the one
#   stored at the start ends the run;
# - `ulimit -n` 8 to 16: the password is asked, or the run refuses to start
#   with a non-zero status and a line on stderr; never ended by one key;
# - signals to the guardian (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1) end
#   nothing, and a stopped saver is woken again;
# - after the run the focus is back on the witness, which never took it
#   during the run.
#   tests/e2e/guard.sh <marvisto> <scramble> <witness> [sanitized: 1]
# Prints "N passed, M failed"; exits non-zero when anything failed; 77
# (skipped) without Xvfb, xdotool, ImageMagick, unshare or python3, and for a
# sanitized build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
skip_sanitized "${4:-0}"
need_tools Xvfb xdotool import convert unshare python3 getent
bin=$(readlink -f "$1")
scramble=$2
witness=$3

make_scratch
run_pid="" sink_pid=""
on_exit() {
  [ -n "$run_pid" ] && { pkill -9 -P "$run_pid" 2>/dev/null; kill -9 "$run_pid" 2>/dev/null; }
  [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null
}

export MARVISTO_WINDIR=$scratch/windir
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$MARVISTO_WINDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings() {
  rm -rf "$MARVISTO_WINDIR/control.ini"
  printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=${1:-http://127.0.0.1:9/}" \
    "[ScreenSaver]" "Password=$("$scramble" secret)" >"$MARVISTO_WINDIR/control.ini"
}

# The witness (W) answers within 1 s.
ask_polls=50
running() { [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$run_pid/stat")" != Z ]; }
start_run() {
  rerr=$scratch/run.err
  "$bin" /s 2>"$rerr" &
  run_pid=$!
}
# Waits up to $1 tenths of a second for the run to end; its code in $code.
wait_run() {
  local n=$1
  while [ "$n" -gt 0 ] && running; do sleep 0.1; n=$((n - 1)); done
  running && return 1
  wait "$run_pid"
  code=$?
  run_pid=""
}
# A key brings the prompt; $1 typed and Return. True when the prompt showed.
password() {
  xdotool key a
  sleep 0.7
  local up; up=$(lit "$scratch/prompt.png" '#FF00FF')
  xdotool type "$1"
  xdotool key Return
  more_than "$up" 0.02
}
end_run() {
  [ -n "$run_pid" ] || return 0
  pkill -9 -P "$run_pid" 2>/dev/null
  kill -9 "$run_pid" 2>/dev/null
  wait "$run_pid" 2>/dev/null
  run_pid=""
}

# ---- After the run the focus is back where it was ----
focus_back() {
  settings
  ask W focus >/dev/null
  sleep 0.3
  wwin=$(xdotool getwindowfocus 2>/dev/null)
  expect "focus: the witness has the focus before the run ($wwin)" \
    test -n "$wwin" -a "$wwin" = "$W"
  start_run
  expect "focus: the run grabs" until_grabbed 50
  sleep 1
  : >"$scratch/W.log"
  expect "focus: the right password shows the prompt" password secret
  wait_run 50
  expect "focus: the right password ends the run with 0 (got ${code:-none})" test "${code:-1}" = 0
  local focus; focus=$(xdotool getwindowfocus 2>/dev/null)
  expect "focus: after the run the focus is the witness's window ($focus), which did not take it again" \
    test -n "$focus" -a "$focus" = "$wwin"
  xdotool key y
  sleep 0.3
  expect "focus: and the witness hears keys" witness_heard y
}

# ---- The settings file during the run ----
settings_change() {
  local what=$1
  settings
  start_run
  until_grabbed 50
  sleep 1
  case $what in
    deleted) rm -f "$MARVISTO_WINDIR/control.ini" ;;
    unreadable) rm -f "$MARVISTO_WINDIR/control.ini"; mkdir "$MARVISTO_WINDIR/control.ini" ;;
    chmod) chmod 000 "$MARVISTO_WINDIR/control.ini" ;;
    protection-off) printf '%s\n' "[ScreenSaver.Marvisto]" "PWProtected=0" >"$MARVISTO_WINDIR/control.ini" ;;
    new-password)
      printf '%s\n' "[ScreenSaver.Marvisto]" "PWProtected=1" "[ScreenSaver]" "Password=$("$scramble" other)" \
        >"$MARVISTO_WINDIR/control.ini" ;;
    off-then-restart)
      # The saver the guardian starts next has its protection and password
      # from the guardian, not from the file.
      printf '%s\n' "[ScreenSaver.Marvisto]" "PWProtected=0" >"$MARVISTO_WINDIR/control.ini"
      local first; first=$(pgrep -P "$run_pid" | head -n1)
      kill -9 "$first"
      local n=30 next=""
      while [ $n -gt 0 ]; do next=$(pgrep -P "$run_pid" | head -n1); [ -n "$next" ] && [ "$next" != "$first" ] && break
        sleep 0.1; n=$((n - 1)); done
      expect "settings $what: the guardian started a new saver" test -n "$next" -a "$next" != "$first"
      sleep 1.5 ;;
  esac
  xdotool key x
  sleep 1
  expect "settings $what: a key does not end the run" running
  xdotool key Escape
  sleep 0.5
  if [ "$what" = new-password ]; then
    password other
    sleep 1.5
    expect "settings $what: the password written during the run does not end it" running
    xdotool key Return  # the notice
    sleep 1.5
  fi
  expect "settings $what: the prompt shows" password secret
  wait_run 50
  expect "settings $what: the password stored at the start ends it with 0 (got ${code:-none})" test "${code:-1}" = 0
  end_run
  rm -rf "$MARVISTO_WINDIR/control.ini"
}

# ---- Few descriptors ----
descriptors() {
  local n=$1
  settings
  rerr=$scratch/run.err
  (ulimit -n "$n" && exec "$bin" /s) 2>"$rerr" &
  run_pid=$!
  sleep 2
  if ! running; then
    wait "$run_pid"; code=$?; run_pid=""
    expect "ulimit -n $n: the run refuses to start with a non-zero status (got $code): $(head -n1 "$rerr")" \
      sh -c "[ $code -ne 0 ] && [ -s '$rerr' ]"
    return
  fi
  xdotool key x
  sleep 1
  expect "ulimit -n $n: the run starts, and a key does not end it" running
  expect "ulimit -n $n: both grabs are held" until_grabbed 10
  xdotool key Escape
  sleep 0.5
  password secret
  wait_run 50
  expect "ulimit -n $n: the right password ends it with 0 (got ${code:-none})" test "${code:-1}" = 0
  end_run
}

# ---- Signals ----
signals() {
  settings
  start_run
  until_grabbed 50
  sleep 1
  local s
  for s in TERM HUP INT QUIT USR1 USR2 ALRM; do kill -s "$s" "$run_pid" 2>/dev/null; done
  sleep 0.5
  expect "signals: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM do not end the guardian" running
  expect "signals: and it keeps both grabs" until_grabbed 10
  local saver; saver=$(pgrep -P "$run_pid" | head -n1)
  kill -STOP "$saver"
  sleep 0.5
  expect "signals: a stopped saver is woken again (state $(cut -d' ' -f3 "/proc/$saver/stat"))" \
    test "$(cut -d' ' -f3 "/proc/$saver/stat")" != T
  expect "signals: the same saver runs on" test "$(pgrep -P "$run_pid" | head -n1)" = "$saver"
  expect "signals: the prompt shows" password secret
  wait_run 50
  expect "signals: the right password ends it with 0 (got ${code:-none})" test "${code:-1}" = 0
  end_run
}

# ---- The keymap's grab-breaking actions ----
# Any client may set them (setxkbmap -option grab:break_actions): Ctrl+Alt+
# KP_Divide ends every grab, Ctrl+Alt+KP_Multiply kills the grabbing client.
# The lock takes them out for the run, also from a keymap set during it
# (and puts them back after).
break_actions() {
  settings
  setxkbmap -option grab:break_actions
  start_run
  until_grabbed 50
  sleep 1
  xdotool key ctrl+alt+KP_Divide
  sleep 0.3
  expect "break actions: Ctrl+Alt+KP_Divide leaves both grabs held" until_grabbed 1
  setxkbmap -option grab:break_actions  # again, during the run
  sleep 0.3
  local i
  for i in 1 2 3 4 5 6; do xdotool key ctrl+alt+KP_Multiply; sleep 0.2; done
  expect "break actions: six Ctrl+Alt+KP_Multiply kill nothing" running
  expect "break actions: and both grabs stay held" until_grabbed 1
  xdotool key Escape
  sleep 0.5
  expect "break actions: the prompt shows" password secret
  wait_run 50
  expect "break actions: the right password ends it with 0 (got ${code:-none})" test "${code:-1}" = 0
  end_run
  setxkbmap -option
}

# ---- A host looked up for 10 s ----
# Run inside a network and mount namespace (see the end of this file).
slow_lookup() {
  settings http://slow-host.example/
  local t0 t1
  t0=$(date +%s%N)
  getent hosts slow-host.example >/dev/null
  t1=$(date +%s%N)
  local lookup_ms=$(((t1 - t0) / 1000000))
  expect "lookup: the resolver takes 10 s to give up ($lookup_ms ms)" test "$lookup_ms" -ge 9000
  : >"$scratch/W.log"
  start_run
  sleep 0.1
  local probe; probe=$(ask W probe)
  local m; m=$(magenta "$scratch/lookup.png")
  expect "lookup: both grabs are held 100 ms after the start ($probe)" test "$probe" = "probe 1 1"
  expect "lookup: and the screen is covered ($m magenta)" test "$m" = 0
  xdotool key --repeat 40 --delay 100 x
  m=$(magenta "$scratch/lookup2.png")
  expect "lookup: 4 s of keys reach no other window" witness_heard_no_key
  expect "lookup: the screen stays covered ($m magenta)" test "$m" = 0
  expect "lookup: the grabs stay held" until_grabbed 1
  # The keys typed are the saver's once it runs: they open its prompt.
  sleep 8
  expect "lookup: the run goes on after the lookup" running
  xdotool key Escape
  sleep 0.5
  expect "lookup: the prompt shows" password secret
  wait_run 50
  expect "lookup: the right password ends it with 0 (got ${code:-none})" test "${code:-1}" = 0
  end_run

  # A run without a password: covered too, and a key typed during the
  # lookup is the run's, which it ends as soon as its window is made.
  settings http://slow-host.example/
  sed -i 's/^PWProtected=1$/PWProtected=0/' "$MARVISTO_WINDIR/control.ini"
  ask W focus >/dev/null
  sleep 0.3
  : >"$scratch/W.log"
  start_run
  sleep 0.1
  m=$(magenta "$scratch/lookup3.png")
  expect "lookup, no password: the screen is covered 100 ms after the start ($m magenta)" test "$m" = 0
  xdotool key x
  sleep 0.3
  expect "lookup, no password: the key reaches no other window" witness_heard_no_key
  expect "lookup, no password: the run waits on the lookup" running
  wait_run 300
  expect "lookup, no password: the run ends with 0 once the lookup is done (got ${code:-none})" \
    test "${code:-1}" = 0
  end_run
}

on_display() {
  start_x 800x600 350-399 || { bad "no Xvfb"; return 1; }
  xsetroot -solid '#FF00FF' 2>/dev/null
  start_witness W
}
off_display() {
  stop_witness W
  stop_x
}

if [ "${GUARD_INSIDE:-}" = lookup ]; then
  # A resolver that takes every question and answers none.
  python3 -c 'import socket,sys
s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.bind(("127.0.0.2",53)); sys.stdout.write("ready\n"); sys.stdout.flush()
while True: s.recvfrom(4096)' >"$scratch/sink.out" &
  sink_pid=$!
  for _ in $(seq 30); do grep -q ready "$scratch/sink.out" && break; sleep 0.1; done
  printf '%s\n' "nameserver 127.0.0.2" "options timeout:5 attempts:2" >"$scratch/resolv.conf"
  mount --bind "$scratch/resolv.conf" /etc/resolv.conf
  on_display && slow_lookup
  off_display
  report
  exit
fi

on_display || exit 1
focus_back
for what in deleted unreadable chmod protection-off new-password off-then-restart; do settings_change "$what"; done
for n in 8 9 10 11 12 13 14 15 16; do descriptors "$n"; done
signals
command -v setxkbmap >/dev/null && break_actions
off_display
echo "$passed passed, $failed failed"
inner=0
GUARD_INSIDE=lookup unshare -n -m bash -c 'ip link set lo up && ip addr add 127.0.0.2/8 dev lo 2>/dev/null; exec bash "$0" "$@"' \
  "$here/guard.sh" "$1" "$2" "$3" || inner=1
[ "$failed" -eq 0 ] && [ "$inner" = 0 ]
