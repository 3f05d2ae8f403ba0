# shellcheck shell=bash disable=SC2154,SC2034
# Sourced after lib.sh by the end-to-end scripts that run a lock on a desktop
# of their own (wm_attacks.sh, monitors.sh): the lock itself, the saver or
# i3lock, told apart from the witnesses and the window manager (lib.sh).
# The caller sets: dir (a scratch folder), witness, and for the saver bin,
# scramble and reaper (tests/e2e/reaper.cpp: a protected run is the saver,
# its guardian and the runs the guardian starts, and the reaper outlives
# them all); locker is "saver" or "i3lock"; DISPLAY is the X server's.

# The client part of window $1's id (empty when the witness did not answer).
client_of() { ask A "client $1" | awk '$1 == "client" {print $2}'; }
same_client() { local a b; a=$(client_of "$1"); b=$(client_of "$2"); [ -n "$a" ] && [ "$a" = "$b" ]; }

# Starts a fresh protected run: the saver with its own settings folder
# (Speed $2, page $3) and password "secret", under the reaper, or i3lock;
# sets lock_pid (the reaper's, or i3lock's).
start_lock() {  # name speed page
  if [ "$locker" = i3lock ]; then
    i3lock -n -c 000000 >"$dir/lock.out" 2>&1 &
  else
    export MARVISTO_WINDIR=$dir/windir.$1 XDG_RUNTIME_DIR=$dir/runtime.$1
    rm -rf "$MARVISTO_WINDIR" "$XDG_RUNTIME_DIR"
    mkdir -p "$MARVISTO_WINDIR"
    # A copy count of its own: another saver on this machine must not make
    # this one a second copy (which ends at once).
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=$2" "PWProtected=1" "QuoteHost=$3" \
      "[ScreenSaver]" "Password=$("$scramble" secret)" >"$MARVISTO_WINDIR/control.ini"
    : >"$dir/reaper.log"
    "$reaper" "$dir/reaper.log" "$bin" /s >"$dir/lock.out" 2>&1 &
  fi
  lock_pid=$!
}
# Some process of the run is left.
running() { [ -n "${lock_pid:-}" ] && kill -0 "$lock_pid" 2>/dev/null; }
# The saver's password prompt is up: its title bar, navy, shows.
prompt_up() { [ "$(ask A "look 0 0 $W $H 000080" | awk '{print ($2 >= 2000)}')" = 1 ]; }
# Types the password into a fresh prompt of the saver (a prompt already up
# is cancelled first: it may hold keys typed before) and waits up to 3 s
# for every process of the run to end; sets prompt_seen (1 when the prompt
# showed for the key that opens it: the saver is drawn on top and gets the
# keys) and lock_code: 0 when all that ended on the password ended with 0,
# else the first other end ("exit N", "signal N"), 255 when some process
# did not end.
unlock() {
  local n=30 mark
  if prompt_up; then
    xdotool key Escape
    sleep 0.5
  fi
  xdotool key a
  sleep 0.7
  prompt_seen=0
  prompt_up && prompt_seen=1
  mark=$(wc -l <"$dir/reaper.log")
  xdotool type secret
  xdotool key Return
  while [ $n -gt 0 ] && running; do sleep 0.1; n=$((n - 1)); done
  if running; then lock_code=255; return 1; fi
  wait "$lock_pid"
  lock_pid=""
  lock_code=$(tail -n +"$((mark + 1))" "$dir/reaper.log" | grep -v '^started' | grep -v ' exit 0$' |
    head -n1 | cut -d' ' -f2-)
  lock_code=${lock_code:-0}
  [ "$lock_code" = 0 ]
}
# Ends every process of the run: the reaper's children, again as the ones
# whose parent died come to it, until the reaper itself has ended.
stop_lock() {
  [ -n "${lock_pid:-}" ] || return 0
  local k
  if [ "$locker" = i3lock ]; then
    kill -9 "$lock_pid" 2>/dev/null
  else
    for k in $(seq 50); do
      kill -0 "$lock_pid" 2>/dev/null || break
      pkill -9 -P "$lock_pid" 2>/dev/null
      sleep 0.1
    done
    kill -9 "$lock_pid" 2>/dev/null
  fi
  wait "$lock_pid" 2>/dev/null
  lock_pid=""
}
# The windows whose clients are not the lock: the witnesses', the window
# manager's. A point shows the lock when the window on top there is of no
# such client and not the root.
not_lock() {
  local n out=""
  for n in A B; do [ -n "${!n:-}" ] && out+=" ${!n}"; done
  [ "${wm_win:-0}" = 0 ] || out+=" $wm_win"
  echo "$out"
}

# The lock's window: the one drawn at ($1, $2), once it is no witness's, no
# window manager's and not the root; sets L. Then up to 5 s for the lock to
# cover the rectangle $3 $4 $5 $6 and take the grabs (a lock that never gets
# there is failed by the checks that follow).
find_lock_window() {  # x y  left top width height
  local k top mine others=" " w
  for w in $(not_lock); do others+="$(client_of "$w") "; done
  L=0
  for k in $(seq 50); do
    top=$(ask A "top $1 $2" | awk '$1 == "top" {print $2}')
    mine=""
    [ -n "$top" ] && [ "$top" != 0 ] && mine=$(client_of "$top")
    if [ -n "$mine" ] && [[ "$others" != *" $mine "* ]]; then
      L=$top
      break
    fi
    sleep 0.1
  done
  [ "$L" != 0 ] || return 1
  for k in $(seq 50); do
    [ "$(ask A "cover $3 $4 $5 $6 9 $(not_lock)" | awk '{print ($2 == $3)}')" = 1 ] &&
      [ "$(ask A 'probe root')" = "probe 1 1" ] && break
    sleep 0.1
  done
  return 0
}
# What a window is, for the record.
name_of() {
  if [ "$1" = 0 ]; then echo "root"
  elif [ -n "${A:-}" ] && same_client "$1" "$A"; then echo "witness"
  elif [ -n "${B:-}" ] && same_client "$1" "$B"; then echo "witness"
  elif [ "$wm_win" != 0 ] && same_client "$1" "$wm_win"; then echo "window manager"
  else printf '0x%x\n' "$1"; fi
}
