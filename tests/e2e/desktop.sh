# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by the end-to-end scripts that run a lock on a desktop of their own
# (wm_attacks.sh, monitors.sh): a window manager, witnesses (another program
# on the display: witness.cpp) and the lock itself, the saver or i3lock.
# The caller sets: dir (a scratch folder), witness, and for the saver bin,
# scramble and reaper (tests/e2e/reaper.cpp: a protected run is the saver,
# its guardian and the runs the guardian starts, and the reaper outlives
# them all); locker is "saver" or "i3lock"; DISPLAY is the X server's.

# Starts window manager $1 (openbox, i3, xfwm4; "none" for none) and waits
# until it answers (fails when it does not); sets wm_pid and wm_win, a
# window of its own client (its frames and bars are no lock), 0 when there
# is none.
start_wm() {
  wm_pid="" wm_win=0 bus_pid=""
  case "$1" in
    none) return 0 ;;
    openbox) openbox --sm-disable >"$dir/wm.log" 2>&1 & ;;
    xfwm4)
      # xfwm4 reads its settings over a session bus and ends without one:
      # a bus of its own, which goes with it (and no accessibility bus).
      local k
      : >"$dir/bus.address"
      dbus-daemon --session --nofork --nopidfile --print-address=1 >"$dir/bus.address" 2>/dev/null &
      bus_pid=$!
      for k in $(seq 100); do [ -s "$dir/bus.address" ] && break; sleep 0.02; done
      DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address") NO_AT_BRIDGE=1 \
        xfwm4 --compositor=off --sm-client-disable >"$dir/wm.log" 2>&1 & ;;
    i3)
      # No bar, no wizard: the windows and the workspaces alone. (A file
      # without the first line is taken for an old one and given a bar.)
      printf '%s\n' "# i3 config file (v4)" "font fixed" "focus_follows_mouse no" >"$dir/i3.config"
      i3 -c "$dir/i3.config" >"$dir/wm.log" 2>&1 & ;;
  esac
  wm_pid=$!
  local n up=0
  for n in $(seq 100); do
    if [ "$1" = i3 ]; then i3-msg -t get_version >/dev/null 2>&1 && up=1
    else wmctrl -m >/dev/null 2>&1 && up=1; fi
    [ $up = 1 ] && break
    sleep 0.05
  done
  wm_win=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  wm_win=$((${wm_win:-0}))
  [ $up = 1 ] && kill -0 "$wm_pid" 2>/dev/null
}

# Window manager $1 still does its work: i3 answers on its socket; openbox
# and xfwm4 carry out a switch to another desktop (the third, or the second
# from the third).
current_desktop() { xprop -root -notype _NET_CURRENT_DESKTOP 2>/dev/null | awk '{print $NF}'; }
wm_answers() {
  local k to=2
  case "$1" in
    none) return 0 ;;
    i3) timeout 2 i3-msg -t get_version >/dev/null 2>&1 ;;
    *)
      [ "$(current_desktop)" = 2 ] && to=1
      wmctrl -s "$to" >/dev/null 2>&1
      for k in $(seq 20); do
        [ "$(current_desktop)" = "$to" ] && return 0
        sleep 0.05
      done
      return 1 ;;
  esac
}

# Ends child process $1: asked to, then, if it has not ended within 2 s (an
# xfwm4 that hangs, as one was seen to, never does), killed.
end_process() {
  local k state
  kill "$1" 2>/dev/null
  for k in $(seq 20); do
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
stop_wm() {
  local p
  for p in "${wm_pid:-}" "${bus_pid:-}"; do
    [ -n "$p" ] && end_process "$p"
  done
  wm_pid="" bus_pid=""
}

# Witness $1 (a name: A, B): its log of keys and buttons, its command pipe,
# its answers; sets $1 to its window and wpid_$1 to its process.
start_witness() {
  local n=$1 k
  : >"$dir/$n.log"
  : >"$dir/$n.out"
  rm -f "$dir/$n.cmd"
  mkfifo "$dir/$n.cmd"
  "$witness" "$dir/$n.log" "$dir/$n.cmd" >"$dir/$n.out" 2>"$dir/$n.err" &
  eval "wpid_$n=$!"
  # Up to 10 s: on a loaded machine a window manager just started can take
  # seconds to map its first window (the witness asks again meanwhile).
  for k in $(seq 100); do grep -q '^ready' "$dir/$n.out" && break; sleep 0.1; done
  eval "$n=\$(sed -n 's/^ready //p' \"\$dir/\$n.out\")"
}
stop_witness() {
  local p
  timeout 2 sh -c "echo quit > '$dir/$1.cmd'" 2>/dev/null
  eval "p=\${wpid_$1:-}"
  [ -n "$p" ] && end_process "$p"
  rm -f "$dir/$1.cmd"
  eval "wpid_$1="
}
# Sends witness $1 one command and prints its answer: the first new line
# that begins with the command's word (a late answer to an earlier command
# is not taken for this one's). Fails after 2 s without one.
ask() {
  local out=$dir/$1.out before word=${2%% *} k line
  before=$(wc -l <"$out")
  timeout 2 sh -c "echo '$2' > '$dir/$1.cmd'" || return 1
  for k in $(seq 100); do
    if [ "$(wc -l <"$out")" -gt "$before" ]; then
      line=$(tail -n +"$((before + 1))" "$out" | grep -m1 "^$word")
      [ -n "$line" ] && { echo "$line"; return 0; }
    fi
    sleep 0.02
  done
  return 1
}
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
