#!/usr/bin/env bash
# The lock on a screen of two monitors: one Xvfb screen of 2560x1024 cut
# into L (left) and R (right) with RandR's monitors, the desktop one colour
# (lime), the witness's window (magenta) on it. For each window manager given ("none" for none) and with L, then
# R, as the primary monitor, a fresh protected run is looked at in many
# frames (Speed 0: a frame every 55 ms), then with its password prompt up:
#   - every pixel covered in every frame: no pixel of the desktop's colour,
#     and a grid over both monitors shows the lock's client's windows on top;
#   - the quotation and the prompt inside the primary monitor in every frame:
#     the box around every pixel that is not black lies within it;
#   - the right password ends the run with code 0.
#   tests/e2e/monitors.sh [--i3lock] [--wm "none i3"] <marvisto> <scramble> <witness> <reaper>
#                         [screenshot folder] [sanitized: 1]
# --i3lock looks at i3lock instead (coverage only: it draws no quotation,
# and its password is the account's). Prints "N passed, M failed" and a
# table, and exits non-zero when anything failed; 77 (skipped) without
# Xvfb, xrandr, the window managers or the sample server (scripts/test
# starts it), and for a sanitized build. X displays come from
# MARVISTO_E2E_DISPLAYS (FIRST-LAST, default 300-349).
set -u
locker=saver
wms="none i3"
while [ $# -gt 0 ]; do
  case "$1" in
    --i3lock) locker=i3lock; shift ;;
    --wm) wms=$2; shift 2 ;;
    *) break ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
# shellcheck source=tests/e2e/desktop.sh
source "$here/desktop.sh"
skip_sanitized "${6:-0}"
need=(Xvfb xrandr xdotool xsetroot xprop import)
[ "$locker" = i3lock ] && need+=(i3lock)
for w in $wms; do
  case "$w" in none) ;; i3) need+=(i3 i3-msg) ;; *) need+=("$w" wmctrl) ;; esac
done
need_tools "${need[@]}"
[ "$locker" = saver ] && need_sample_server
bin=$1
scramble=$2
witness=$3
reaper=$4
shots=${5:-/tmp/marvisto-monitors}
mkdir -p "$shots"
displays=${MARVISTO_E2E_DISPLAYS:-300-349}

make_scratch
dir=$scratch
on_exit() { stop_lock; }

W=2560 H=1024
DESKTOP=00FF00 WITNESS=FF00FF
FRAMES=${MARVISTO_MONITOR_FRAMES:-30}
PROMPT_FRAMES=10
table=()

# Monitor rectangles, "left top width height".
rect_of() { case "$1" in L) echo "0 0 1280 1024" ;; R) echo "1280 0 1280 1024" ;; esac; }

# The two monitors, $1 the primary: its monitor marked primary, and the
# screen's one output in it and made the primary output, so that either way
# of asking RandR tells the same.
set_monitors() {
  local other=R
  [ "$1" = R ] && other=L
  xrandr --setmonitor "*$1" "1280/338x1024/270+$(rect_of "$1" | awk '{print $1}')+0" screen &&
    xrandr --setmonitor "$other" "1280/338x1024/270+$(rect_of "$other" | awk '{print $1}')+0" none &&
    xrandr --output screen --primary
} >/dev/null 2>&1

# Looks at the screen once; counts into the per-run tallies.
#   uncovered  frames with a desktop pixel or a grid point not the lock's
#   outside    frames with a lit pixel outside the primary monitor
#   dark       frames with nothing lit at all (the checks below need some)
look_frame() {  # label primary-rect...
  local label=$1 px=$2 py=$3 pw=$4 ph=$5 l c
  l=$(ask A "look 0 0 $W $H $DESKTOP $WITNESS")
  c=$(ask A "cover 0 0 $W $H 17 $(not_lock)")
  # shellcheck disable=SC2086
  set -- $l
  local desk=$((${2:-1} + ${3:-1})) x0=${5:-none} y0=${6:-} x1=${7:-} y1=${8:-}
  # shellcheck disable=SC2086
  set -- $c
  local bad=0
  if [ "$desk" != 0 ] || [ "${2:-0}" != "${3:-x}" ]; then
    uncovered=$((uncovered + 1))
    bad=1
    [ -n "$first_uncovered" ] || first_uncovered="desktop or witness pixels $desk, ${2:-0}/${3:-?} points the lock's (${4:-}: $(name_of "${5:-0}"))"
  fi
  if [ "$x0" = none ]; then
    dark=$((dark + 1))
  else
    boxes+=("$x0,$y0-$x1,$y1")
    if [ "$x0" -lt "$px" ] || [ "$y0" -lt "$py" ] || [ "$x1" -gt $((px + pw)) ] || [ "$y1" -gt $((py + ph)) ]; then
      outside=$((outside + 1))
      bad=1
      [ -n "$first_outside" ] || first_outside="lit box $x0,$y0 to $x1,$y1"
    fi
  fi
  if [ $bad = 1 ] && [ "$shot_taken" = 0 ]; then
    import -window root "$shots/$label.png" 2>/dev/null
    shot_taken=1
  fi
}

run_config() {  # wm primary
  local wm=$1 primary=$2 name="$1-primary-$2" i
  echo "# $name: window manager $wm, primary monitor $primary"
  if ! start_x "${W}x${H}" "$displays"; then
    bad "$name: no X server"
    return
  fi
  expect "$name: two monitors, $primary the primary" set_monitors "$primary"
  xsetroot -solid "#$DESKTOP"
  expect "$name: window manager $wm starts" start_wm "$wm"
  start_witness A
  if [ "$locker" = saver ]; then start_lock "$name" 0 http://127.0.0.1:8080/quotes.html
  else start_lock "$name"; fi
  # shellcheck disable=SC2046
  set -- $(rect_of "$primary")
  local px=$1 py=$2 pw=$3 ph=$4
  if ! find_lock_window $((px + pw / 2)) $((py + ph / 2)) 0 0 $W $H; then
    bad "$name: a window of the lock is drawn at the centre of the primary monitor"
  else
    # Frames of the quotation, once the page is in (its first frames draw a
    # "*", which is too small to tell where the text goes).
    sleep 1.5
    uncovered=0 outside=0 dark=0 first_uncovered="" first_outside="" shot_taken=0 boxes=()
    for ((i = 0; i < FRAMES; i++)); do
      look_frame "$name-frame" "$px" "$py" "$pw" "$ph"
      sleep 0.1
    done
    local distinct
    distinct=$(printf '%s\n' "${boxes[@]}" | sort -u | grep -c .)
    expect "$name: every pixel covered in all $FRAMES frames (uncovered in $uncovered${first_uncovered:+; first: $first_uncovered})" \
      test "$uncovered" = 0
    local row="$wm | $primary | $((FRAMES - uncovered))/$FRAMES"
    if [ "$locker" = saver ]; then
      expect "$name: the quotation drawn in several places ($distinct boxes in $FRAMES frames)" \
        test "$distinct" -gt 1
      expect "$name: the quotation drawn inside monitor $primary in all $FRAMES frames (outside in $outside, dark in $dark${first_outside:+; first: $first_outside})" \
        test "$outside" = 0 -a "$dark" = 0
      row+=" | $((FRAMES - outside - dark))/$FRAMES"
      # The password prompt.
      xdotool key a
      sleep 0.7
      expect "$name: a key opens the password prompt" prompt_up
      uncovered=0 outside=0 dark=0 first_uncovered="" first_outside="" shot_taken=0 boxes=()
      for ((i = 0; i < PROMPT_FRAMES; i++)); do
        look_frame "$name-prompt" "$px" "$py" "$pw" "$ph"
        sleep 0.1
      done
      import -window root "$shots/$name-prompt-last.png" 2>/dev/null
      expect "$name: with the prompt up, every pixel covered in all $PROMPT_FRAMES frames (uncovered in $uncovered${first_uncovered:+; first: $first_uncovered})" \
        test "$uncovered" = 0
      expect "$name: the prompt and the quotation drawn inside monitor $primary in all $PROMPT_FRAMES frames (outside in $outside, dark in $dark${first_outside:+; first: $first_outside})" \
        test "$outside" = 0 -a "$dark" = 0
      row+=" | $((PROMPT_FRAMES - outside - dark))/$PROMPT_FRAMES"
      unlock
      expect "$name: the right password ends the run with code 0 (got $lock_code)" test "$lock_code" = 0
    else
      row+=" | - | -"
      expect "$name: i3lock still runs" running
    fi
    table+=("$row")
  fi
  cp "$dir/lock.out" "$shots/$name-lock.out" 2>/dev/null
  stop_lock
  stop_witness A
  stop_wm
  stop_x
}

for wm in $wms; do
  for primary in L R; do
    run_config "$wm" "$primary"
  done
done
echo
echo "lock: $locker; 2560x1024 as two monitors of 1280x1024"
echo "window manager | primary | frames covered | quotation drawn inside the primary | prompt drawn inside the primary"
printf '%s\n' "${table[@]}"
echo "screenshots: $shots"
report
