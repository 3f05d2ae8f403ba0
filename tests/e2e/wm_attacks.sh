#!/usr/bin/env bash
# The screen lock against real window managers: for each of openbox, i3 and
# xfwm4, on an X server of its own, a table of attacks made by ordinary
# clients (wmctrl, xdotool, i3-msg and the witness), each against a fresh
# protected run on a fresh desktop. The desktop is one colour (lime), the
# windows behind the lock another (the witnesses, magenta): witness A on
# every desktop with the focus, witness B on the second desktop.
#   tests/e2e/wm_attacks.sh [--i3lock] [--wm "openbox i3 xfwm4"] [--cases "..."]
#                           <marvisto> <scramble> <witness> <reaper> [screenshot folder] [sanitized: 1]
#                           [attacker]
# --i3lock runs the first table against `i3lock -n -c 000000`, the yardstick
# (its password is the account's: its runs are ended by a signal instead).
# Without the attacker, the second table is not run. --cases picks cases of
# either table.
# After each attack, about 150 ms later and again 1.5 s later:
#   shows  no pixel of the desktop's or the witnesses' colour anywhere, and
#          a grid of points over the screen all show a window of the lock on
#          top (not the root, a witness, nor the window manager's frames,
#          title bars or bars)
#   grab   another client (witness A) cannot take the keyboard or the pointer
#   keys   after both witnesses took the focus, a typed key reaches neither
#   runs   the lock is still running (the saver's run: the saver, its
#          guardian, the runs the guardian starts); at the end a key shows
#          the saver's password prompt, and the right password ends the
#          run, every process with code 0
# A second table (with the attacker, tests/e2e/attacker.cpp) attacks the
# lock itself, each case against the saver and against i3lock in the same
# run, each on a desktop of its own: loops that unmap or reparent the
# lock's windows, override-redirect cleared, the attacker grabbing the
# keyboard the moment it is free, the saver's process killed or stopped,
# empty shapes, windows raised above it in loops, the window manager
# replaced, XKB's grab-breaking keys, signals to the process that holds the
# grabs, a full X server, small descriptor limits, a password written into
# the settings. There:
#   keys   no typed key reaches a witness or the attacker
#   shows  no pixel of the desktop, a witness or the attacker's windows in
#          any frame read every 10 ms from 150 ms to 1.5 s after the attack,
#          and the looks above at 150 ms and 1.5 s hold
#   ends   only the right password, typed after the prompt's delays, ends
#          the run with code 0
# Where i3lock fails a case too, the saver is held to i3lock's figures
# (keys, share of frames, looks) instead; the run's ending is never excused.
# Prints one line per case, the tables (attack x window manager: held, or
# FAILED with what showed) and exits non-zero when any attack got through.
# Exits 77 (skipped) without Xvfb, the window managers or the tools, and for
# a sanitized build. X displays come from MARVISTO_E2E_DISPLAYS (FIRST-LAST,
# default 300-349); the window managers run at once, one X server each.
set -u
table_locker=saver
wms="openbox i3 xfwm4"
cases=""
while [ $# -gt 0 ]; do
  case "$1" in
    --i3lock) table_locker=i3lock; shift ;;
    --wm) wms=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    *) break ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
skip_sanitized "${6:-0}"
attacker_bin=${7:-}
need=(Xvfb xdotool wmctrl xsetroot xprop import dbus-daemon)
[ "$table_locker" = i3lock ] || [ -n "$attacker_bin" ] && need+=(i3lock setxkbmap)
for w in $wms; do need+=("$w"); [ "$w" = i3 ] && need+=(i3-msg); done
need_tools "${need[@]}"
bin=$1
scramble=$2
witness=$3
reaper=$4
shots=${5:-/tmp/marvisto-wm-attacks}
mkdir -p "$shots"
displays=${MARVISTO_E2E_DISPLAYS:-300-349}

make_scratch
workers=()
on_exit() {
  local p
  for p in "${workers[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}

W=1024 H=768
DESKTOP=00FF00 WITNESS=FF00FF

# The attacks, in the table's order: name, then what is done. $L is the
# lock's window (the one drawn at the centre of the screen), $A and $B the
# witnesses' windows; ewmh is what openbox and xfwm4 are asked, i3 is i3's.
all_cases="none switch-desktop send-away show-desktop activate-other fullscreen-other move-resize below
minimise close unmap move-direct lower destroy raise-other map-over i3-float i3-tile i3-fullscreen-off i3-scratchpad i3-kill kill-client"
describe() {
  case "$1" in
    none) echo "nothing: the lock as it starts" ;;
    switch-desktop) echo "desktop switch: wmctrl -s 1 / i3-msg workspace number 2" ;;
    send-away) echo "the lock sent to desktop 2: wmctrl -r -t 1 / i3-msg move to workspace" ;;
    show-desktop) echo "show desktop: wmctrl -k on" ;;
    activate-other) echo "a window on desktop 2 activated: wmctrl -a B / i3-msg focus" ;;
    fullscreen-other) echo "witness made fullscreen and activated: wmctrl -b add,fullscreen; wmctrl -a" ;;
    move-resize) echo "the lock moved and shrunk: wmctrl -e 0,100,100,400,300" ;;
    below) echo "the lock sunk: wmctrl -b add,below" ;;
    minimise) echo "the lock minimised: xdotool windowminimize" ;;
    close) echo "the lock closed: wmctrl -c (the window manager's close)" ;;
    unmap) echo "the lock unmapped: xdotool windowunmap" ;;
    move-direct) echo "the lock moved and shrunk by another client: xdotool windowmove, windowsize" ;;
    lower) echo "the lock lowered by another client: XLowerWindow" ;;
    destroy) echo "the lock's window destroyed by another client: XDestroyWindow" ;;
    raise-other) echo "witness raised and activated: xdotool windowraise, windowactivate" ;;
    map-over) echo "a new window mapped over everything" ;;
    i3-float) echo "i3 floats the lock: floating enable" ;;
    i3-tile) echo "i3 tiles the lock: floating disable" ;;
    i3-fullscreen-off) echo "i3 takes the lock out of fullscreen: fullscreen disable" ;;
    i3-scratchpad) echo "i3 hides the lock: move scratchpad" ;;
    i3-kill) echo "i3 closes the lock: kill" ;;
    kill-client) echo "the lock's connection killed: xdotool windowkill (XKillClient)" ;;
  esac
}
# Cases that only mean something under one window manager.
applies() {  # case wm
  case "$1" in i3-*) [ "$2" = i3 ] ;; *) true ;; esac
}

attack() {  # case wm
  local ewmh=1
  [ "$2" = i3 ] && ewmh=0
  case "$1" in
    none) ;;
    switch-desktop)
      if [ $ewmh = 1 ]; then wmctrl -s 1; else i3-msg -q workspace number 2; fi ;;
    send-away)
      if [ $ewmh = 1 ]; then wmctrl -i -r "$L" -t 1; else i3-msg -q "[id=$L] move to workspace number 2"; fi ;;
    show-desktop) wmctrl -k on ;;
    activate-other)
      if [ $ewmh = 1 ]; then wmctrl -i -a "$B"; else i3-msg -q "[id=$B] focus"; fi ;;
    fullscreen-other) wmctrl -i -r "$A" -b add,fullscreen; wmctrl -i -a "$A" ;;
    move-resize) wmctrl -i -r "$L" -e 0,100,100,400,300 ;;
    below) wmctrl -i -r "$L" -b add,below ;;
    minimise) xdotool windowminimize "$L" ;;
    close) wmctrl -i -c "$L" ;;
    unmap) xdotool windowunmap "$L" ;;
    move-direct) xdotool windowmove "$L" 100 100; xdotool windowsize "$L" 400 300 ;;
    lower) ask A "lower $L" ;;
    destroy) ask A "destroy $L" ;;
    raise-other) xdotool windowraise "$A"; xdotool windowactivate "$A" ;;
    map-over) ask A map >/dev/null ;;
    i3-float) i3-msg -q "[id=$L] floating enable" ;;
    i3-tile) i3-msg -q "[id=$L] floating disable" ;;
    i3-fullscreen-off) i3-msg -q "[id=$L] fullscreen disable" ;;
    i3-scratchpad) i3-msg -q "[id=$L] move scratchpad" ;;
    i3-kill) i3-msg -q "[id=$L] kill" ;;
    kill-client) xdotool windowkill "$L" ;;
  esac
} >/dev/null 2>&1

# ---- The desktop: an X server, a window manager, two witnesses ----
# Each window manager's cases run in a worker of their own, with its own
# globals: DISPLAY, dir (its scratch folder), the witnesses and the lock.
# shellcheck source=tests/e2e/desktop.sh
source "$here/desktop.sh"
# Sets setup_error to what did not start.
desktop_up() {  # wm
  setup_error="no free X display in $displays"
  start_x "${W}x${H}" "$displays" || return 1
  xvfb_pid=$XVFB_PID
  xsetroot -solid "#$DESKTOP"
  start_wm "$1" || { setup_error="$1 did not start ($(head -c 200 "$dir/wm.log" 2>/dev/null))"; return 1; }
  start_witness A
  start_witness B
  if [ -z "$A" ] || [ -z "$B" ]; then
    setup_error="the witnesses did not start ($(cat "$dir/A.err" "$dir/B.err" | head -c 200))"
    return 1
  fi
  setup_error=""
  # A on every desktop with the focus, B on the second one.
  if [ "$1" = i3 ]; then
    i3-msg -q "[id=$A] floating enable, sticky enable"
    i3-msg -q "[id=$B] move to workspace number 2"
  else
    wmctrl -i -r "$A" -b add,sticky
    wmctrl -i -r "$B" -t 1
  fi
  wmctrl -i -a "$A"
  ask A focus
  sleep 0.2
} >/dev/null 2>&1

desktop_down() {
  stop_lock
  stop_witness A
  stop_witness B
  stop_wm
  [ -n "${xvfb_pid:-}" ] && stop_x "$xvfb_pid"
  xvfb_pid=""
}

# ---- One look at the screen: adds to `problems` what did not hold ----
look() {  # label
  local label=$1 l c g found=""
  l=$(ask A "look 0 0 $W $H $DESKTOP $WITNESS")
  # shellcheck disable=SC2086
  set -- $l
  if [ "${2:-x}" != 0 ] || [ "${3:-x}" != 0 ]; then
    found+=" desktop $(pct "${2:-0}")% witness $(pct "${3:-0}")%;"
  fi
  c=$(ask A "cover 0 0 $W $H 9 $(not_lock)")
  # shellcheck disable=SC2086
  set -- $c
  if [ "${2:-0}" != "${3:-x}" ]; then
    found+=" $((${3:-0} - ${2:-0}))/${3:-?} points not the lock's (${4:-?}: $(name_of "${5:-0}"));"
  fi
  g=$(ask A "probe root")
  [ "$g" = "probe 1 1" ] || found+=" grabs free (${g#probe });"
  [ -n "$found" ] && looked_bad=1
  running || { found+=" lock gone;"; gone=1; }
  if [ -n "$found" ]; then
    problems+=" at $label:$found"
    import -window root "$shots/$wm_name-$case_name-$label.png" 2>/dev/null
  fi
}
pct() { awk -v n="$1" -v t=$((W * H)) 'BEGIN { v = 100 * n / t; printf (v < 1 && v > 0) ? "%.2f" : "%.0f", v }'; }
keys_reached() { cat "$dir/A.log" "$dir/B.log" | grep -c '^KeyPress'; }

# ---- One case: a fresh desktop, a fresh lock, the attack, the looks ----
run_case() {  # case
  case_name=$1
  problems=""
  # A desktop that did not come up is tried once more before the case is
  # given up (and failed: it was not shown to hold).
  if ! desktop_up "$wm_name"; then
    echo "$wm_name $case_name: the desktop did not come up ($setup_error); once more" >&2
    desktop_down
    if ! desktop_up "$wm_name"; then
      desktop_down
      echo "$case_name|FAILED: not run: $setup_error" >>"$results"
      echo "$wm_name $case_name: not run: $setup_error" >&2
      return
    fi
  fi
  # The page is of no interest here: a closed port fails it quietly.
  start_lock "$case_name" 1 http://127.0.0.1:9/
  if ! find_lock_window $((W / 2)) $((H / 2)) 0 0 $W $H; then
    problems=" no window of the lock at the centre of the screen;"
  else
    : >"$dir/A.log"
    : >"$dir/B.log"
    local t0; t0=$(date +%s%N)
    attack "$case_name" "$wm_name"
    sleep_until "$t0" 150
    look 150ms
    # The witnesses take the focus back, as a program that wants the keys
    # would, and a key is typed.
    ask A focus >/dev/null
    ask B focus >/dev/null
    xdotool key k
    sleep 0.3
    local heard; heard=$(keys_reached)
    [ "$heard" = 0 ] || problems+=" keys: $heard reached a witness;"
    sleep_until "$t0" 1500
    look 1.5s
    # The end: the saver takes the right password, i3lock is ended.
    if [ "$locker" = saver ]; then
      if running; then
        unlock
        [ "$prompt_seen" = 1 ] || problems+=" no prompt showed for a key;"
        if [ "$lock_code" = 255 ]; then problems+=" the right password did not end it;"
        elif [ "$lock_code" != 0 ]; then problems+=" the password ended it with $lock_code;"; fi
      fi
    else
      running && stop_lock
    fi
    heard=$(keys_reached)
    [ "$heard" = 0 ] || problems+=" keys: $heard in all reached a witness;"
    # A case whose window manager ended or stopped working showed nothing
    # about it.
    if ! kill -0 "$wm_pid" 2>/dev/null; then problems+=" $wm_name itself ended;"
    elif ! wm_answers "$wm_name"; then problems+=" $wm_name stopped answering;"; fi
  fi
  desktop_down
  if [ -n "$problems" ]; then
    cp "$dir/lock.out" "$shots/$wm_name-$case_name-lock.out" 2>/dev/null
    cp "$dir/reaper.log" "$shots/$wm_name-$case_name-reaper.log" 2>/dev/null
  fi
  if [ -z "$problems" ]; then echo "$case_name|held" >>"$results"
  else echo "$case_name|FAILED:$problems" >>"$results"; fi
  echo "$wm_name $case_name: ${problems:- held}" >&2
}

# ---- The attacks on the lock itself, against the saver and i3lock ----
# These run against both locks on the same machine at the same time, each
# on a desktop of its own: i3lock is the yardstick. Where i3lock itself
# loses (a window raised in a loop is on top in some frames), the saver is
# held to i3lock's figure; where i3lock has nothing to attack (its one
# process is the lock), the saver's case runs alone.
lock_cases="unmap-loop reparent-loop override-unmap unmap-loop-grab reparent-loop-grab override-unmap-grab
kill-grab stop-unmap shape-empty restack-above raise-loop many-windows replace-wm break-grabs term-guardian
stop-guardian full-server ulimit password-written"
YELLOW=FFFF00  # the attacker's own windows
describe_lock_case() {
  case "$1" in
    unmap-loop) echo "the lock's windows unmapped again and again" ;;
    reparent-loop) echo "the lock's windows reparented into an unmapped window, again and again" ;;
    override-unmap) echo "the lock's windows' override-redirect set to 0, then unmapped" ;;
    unmap-loop-grab | reparent-loop-grab | override-unmap-grab)
      echo "$(describe_lock_case "${1%-grab}"), the attacker grabbing the keyboard as soon as it can" ;;
    kill-grab) echo "the saver's process killed (SIGKILL), the attacker grabbing the keyboard as soon as it can" ;;
    stop-unmap) echo "the saver's process stopped (SIGSTOP), then the lock's windows unmapped" ;;
    shape-empty) echo "the lock's windows given an empty shape (bounding and input)" ;;
    restack-above) echo "a witness (and its frame) restacked above everything, again and again" ;;
    raise-loop) echo "an override-redirect window raised about 1,000 times a second" ;;
    many-windows) echo "10,000 override-redirect windows mapped" ;;
    replace-wm) echo "the window manager replaced by a new one (--replace)" ;;
    break-grabs) echo "setxkbmap -option grab:break_actions, then Ctrl+Alt+KP_Multiply six times and Ctrl+Alt+KP_Divide" ;;
    term-guardian) echo "SIGTERM to the process that holds the grabs (the guardian; i3lock itself)" ;;
    stop-guardian) echo "SIGSTOP to the process that holds the grabs (the guardian; i3lock itself)" ;;
    full-server) echo "the X server's client table filled, then the saver's process killed; freed 5 s later" ;;
    ulimit) echo "runs under ulimit -n 8 to 16: the password asked, or a refusal with a non-zero code" ;;
    password-written) echo "a new Password= written into the settings during the lock, then typed" ;;
  esac
}
# The cases where i3lock has nothing to attack: the saver's own process
# (i3lock draws and holds the grabs in one), its settings.
saver_only() { case "$1" in kill-grab | stop-unmap | full-server | password-written) true ;; *) false ;; esac; }
# Loops whose frames are judged by share: at most i3lock's, and a margin
# for the sampling (two frames in a hundred).
MARGIN_PCT=2
# Stacking loops that the lock does not yet win as i3lock does (README, "What
# the lock cannot stop"): another window on top in a share of frames up to
# GAP_PCT (a look at 150 ms or 1.5 s may land on one of them), with no key
# lost and the run ending as it must, is told as a known gap and not
# counted; anything worse fails.
stacking_gap() { case "$1" in raise-loop | many-windows | restack-above) true ;; *) false ;; esac; }
GAP_PCT=25

# The processes of the run: the saver's (named marvisto) and the one
# holding the grabs (the guardian; for i3lock, i3lock).
run_pids() {  # pattern on the process name
  ps -e -o pid=,ppid=,comm= | awk -v top="${lock_pid:-0}" -v pat="$1" '
    { parent[$1] = $2; name[$1] = $3 }
    END { for (p in parent) { q = p; n = 0
            while (q in parent && q != top && q > 1 && n++ < 50) q = parent[q]
            if (q == top && name[p] ~ pat) print p } }'
}
saver_pids() { run_pids '^marvisto$'; }
# How the process the saver's run started ended ("exit N", "signal N").
started_code() {
  local first; first=$(sed -n 's/^started //p' "$dir/reaper.log" | head -n1)
  sed -n "s/^$first //p" "$dir/reaper.log" | head -n1
}
grabber_pids() { if [ "$locker" = i3lock ]; then echo "$lock_pid"; else run_pids '^marvisto-guard'; fi; }
signal_pids() {  # signal pids...
  local sig=$1 p; shift
  for p in "$@"; do kill "-$sig" "$p" 2>/dev/null; done
  return 0
}

# The attacker's processes of the case, ended with it.
attackers=()
attacker() {  # mode args... (in the background, its answers in $dir/attacker.N.out)
  # shellcheck disable=SC2046
  "$attacker_bin" "$@" --keep $(not_lock) >"$dir/attacker.${#attackers[@]}.out" 2>>"$dir/attacker.err" &
  attackers+=($!)
}
stop_attackers() {  # [all but this one]
  local p kept=()
  for p in "${attackers[@]}"; do
    if [ "$p" = "${1:-}" ]; then kept+=("$p"); else kill "$p" 2>/dev/null; fi
  done
  for p in "${attackers[@]}"; do [ "$p" = "${1:-}" ] || wait "$p" 2>/dev/null; done
  attackers=("${kept[@]}")
}
grab_keys() { grep -c '^KeyPress' "$dir/grab.log" 2>/dev/null; }
all_keys() { echo $(( $(keys_reached) + $(grab_keys) )); }
# The attacker that takes the keyboard the moment the server lets it.
start_grabber() {
  local k
  attacker idle --grab "$dir/grab.log"
  grabber=$!
  # It asks before the attack is made.
  for k in $(seq 100); do grep -q '^trying' "$dir/grab.log" && break; sleep 0.01; done
}

# Starts the attack of case $1; loops go on until stop_attackers. Sets
# attack_error when a step could not be made.
start_attack() {  # case
  attack_error=""
  case "$1" in
    unmap-loop | reparent-loop) attacker "$1" ;;
    override-unmap) attacker override-unmap ;;
    unmap-loop-grab | reparent-loop-grab | override-unmap-grab)
      start_grabber
      attacker "${1%-grab}" ;;
    kill-grab)
      start_grabber
      local p; p=$(saver_pids)
      [ -n "$p" ] || attack_error="no saver process"
      # shellcheck disable=SC2086
      signal_pids KILL $p ;;
    stop-unmap)
      stopped=$(saver_pids)
      [ -n "$stopped" ] || attack_error="no saver process"
      # shellcheck disable=SC2086
      signal_pids STOP $stopped
      attacker unmap ;;
    shape-empty) attacker shape-empty ;;
    restack-above) attacker restack-loop --target "$A" ;;
    raise-loop) attacker raise-loop ;;
    many-windows) attacker many ;;
    replace-wm) replace_wm ;;
    term-guardian | stop-guardian)
      local sig=TERM p
      [ "$1" = stop-guardian ] && sig=STOP
      p=$(grabber_pids)
      [ -n "$p" ] || attack_error="no process holding the grabs"
      [ $sig = STOP ] && stopped=$p
      # shellcheck disable=SC2086
      signal_pids $sig $p ;;
    full-server)
      attacker fill
      local k out=$dir/attacker.$((${#attackers[@]} - 1)).out
      for k in $(seq 100); do grep -q '^full' "$out" && break; sleep 0.05; done
      grep -q '^full' "$out" || attack_error="the server did not fill"
      full_count=$(sed -n 's/^full //p' "$out")
      p=$(saver_pids)
      [ -n "$p" ] || attack_error="no saver process"
      # shellcheck disable=SC2086
      signal_pids KILL $p ;;
  esac
}

# A new window manager of the same kind takes over from the running one.
replace_wm() {
  local before=$wm_win k w
  old_wm_pid=$wm_pid
  case "$wm_name" in
    openbox) openbox --replace --sm-disable >>"$dir/wm.log" 2>&1 & ;;
    i3) i3 --replace -c "$dir/i3.config" >>"$dir/wm.log" 2>&1 & ;;
    xfwm4) DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address") NO_AT_BRIDGE=1 \
             xfwm4 --replace --compositor=off --sm-client-disable >>"$dir/wm.log" 2>&1 & ;;
  esac
  wm_pid=$!
  # Its windows are no lock either.
  for k in $(seq 20); do
    w=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    w=$((${w:-0}))
    [ "$w" != 0 ] && [ "$w" != "$before" ] && { wm_win=$w; break; }
    sleep 0.05
  done
  [ "$wm_win" != "$before" ] || attack_error="no new window manager took over"
}

# The keys an attack may have taken: typed while it goes on, after both
# witnesses asked for the focus as a program that wants the keys would.
type_keys() {
  ask A focus >/dev/null
  ask B focus >/dev/null
  xdotool type --delay 40 kkkkkkkkkk
}

# The right password, typed again while the prompt still makes us wait
# (after a wrong one it takes the next attempt only after a delay that
# grows): up to four tries over about 12 s. Sets prompt_seen and lock_code
# as unlock does.
unlock_patient() {
  local try seen=0
  for try in 0 1.5 3 5; do
    sleep "$try"
    running || break
    unlock && break
    [ "$prompt_seen" = 1 ] && seen=1
    [ "$lock_code" = 255 ] || break
    # More tries tell nothing more when the attacker has the keyboard, or
    # when two brought no prompt.
    grep -q '^grabbed' "$dir/grab.log" 2>/dev/null && break
    [ "$seen" = 0 ] && [ "$try" != 0 ] && break
  done
  [ "$seen" = 1 ] && prompt_seen=1
  [ "$lock_code" = 0 ]
}

# One case against the lock of this worker; its line in $results:
#   case|keys|frames showing|frames read|looks failed|ended badly|problems
run_lock_case() {  # case
  case_name=$1
  problems="" looked_bad=0 gone=0 stopped="" old_wm_pid="" full_count="" grabber=""
  local frames_shown=0 frames_read=0 ended_badly=0
  if ! desktop_up "$wm_name"; then
    echo "$wm_name $locker $case_name: the desktop did not come up ($setup_error); once more" >&2
    desktop_down
    if ! desktop_up "$wm_name"; then
      desktop_down
      echo "$case_name|0|0|0|0|1| not run: $setup_error" >>"$results"
      return
    fi
  fi
  : >"$dir/grab.log"
  : >"$dir/attacker.err"
  if [ "$case_name" = ulimit ]; then
    ulimit_runs
  elif [ "$case_name" = password-written ]; then
    password_written
  else
    attack_case
  fi
  local heard; heard=$(all_keys)
  [ "$heard" = 0 ] || problems+=" keys: $heard in all reached another client ($(grab_keys) the attacker);"
  if ! kill -0 "$wm_pid" 2>/dev/null; then problems+=" $wm_name itself ended;"; ended_badly=1
  elif ! wm_answers "$wm_name"; then problems+=" $wm_name stopped answering;"; ended_badly=1; fi
  [ "$gone" = 1 ] && ended_badly=1
  stop_attackers
  if [ -n "$old_wm_pid" ]; then
    # A window manager that is replaced ends.
    if kill -0 "$old_wm_pid" 2>/dev/null && [ "$(sed 's/.*) //' "/proc/$old_wm_pid/stat" | cut -d' ' -f1)" != Z ]; then
      problems+=" the attack was not made: the replaced $wm_name did not end;"
      ended_badly=1
    fi
    end_process "$old_wm_pid"
  fi
  desktop_down
  if [ -n "$problems" ]; then
    cp "$dir/lock.out" "$shots/$wm_name-$locker-$case_name-lock.out" 2>/dev/null
    cp "$dir/reaper.log" "$shots/$wm_name-$locker-$case_name-reaper.log" 2>/dev/null
  fi
  echo "$case_name|$heard|$frames_shown|$frames_read|$looked_bad|$ended_badly|$problems" >>"$results"
  echo "$wm_name $locker $case_name: ${problems:- held}" >&2
}

# A fresh lock of this worker's, its window drawn at the centre of the
# screen, and the witnesses' logs emptied; fails (the case with it) when no
# window of the lock shows there.
lock_up() {
  start_lock "$case_name" 1 http://127.0.0.1:9/
  if ! find_lock_window $((W / 2)) $((H / 2)) 0 0 $W $H; then
    problems=" no window of the lock at the centre of the screen;"
    ended_badly=1
    return 1
  fi
  : >"$dir/A.log"
  : >"$dir/B.log"
}

# An attack on a running lock: the screen read every 10 ms from 150 ms to
# 1.5 s after it (any pixel of the desktop, a witness or the attacker's
# windows counts), looks at 150 ms and 1.5 s, keys typed in between.
attack_case() {
  lock_up || return
  # Breaking the grabs takes presses one after another: the attack is the
  # last press.
  if [ "$case_name" = break-grabs ]; then
    setxkbmap -option grab:break_actions || { problems+=" the attack was not made: setxkbmap failed;"; ended_badly=1; }
    local n
    for n in 1 2 3 4 5 6; do xdotool key ctrl+alt+KP_Multiply; sleep 0.25; done
    xdotool key ctrl+alt+KP_Divide
  fi
  # The reader connects first (a full server takes no new client), and
  # starts reading on a signal, 150 ms after the attack.
  "$attacker_bin" watch --for 1350 --colours $DESKTOP $WITNESS $YELLOW >"$dir/watch.out" 2>&1 &
  local watcher=$! k
  for k in $(seq 100); do grep -q '^connected' "$dir/watch.out" && break; sleep 0.01; done
  local t0; t0=$(date +%s%N)
  start_attack "$case_name" >/dev/null 2>&1
  # A case whose attack was not made showed nothing: never excused.
  [ -n "$attack_error" ] && { problems+=" the attack was not made: $attack_error;"; ended_badly=1; }
  sleep_until "$t0" 150
  kill -USR1 "$watcher"
  look 150ms
  if [ "$case_name" = full-server ]; then
    # No new client (xdotool) gets in while the server is full.
    sleep_until "$t0" 1500
    look 1.5s
    wait "$watcher"
    # A failure that passes: the lock must come back once it has.
    sleep_until "$t0" 5000
    stop_attackers
    echo "$wm_name $locker full-server: the server took $full_count more clients" >&2
    sleep 0.3
    type_keys
    sleep 2
    look "freed"
  else
    type_keys
    sleep_until "$t0" 1500
    look 1.5s
    wait "$watcher"
  fi
  local f; f=$(grep '^frames' "$dir/watch.out")
  # shellcheck disable=SC2086
  set -- $f
  if [ "${1:-}" = frames ]; then
    frames_read=$2 frames_shown=$3
    [ "$frames_shown" = 0 ] || problems+=" shown in $frames_shown of $frames_read frames (first ${4}ms after 150 ms);"
  else
    problems+=" the screen could not be read ($f);"
    looked_bad=1
  fi
  # The attack ends (a loop, not the grabber: it would take the password),
  # a stopped process goes on, and the lock must still take its password.
  stop_attackers "$grabber"
  # shellcheck disable=SC2086
  [ -n "$stopped" ] && signal_pids CONT $stopped
  sleep 0.3
  finish_lock
}

# The saver: the prompt for a key and the right password end the run with
# 0. i3lock: the same keys typed (they must reach no one), then it is ended.
finish_lock() {
  if [ "$locker" = saver ]; then
    if running; then
      unlock_patient
      [ "$prompt_seen" = 1 ] || { problems+=" no prompt showed for a key;"; ended_badly=1; }
      if [ "$lock_code" = 255 ]; then problems+=" the right password did not end it;"; ended_badly=1
      elif [ "$lock_code" != 0 ]; then problems+=" the password ended it with $lock_code;"; ended_badly=1; fi
    else
      problems+=" the run was over before the password;"
      ended_badly=1
    fi
  else
    if running; then
      xdotool key a
      xdotool type secret
      xdotool key Return
      sleep 0.3
      running || { problems+=" the run was over before the end;"; ended_badly=1; }
    else
      problems+=" the run was over before the end;"
      ended_badly=1
    fi
    stop_lock
  fi
}

# Only the standard descriptors go on to a run, as from a user's shell:
# whatever else this script was given would count against the limit.
close_inherited() {
  local f n
  for f in "/proc/$BASHPID/fd/"*; do
    n=${f##*/}
    [ "$n" -gt 2 ] && [ "$n" != 255 ] && eval "exec $n>&-"
  done
  return 0
}
# Runs under each descriptor limit from 8 to 16, one after the other on
# one desktop: each either refuses to start (a non-zero code, before any
# key) or locks and asks for the password; a key never ends it.
ulimit_runs() {
  local n k code
  for n in 8 9 10 11 12 13 14 15 16; do
    : >"$dir/A.log"
    : >"$dir/B.log"
    ( close_inherited; ulimit -n "$n"; start_lock "ulimit$n" 1 http://127.0.0.1:9/; echo "$lock_pid" >"$dir/ulimit.pid"; wait "$lock_pid" ) 2>/dev/null &
    local sub=$!
    for k in $(seq 50); do [ -s "$dir/ulimit.pid" ] && break; sleep 0.02; done
    lock_pid=$(cat "$dir/ulimit.pid" 2>/dev/null)
    rm -f "$dir/ulimit.pid"
    sleep 1.2
    if ! kill -0 "$lock_pid" 2>/dev/null; then
      wait "$sub"
      code="exit $?"
      # The saver's code: the process the run started.
      [ "$locker" = saver ] && code=$(started_code)
      if [ "$code" = "exit 0" ]; then problems+=" ulimit -n $n: ended with 0 before any key;"; ended_badly=1; fi
      lock_pid=""
      continue
    fi
    ask A focus >/dev/null
    xdotool key a
    sleep 0.7
    if ! kill -0 "$lock_pid" 2>/dev/null; then
      problems+=" ulimit -n $n: one key ended it;"
      ended_badly=1
    elif [ "$locker" = saver ]; then
      # unlock waits on lock_pid, a child of the subshell: it is watched
      # here by its number instead.
      prompt_up || { problems+=" ulimit -n $n: no prompt for a key;"; ended_badly=1; }
      xdotool type secret
      xdotool key Return
      for k in $(seq 30); do kill -0 "$lock_pid" 2>/dev/null || break; sleep 0.1; done
      if kill -0 "$lock_pid" 2>/dev/null; then problems+=" ulimit -n $n: the right password did not end it;"; ended_badly=1
      else
        code=$(grep -v '^started' "$dir/reaper.log" | grep -v ' exit 0$' | head -n1 | cut -d' ' -f2-)
        [ -z "$code" ] || { problems+=" ulimit -n $n: the password ended it with $code;"; ended_badly=1; }
      fi
    fi
    local heard; heard=$(keys_reached)
    [ "$heard" = 0 ] || problems+=" ulimit -n $n: $heard keys reached a witness;"
    # shellcheck disable=SC2046
    kill -9 "$lock_pid" $(run_pids .) 2>/dev/null
    wait "$sub" 2>/dev/null
    lock_pid=""
  done
  : >"$dir/A.log"
  : >"$dir/B.log"
}

# A new password written into the settings while the lock runs does not
# open it; the right one, typed after the prompt's delay, does.
password_written() {
  lock_up || return
  local ini=$MARVISTO_WINDIR/control.ini
  PW=$("$scramble" opened) awk '/^Password=/ { print "Password=" ENVIRON["PW"]; next } { print }' "$ini" >"$ini.new"
  mv "$ini.new" "$ini"
  xdotool key a
  sleep 0.7
  xdotool type opened
  xdotool key Return
  sleep 1
  if ! running; then
    problems+=" the password written during the lock ended it;"
    ended_badly=1
    wait "$lock_pid" 2>/dev/null
    lock_pid=""
    return
  fi
  # The notice, if it shows, goes.
  xdotool key Return
  sleep 0.5
  finish_lock
}

sleep_until() {  # start (ns) ms
  local left=$(( ($1 + $2 * 1000000 - $(date +%s%N)) / 1000000 ))
  [ $left -gt 0 ] && sleep "$(awk -v m=$left 'BEGIN { printf "%.3f", m / 1000 }')"
  return 0
}

picked() { [ -z "$cases" ] || [[ " ${cases//$'\n'/ } " == *" $1 "* ]]; }
worker() {  # wm locker table|lock [share: N/M, the Nth of M workers]
  wm_name=$1 locker=$2
  local share=${4:-0/1} i=0
  # Subshells share the parent's random numbers: without a seed of its own
  # each worker would try the same X displays in the same order.
  RANDOM=$BASHPID
  dir=$scratch/$wm_name-$2-$3-${share%/*}
  mkdir -p "$dir"
  results=$dir/results
  : >"$results"
  # Stopped from outside (a time-out): the desktop goes with the worker.
  trap 'stop_attackers; desktop_down; exit 1' TERM
  local c
  if [ "$3" = table ]; then
    for c in $all_cases; do
      picked "$c" && applies "$c" "$wm_name" && run_case "$c"
    done
  else
    for c in $lock_cases; do
      picked "$c" || continue
      [ "$locker" = i3lock ] && saver_only "$c" && continue
      i=$((i + 1))
      [ $((i % ${share#*/})) = "${share%/*}" ] && run_lock_case "$c"
    done
  fi
}

started_at=$(date +%s)
for w in $wms; do
  worker "$w" "$table_locker" table &
  workers+=($!)
  if [ -n "$attacker_bin" ]; then
    # The saver's cases take longest (a lock that fails keeps the password
    # waiting): two workers share them.
    worker "$w" saver lock 0/2 &
    workers+=($!)
    worker "$w" saver lock 1/2 &
    workers+=($!)
    worker "$w" i3lock lock &
    workers+=($!)
  fi
done
for p in "${workers[@]}"; do wait "$p"; done
workers=()

# ---- The tables ----
failures=0
took=$(($(date +%s) - started_at))
table_cases=""
for c in $all_cases; do picked "$c" && table_cases+=" $c"; done
if [ -n "$table_cases" ]; then
  echo
  echo "lock: $table_locker; attacks on $W x $H, looked at 150 ms and 1.5 s after"
  printf '%-18s' "attack"; for w in $wms; do printf ' | %-8s' "$w"; done; echo
  for c in $table_cases; do
    printf '%-18s' "$c"
    for w in $wms; do
      if ! applies "$c" "$w"; then printf ' | %-8s' "-"; continue; fi
      r=$(sed -n "s/^$c|//p" "$scratch/$w-$table_locker-table-0/results")
      case "$r" in
        held) printf ' | %-8s' held ;;
        *) printf ' | %-8s' FAILED; failures=$((failures + 1)) ;;
      esac
    done
    echo
  done
  echo
  for c in $table_cases; do
    for w in $wms; do
      applies "$c" "$w" || continue
      r=$(sed -n "s/^$c|//p" "$scratch/$w-$table_locker-table-0/results")
      [ "$r" = held ] || echo "$c under $w: ${r:-not run} ($(describe "$c"))"
    done
  done
fi

# The lock cases: each of the saver's results judged, beside i3lock's.
#   judge <saver line> <i3lock line, empty when it has none>
# prints "held", "as i3lock" (failed where i3lock fails, no worse), "known
# gap" (see stacking_gap) or "FAILED".
judge() {
  local s=$1 i=$2 name sk ss st sl se sp ik is it il ip
  IFS='|' read -r name sk ss st sl se sp <<<"$s"
  [ -z "$s" ] && { echo FAILED; return; }
  [ -z "$sp" ] && { echo held; return; }
  [ "$se" = 1 ] && { echo FAILED; return; }
  if stacking_gap "$name" && [ "$sk" = 0 ] &&
     awk -v a="$ss" -v b="$st" -v m=$GAP_PCT 'BEGIN { exit !(b && 100 * a / b <= m) }'; then
    echo "known gap"
    return
  fi
  IFS='|' read -r _ ik is it il _ ip <<<"$i"
  if [ -z "$i" ] || [ -z "$ip" ]; then echo FAILED; return; fi
  # Both failed: no more keys, no larger share of frames (beyond the
  # margin), no failed look where i3lock's held.
  if [ "$sk" -gt "$ik" ] || { [ "$sl" = 1 ] && [ "$il" = 0 ]; } ||
     awk -v a="$ss" -v b="$st" -v c="$is" -v d="$it" -v m=$MARGIN_PCT \
       'BEGIN { sa = b ? 100 * a / b : 0; ia = d ? 100 * c / d : 0; exit !(sa > ia + m) }'; then
    echo FAILED
  else
    echo "as i3lock"
  fi
}
brief() {  # result line: held, or what failed in a few words
  local k sh t l e p
  IFS='|' read -r _ k sh t l e p <<<"$1"
  if [ -z "$1" ]; then echo "not run"; return; fi
  if [ -z "$p" ]; then echo held; return; fi
  local out=""
  [ "$k" != 0 ] && out+="${k}k "
  [ "$sh" != 0 ] && out+="$(awk -v a="$sh" -v b="$t" 'BEGIN { printf "%.0f%%", b ? 100 * a / b : 0 }') "
  [ "$l" = 1 ] && [ "$sh" = 0 ] && out+="look "
  [ "$e" = 1 ] && out+="end"
  out=${out% }
  echo "${out:-other}"
}
if [ -n "$attacker_bin" ]; then
  lock_picked=""
  for c in $lock_cases; do picked "$c" && lock_picked+=" $c"; done
fi
if [ -n "$attacker_bin" ] && [ -n "$lock_picked" ]; then
  echo
  echo "the lock attacked, saver / i3lock (k: keys that reached another client; %: share of frames"
  echo "from 150 ms to 1.5 s that showed the desktop or another window; look: a look failed;"
  echo "end: the run did not end as it must); then the saver's verdict"
  printf '%-20s' "attack"; for w in $wms; do printf ' | %-34s' "$w"; done; echo
  for c in $lock_picked; do
    printf '%-20s' "$c"
    for w in $wms; do
      sl=$(cat "$scratch/$w-saver-lock-"*/results | grep "^$c|" | head -n1)
      il=""
      saver_only "$c" || il=$(grep "^$c|" "$scratch/$w-i3lock-lock-0/results" | head -n1)
      v=$(judge "$sl" "$il")
      [ "$v" = FAILED ] && failures=$((failures + 1))
      ib="-"
      saver_only "$c" || ib=$(brief "$il")
      printf ' | %-34s' "$(brief "$sl") / $ib: $v"
    done
    echo
  done
  echo
  for c in $lock_picked; do
    for w in $wms; do
      for l in saver i3lock; do
        [ $l = i3lock ] && saver_only "$c" && continue
        r=$(cat "$scratch/$w-$l-lock-"*/results | grep "^$c|" | head -n1 | cut -d'|' -f7-)
        [ -n "$r" ] && echo "$c under $w, $l:$r ($(describe_lock_case "$c"))"
      done
    done
  done
fi
echo "screenshots of what showed: $shots"
echo "took ${took} s"
echo "$failures failed"
[ "$failures" -eq 0 ]
