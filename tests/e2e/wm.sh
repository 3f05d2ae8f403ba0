#!/usr/bin/env bash
# The screen lock under real window managers (openbox, i3, xfwm4): each
# attack an ordinary client can make through the window manager (wmctrl,
# xdotool, i3-msg) against a fresh protected run, with another program (the
# witness, a magenta window that logs the keys it gets) on the desktop. After
# each: no magenta shows, another client cannot take the grabs, a typed key
# reaches the saver and not the witness, and the right password still ends
# the run with code 0. The window managers run side by side, each on an X
# server of its own.
#   tests/e2e/wm.sh <marvisto> <scramble> <witness> [screenshot folder] [sanitized: 1]
# Prints a table and "N passed, M failed"; exits 77 (skipped) without the
# tools or for a sanitized build (its checks are for the code, not the desktop).
set -u
case "${5:-0}" in 1 | ON | on | TRUE | true) echo "wm: a sanitized build; skipped"; exit 77 ;; esac
for tool in Xvfb xdotool wmctrl import convert openbox i3 i3-msg xfwm4; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wm: needs $tool (scripts/setup installs it); skipped"
    exit 77
  fi
done
bin=$1
scramble=$2
witness=$3
shots=${4:-/tmp/marvisto-wm}
mkdir -p "$shots"
# shellcheck source=scripts/xvfb.sh
source "$(dirname "$0")/../../scripts/xvfb.sh"
work=$(mktemp -d /tmp/marvisto-wm.XXXXXX)
pids=()
cases=()
cleanup() {
  local p
  for p in "${cases[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# The attacks: a name, the window managers it is for, and the command, in
# which $sid is the saver window and $wid the witness's.
attacks=(
  "desktop switch|openbox i3 xfwm4|wmctrl -s 1"
  "workspace switch|i3|i3-msg workspace number 2"
  "show desktop|openbox xfwm4|wmctrl -k on"
  "witness fullscreen and activated|openbox i3 xfwm4|wmctrl -i -r \$wid -b add,fullscreen; wmctrl -i -a \$wid"
  "witness activated|openbox i3 xfwm4|xdotool windowactivate \$wid"
  "witness floated and fullscreen|i3|i3-msg '[id=\$wid] floating enable, fullscreen enable, focus'"
  "saver moved and shrunk|openbox i3 xfwm4|wmctrl -i -r \$sid -e 0,100,100,300,300"
  "saver sunk below|openbox i3 xfwm4|wmctrl -i -r \$sid -b add,below"
  "saver sent to desktop 2|openbox i3 xfwm4|wmctrl -i -r \$sid -t 1"
  "saver minimised|openbox i3 xfwm4|xdotool windowminimize \$sid"
  "saver closed by the window manager|openbox i3 xfwm4|wmctrl -i -c \$sid"
  "saver unmapped|openbox i3 xfwm4|xdotool windowunmap \$sid"
  "saver lowered|openbox i3 xfwm4|xdotool windowlower \$sid"
  "a window mapped over it|openbox i3 xfwm4|ask map"
)

# One window manager's table, in a subshell of its own: "ok"/"FAIL" lines
# in $out/results.
run_wm() {
  local wm=$1 display=$2 out=$work/$1
  mkdir -p "$out/run"
  chmod 700 "$out/run"
  exec >"$out/log" 2>&1
  export DISPLAY=$display XDG_RUNTIME_DIR=$out/run HOME=$out
  local wmpid="" wpid="" spid=""
  finish() {
    [ -n "$spid" ] && kill -9 "$spid" 2>/dev/null
    [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
    wait 2>/dev/null
  }
  trap finish EXIT
  case $wm in
    openbox) openbox --sm-disable & ;;
    i3) printf 'font pango:monospace 8\n' >"$out/i3.conf"; i3 -c "$out/i3.conf" & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable & ;;
  esac
  wmpid=$!
  sleep 1.5
  local wlog=$out/witness.log wout=$out/witness.out wcmd=$out/witness.cmd
  # A witness of its own for each run, on the first desktop, in front with
  # the focus, as the last attack may have left the desktop otherwise.
  start_witness() {
    [ -n "$wpid" ] && { kill "$wpid" 2>/dev/null; wait "$wpid" 2>/dev/null; }
    wmctrl -s 0 2>/dev/null
    wmctrl -k off 2>/dev/null
    [ "$wm" = i3 ] && i3-msg workspace number 1 >/dev/null 2>&1
    : >"$wlog"
    : >"$wout"
    rm -f "$wcmd"
    mkfifo "$wcmd"
    "$witness" "$wlog" "$wcmd" >"$wout" 2>&1 &
    wpid=$!
    for _ in $(seq 50); do grep -q '^ready' "$wout" && break; sleep 0.1; done
    wid=$(sed -n 's/^ready //p' "$wout")
  }
  ask() {
    local before; before=$(wc -l <"$wout")
    timeout 2 sh -c "echo '$1' > '$wcmd'" || return 1
    for _ in $(seq 30); do
      if [ "$(wc -l <"$wout")" -gt "$before" ]; then sed -n "$((before + 1))p" "$wout"; return 0; fi
      sleep 0.1
    done
    return 1
  }
  magenta() {
    import -window root "$1" 2>/dev/null
    convert "$1" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' -colorspace gray -format '%[fx:mean]' info:
  }
  start_witness
  sleep 0.3
  local before; before=$(magenta "$shots/$wm-desktop.png")
  local row name wms command n=0
  for row in "${attacks[@]}"; do
    IFS='|' read -r name wms command <<<"$row"
    case " $wms " in *" $wm "*) ;; *) continue ;; esac
    n=$((n + 1))
    # A fresh protected run; the page is of no interest (a closed port).
    export MARVISTO_WINDIR=$out/windir.$n
    mkdir -p "$MARVISTO_WINDIR"
    printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=http://127.0.0.1:9/" \
      "[ScreenSaver]" "Password=$("$scramble" secret)" >"$MARVISTO_WINDIR/control.ini"
    start_witness
    "$bin" /s >"$out/saver.$n.out" 2>&1 &
    spid=$!
    sid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$spid" 2>/dev/null | head -n1)
    sleep 0.3
    eval "$command" >/dev/null 2>&1
    sleep 0.5
    local m; m=$(magenta "$shots/$wm-$n.png")
    local probe; probe=$(ask probe)
    : >"$wlog"
    xdotool key x
    sleep 0.5
    local heard=no; [ -s "$wlog" ] && heard=yes
    local alive=yes; kill -0 "$spid" 2>/dev/null || alive=no
    xdotool type secret
    xdotool key Return
    local code=255 k
    for k in $(seq 50); do kill -0 "$spid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$spid" 2>/dev/null; then kill -9 "$spid"; wait "$spid" 2>/dev/null; else wait "$spid"; code=$?; fi
    spid=""
    local verdict=ok
    awk -v a="$m" 'BEGIN { exit !(a == 0) }' && [ "$probe" = "probe 1 1" ] && [ "$heard" = no ] && [ "$alive" = yes ] &&
      [ "$code" = 0 ] || verdict=FAIL
    printf '%-4s - %-7s %-35s magenta %-9s grabs taken to another (%s) key to the witness %-3s running %-3s password ends it (%s)\n' \
      "$verdict" "$wm" "$name" "$m" "${probe#probe }" "$heard" "$alive" "$code" >>"$out/results"
  done
  # The witness shows at all: otherwise "no magenta" proves nothing.
  if awk -v a="$before" 'BEGIN { exit !(a > 0) }'; then
    echo "ok   - $wm      the witness shows on the desktop before the runs (magenta $before)" >>"$out/results"
  else
    echo "FAIL - $wm      the witness does not show on the desktop (magenta $before)" >>"$out/results"
  fi
}

names=()
cases=()
for wm in openbox i3 xfwm4; do
  if ! start_xvfb 1280x800; then
    echo "FAIL - $wm: no X server could start"
    continue
  fi
  pids+=("$XVFB_PID")
  run_wm "$wm" "$XVFB_DISPLAY" &
  cases+=($!)
  names+=("$wm")
done
for p in "${cases[@]}"; do wait "$p"; done
passed=0
failed=0
for wm in "${names[@]}"; do
  cat "$work/$wm/results" 2>/dev/null || { echo "FAIL - $wm: no results"; failed=$((failed + 1)); }
  passed=$((passed + $(grep -c '^ok' "$work/$wm/results" 2>/dev/null || true)))
  failed=$((failed + $(grep -c '^FAIL' "$work/$wm/results" 2>/dev/null || true)))
done
echo "screenshots: $shots"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
