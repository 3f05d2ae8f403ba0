# shellcheck shell=bash disable=SC2034
# Sourced by every end-to-end script: what each of them needs beside its own
# cases. Sourcing it starts nothing; `make_scratch` installs the clean-up.
#
# Checks, counted and printed one a line
#   expect WHAT COMMAND...   runs COMMAND; ok when it succeeds, FAIL otherwise
#   ok WHAT, bad WHAT        one check that held, one that did not
#   report                   "N passed, M failed"; fails when any failed
# Reasons to skip (exit 77, which ctest counts as skipped)
#   skip_sanitized FLAG      the sanitized build's checks are for the code
#   need_tools TOOL...       each must be on PATH
#   need_sample_server       nginx with the sample pages on 127.0.0.1:8080
#   skip WHY                 says why, and exits 77
# A scratch folder and the clean-up at exit
#   make_scratch [PARENT]    sets scratch; at exit on_exit (if the script has
#                            one) runs, then the witnesses, the window manager
#                            and the X servers started here are ended, then
#                            every background job left, by its process id;
#                            the folder goes last
# X servers, a window manager
#   start_x WIDTHxHEIGHT [FIRST-LAST]   an Xvfb on a free display; exports
#                            DISPLAY, sets XVFB_DISPLAY and XVFB_PID
#   stop_x [PID]             ends one (the last started by default)
#   start_wm WM, stop_wm, wm_answers WM, end_process PID
# The witness (witness.cpp: another program on the display that logs the
# keys and buttons it gets and answers commands), by name (W, A, B...)
#   start_witness NAME, stop_witness NAME, ask NAME COMMAND
#   until_grabbed TENTHS [NAME], witness_heard KEY [NAME],
#   witness_heard_nothing [NAME], witness_heard_no_key [NAME]
# Processes
#   window_of PID, wait_exit PID TENTHS, wait_saver TENTHS, alive PID,
#   wait_for TENTHS COMMAND..., end_with_mouse [PIXELS]
# Settings
#   key_value KEY [FILE], wait_key KEY VALUE TENTHS
# The screen (an image file FILE; `shot` reads the screen into one)
#   shot FILE [WINDOW], lit_of FILE [COLOUR...], share_of FILE COLOUR,
#   lit FILE [COLOUR...], lit_in [WINDOW [COLOUR...]], magenta FILE,
#   more_than A B, is_zero A, not CMD...
# An ordinary user (some programs refuse to run as root)
#   ordinary_user NAME       as root, the account NAME (made when missing),
#                            else the caller's own: sets user, uid, gid and
#                            user_ids (the setpriv that runs a command as
#                            that user; none when not root)

e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=${e2e_name:-$(basename "$0" .sh)}
# shellcheck source=scripts/xvfb.sh
source "$e2e_here/../../scripts/xvfb.sh"

# ---- Checks ----
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   - $*"; }
bad() { failed=$((failed + 1)); echo "FAIL - $*"; }
expect() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
report() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }

# ---- Reasons to skip ----
skip() { echo "$e2e_name: $*; skipped"; exit 77; }
skip_sanitized() {
  case "${1:-0}" in
    1 | ON | on | TRUE | true | YES | yes) skip "a sanitized build (its checks are for the code, not the desktop)" ;;
  esac
}
need_tools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || skip "needs $tool (scripts/setup installs it)"; done
}
sample_server_up() { (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; }
need_sample_server() {
  sample_server_up || skip "needs the sample server on 127.0.0.1:8080 (scripts/test starts it)"
}

# ---- The scratch folder and the clean-up ----
make_scratch() {
  scratch=$(mktemp -d "${1:-/tmp}/marvisto-$e2e_name.XXXXXX")
  trap e2e_cleanup EXIT
}
e2e_cleanup() {
  local p n
  declare -F on_exit >/dev/null && on_exit
  for n in "${e2e_witnesses[@]}"; do stop_witness "$n"; done
  stop_wm
  for p in "${e2e_xvfbs[@]}"; do stop_x "$p"; done
  for p in $(jobs -p); do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${scratch:-}" ] && rm -rf "$scratch"
}

# ---- X servers ----
e2e_xvfbs=()
start_x() {
  start_xvfb "$@" || return 1
  e2e_xvfbs+=("$XVFB_PID")
  export DISPLAY=$XVFB_DISPLAY
}
# Asked to end, so that the server takes its display's lock with it.
stop_x() {
  local pid=${1:-${XVFB_PID:-}} p kept=()
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  for p in "${e2e_xvfbs[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  e2e_xvfbs=("${kept[@]}")
  [ "$pid" = "${XVFB_PID:-}" ] && XVFB_PID=""
  return 0
}

# ---- A window manager ----
# Starts window manager $1 (openbox, i3, xfwm4; "none" for none) and waits
# until it answers (fails when it does not); sets wm_pid and wm_win, a
# window of its own client (its frames and bars are no lock), 0 when there
# is none. Its log is $dir/wm.log ($dir: the script's folder for it,
# $scratch by default).
start_wm() {
  local d=${dir:-$scratch}
  wm_pid="" wm_win=0 bus_pid=""
  case "$1" in
    none) return 0 ;;
    openbox) openbox --sm-disable >"$d/wm.log" 2>&1 & ;;
    xfwm4)
      # xfwm4 reads its settings over a session bus and ends without one:
      # a bus of its own, which goes with it (and no accessibility bus).
      local k
      : >"$d/bus.address"
      dbus-daemon --session --nofork --nopidfile --print-address=1 >"$d/bus.address" 2>/dev/null &
      bus_pid=$!
      for k in $(seq 100); do [ -s "$d/bus.address" ] && break; sleep 0.02; done
      DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$d/bus.address") NO_AT_BRIDGE=1 \
        xfwm4 --compositor=off --sm-client-disable >"$d/wm.log" 2>&1 & ;;
    i3)
      # No bar, no wizard: the windows and the workspaces alone. (A file
      # without the first line is taken for an old one and given a bar.)
      printf '%s\n' "# i3 config file (v4)" "font fixed" "focus_follows_mouse no" >"$d/i3.config"
      i3 -c "$d/i3.config" >"$d/wm.log" 2>&1 & ;;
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

# ---- The witness ----
# Witness $1 (a name: W, A, B): its log of keys and buttons $dir/$1.log, its
# command pipe, its answers; sets $1 to its window and wpid_$1 to its
# process.
e2e_witnesses=()
start_witness() {
  local n=$1 d=${dir:-$scratch} k
  : >"$d/$n.log"
  : >"$d/$n.out"
  rm -f "$d/$n.cmd"
  mkfifo "$d/$n.cmd"
  "$witness" "$d/$n.log" "$d/$n.cmd" >"$d/$n.out" 2>"$d/$n.err" &
  eval "wpid_$n=$!"
  [[ " ${e2e_witnesses[*]} " == *" $n "* ]] || e2e_witnesses+=("$n")
  # Up to 10 s: on a loaded machine a window manager just started can take
  # seconds to map its first window (the witness asks again meanwhile).
  for k in $(seq 100); do grep -q '^ready' "$d/$n.out" && break; sleep 0.1; done
  eval "$n=\$(sed -n 's/^ready //p' \"\$d/\$n.out\")"
}
stop_witness() {
  local p d=${dir:-$scratch}
  eval "p=\${wpid_$1:-}"
  [ -n "$p" ] || return 0
  alive "$p" && timeout 2 sh -c "echo quit > '$d/$1.cmd'" 2>/dev/null
  end_process "$p"
  rm -f "$d/$1.cmd"
  eval "wpid_$1="
}
# Sends witness $1 one command and prints its answer: the first new line
# that begins with the command's word (a late answer to an earlier command
# is not taken for this one's). Fails without one after ask_polls times
# 20 ms (2 s unless the script says otherwise).
ask_polls=100
ask() {
  local out=${dir:-$scratch}/$1.out before word=${2%% *} k line
  before=$(wc -l <"$out")
  timeout 2 sh -c "echo '$2' > '${dir:-$scratch}/$1.cmd'" || return 1
  for k in $(seq "$ask_polls"); do
    if [ "$(wc -l <"$out")" -gt "$before" ]; then
      line=$(tail -n +"$((before + 1))" "$out" | grep -m1 "^$word")
      [ -n "$line" ] && { echo "$line"; return 0; }
    fi
    sleep 0.02
  done
  return 1
}
# Until witness $2 (W) finds both grabs taken (1 is AlreadyGrabbed), up to
# $1 tenths of a second.
until_grabbed() {
  local n=$1
  while [ "$n" -gt 0 ]; do [ "$(ask "${2:-W}" probe)" = "probe 1 1" ] && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
witness_heard() { grep -q "^KeyPress .*keysym=$1\$" "${dir:-$scratch}/${2:-W}.log"; }
witness_heard_nothing() {
  local log=${dir:-$scratch}/${1:-W}.log
  [ ! -s "$log" ] || { sed "s/^/  witness: /" "$log"; false; }
}
# The key-up of the Return that ended a run goes wherever the focus is: the
# grabs went with the saver.
witness_heard_no_key() {
  local log=${dir:-$scratch}/${1:-W}.log
  [ ! -s "$log" ] || { [ "$(wc -l <"$log")" = 1 ] && grep -q '^KeyRelease .*keysym=Return$' "$log"; } ||
    { sed "s/^/  witness: /" "$log" | head -5; false; }
}

# ---- Processes ----
# The first visible window of process $1, waiting up to 10 s.
window_of() { timeout 10 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1; }
# Waits up to $2 tenths of a second for process $1 to end and sets `code` to
# its exit code, or 255 when it had to be killed. (Not in a subshell: only
# this shell can wait for its children.)
wait_exit() {
  local pid=$1 n=$(($2 * 2))
  while [ "$n" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do sleep 0.05; n=$((n - 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    code=255
    return
  fi
  wait "$pid"
  code=$?
}
# The same for the run in $saver, which is then no more.
wait_saver() { wait_exit "$saver" "$1"; saver=""; }
# Process $1 has not ended: it exists and is no zombie waiting to be reaped.
alive() {
  local state
  state=$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
# Runs COMMAND every tenth of a second until it succeeds, up to $1 times.
wait_for() {
  local n=$1
  shift
  while [ "$n" -gt 0 ]; do "$@" && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
# A mouse movement of $1 pixels (10 by default), which ends an unprotected run.
end_with_mouse() {
  xdotool mousemove 200 200; sleep 0.3
  xdotool mousemove $((200 + ${1:-10})) 200
}

# ---- Settings ----
key_value() { sed -n "s/^$1=//p" "${2:-$MARVISTO_WINDIR/control.ini}" 2>/dev/null | tr -d '\r' | head -n1; }
wait_key() {
  local n=$3
  while [ "$n" -gt 0 ]; do [ "$(key_value "$1")" = "$2" ] && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}

# ---- The screen ----
shot() { import -window "${2:-root}" "$1" 2>/dev/null; }
# Fraction of image $1 that is lit: neither black nor any colour given.
lit_of() {
  local f=$1 c fill=()
  shift
  [ $# -gt 0 ] && fill=(-fill black)
  for c in "$@"; do fill+=(-opaque "$c"); done
  convert "$f" "${fill[@]}" -colorspace gray -threshold 2% -format '%[fx:mean]' info:
}
# Fraction of image $1 in colour $2.
share_of() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -colorspace gray -format '%[fx:mean]' info:
}
# The screen read into $1, and how much of it is lit.
lit() { local f=$1; shift; shot "$f"; lit_of "$f" "$@"; }
# How much of window $1 (the root by default) is lit, neither black nor any
# colour given; 0 when it cannot be read.
lit_in() {
  local w=${1:-root}
  [ $# -gt 0 ] && shift
  shot "$scratch/shot.png" "$w" || { echo 0; return; }
  lit_of "$scratch/shot.png" "$@"
}
# The screen read into $1, and how much of it is in the witness's colour.
magenta() { shot "$1"; share_of "$1" '#FF00FF'; }
more_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
is_zero() { awk -v a="$1" 'BEGIN { exit !(a == 0) }'; }
not() { ! "$@"; }

# ---- An ordinary user ----
ordinary_user() {
  if [ "$(id -u)" -eq 0 ]; then
    user=$1
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" || exit 1
  else
    user=$(id -un)
  fi
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  user_ids=()
  [ "$(id -u)" -eq 0 ] && user_ids=(setpriv --reuid "$uid" --regid "$gid" --clear-groups)
  return 0
}
