#!/usr/bin/env bash
# The screen lock against real window managers: for each of openbox, i3 and
# xfwm4, on an X server of its own, a table of attacks made by ordinary
# clients (wmctrl, xdotool, i3-msg and the witness), each against a fresh
# protected run on a fresh desktop. The desktop is one colour (lime), the
# windows behind the lock another (the witnesses, magenta): witness A on
# every desktop with the focus, witness B on the second desktop.
#   tests/e2e/wm_attacks.sh [--i3lock] [--wm "openbox i3 xfwm4"] [--cases "..."]
#                           <marvisto> <scramble> <witness> <reaper> [screenshot folder] [sanitized: 1]
# --i3lock runs the same table against `i3lock -n -c 000000`, the yardstick
# (its password is the account's: its runs are ended by a signal instead).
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
# Prints one line per case, the table (attack x window manager: held, or
# FAILED with what showed) and exits non-zero when any attack got through.
# Exits 77 (skipped) without Xvfb, the window managers or the tools, and for
# a sanitized build. X displays come from MARVISTO_E2E_DISPLAYS (FIRST-LAST,
# default 300-349); the window managers run at once, one X server each.
set -u
locker=saver
wms="openbox i3 xfwm4"
cases=""
while [ $# -gt 0 ]; do
  case "$1" in
    --i3lock) locker=i3lock; shift ;;
    --wm) wms=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ "${6:-0}" = 1 ]; then
  echo "wm_attacks: a sanitized build; skipped"
  exit 77
fi
need=(Xvfb xdotool wmctrl xsetroot xprop import dbus-daemon)
[ "$locker" = i3lock ] && need+=(i3lock)
for w in $wms; do need+=("$w"); [ "$w" = i3 ] && need+=(i3-msg); done
for tool in "${need[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wm_attacks: needs $tool; skipped"
    exit 77
  fi
done
bin=$1
scramble=$2
witness=$3
reaper=$4
shots=${5:-/tmp/marvisto-wm-attacks}
mkdir -p "$shots"
here=$(cd "$(dirname "$0")" && pwd)
displays=${MARVISTO_E2E_DISPLAYS:-300-349}
# shellcheck source=scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"

scratch=$(mktemp -d /tmp/marvisto-wm-attacks.XXXXXX)
workers=()
cleanup() {
  for p in "${workers[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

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
  start_xvfb "${W}x${H}" "$displays" || return 1
  xvfb_pid=$XVFB_PID
  export DISPLAY=$XVFB_DISPLAY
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
  XVFB_PID=${xvfb_pid:-} stop_xvfb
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
  running || found+=" lock gone;"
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
sleep_until() {  # start (ns) ms
  local left=$(( ($1 + $2 * 1000000 - $(date +%s%N)) / 1000000 ))
  [ $left -gt 0 ] && sleep "$(awk -v m=$left 'BEGIN { printf "%.3f", m / 1000 }')"
  return 0
}

worker() {  # wm
  wm_name=$1
  # Subshells share the parent's random numbers: without a seed of its own
  # each worker would try the same X displays in the same order.
  RANDOM=$BASHPID
  dir=$scratch/$wm_name
  mkdir -p "$dir"
  results=$dir/results
  : >"$results"
  # Stopped from outside (a time-out): the desktop goes with the worker.
  trap 'desktop_down; exit 1' TERM
  local c
  for c in ${cases:-$all_cases}; do
    applies "$c" "$wm_name" && run_case "$c"
  done
}

for w in $wms; do
  worker "$w" &
  workers+=($!)
done
for p in "${workers[@]}"; do wait "$p"; done
workers=()

# ---- The table ----
failures=0
echo
echo "lock: $locker; attacks on $W x $H, looked at 150 ms and 1.5 s after"
printf '%-18s' "attack"; for w in $wms; do printf ' | %-8s' "$w"; done; echo
for c in ${cases:-$all_cases}; do
  printf '%-18s' "$c"
  for w in $wms; do
    if ! applies "$c" "$w"; then printf ' | %-8s' "-"; continue; fi
    r=$(sed -n "s/^$c|//p" "$scratch/$w/results")
    case "$r" in
      held) printf ' | %-8s' held ;;
      *) printf ' | %-8s' FAILED; failures=$((failures + 1)) ;;
    esac
  done
  echo
done
echo
for c in ${cases:-$all_cases}; do
  for w in $wms; do
    applies "$c" "$w" || continue
    r=$(sed -n "s/^$c|//p" "$scratch/$w/results")
    [ "$r" = held ] || echo "$c under $w: ${r:-not run} ($(describe "$c"))"
  done
done
echo "screenshots of what showed: $shots"
echo "$failures failed"
[ "$failures" -eq 0 ]
