#!/usr/bin/env bash
# A crash never uncovers the desktop: the saver of a protected run is killed
# with SIGKILL, 20 times on a bare X server and 20 times under a window
# manager (openbox), each time in a run of its own. The desktop is one
# colour (magenta), and so is another program's window (the witness, which
# logs every key it gets) that is mapped over everything just before the
# kill. From the kill on, keys are typed every 10 ms and the screen is read
# as fast as it can be: no frame may show magenta after 100 ms, no key may
# reach the witness, the new run's prompt must show within 1 s, the process
# the test started (the guardian, the lock) must live through every kill,
# and the right password must still end it with exit code 0. Last, five
# deaths in a row leave the screen covered and grabbed with the way back
# written on it, until README's recovery command, run as written (in a
# process namespace of the test's own, so it can reach nothing else on the
# machine), gives the desktop back.
#   tests/e2e/crash.sh <marvisto> <scramble> <witness> <probe> <reaper> [sanitized: 1]
# Prints "N passed, M failed" and the figures; exits non-zero when anything
# failed; 77 (skipped) without Xvfb, xdotool, ImageMagick or openbox, and
# for a sanitized build.
set -u
here=$(dirname "$0")
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
skip_sanitized "${6:-0}"
need_tools Xvfb xdotool import convert xsetroot openbox wmctrl xprop unshare nsenter pkill
bin=$1
scramble=$2
witness=$3
probe=$4
reaper=$5
rounds=${CRASH_ROUNDS:-20}
guardian_bin=$(dirname "$(readlink -f "$bin")")/marvisto-guardian

make_scratch
reaper_pid=""
guardians=()  # every guardian this script's runs started
on_exit() {
  local p
  [ -n "$reaper_pid" ] && pkill -9 -P "$reaper_pid" 2>/dev/null
  for p in "${guardians[@]}"; do kill -9 "$p" 2>/dev/null; done
}

export MARVISTO_WINDIR=$scratch/windir
mkdir -p "$MARVISTO_WINDIR"
printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=http://127.0.0.1:9/" \
  "[ScreenSaver]" "Password=$("$scramble" secret)" >"$MARVISTO_WINDIR/control.ini"
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The witness (W) answers within 5 s.
ask_polls=250
children_of() { pgrep -P "$1" 2>/dev/null; }
# The first child of $1 within $2 tenths of a second.
await_child() {
  local n=$2 c
  while [ "$n" -gt 0 ]; do c=$(children_of "$1" | head -n1); [ -n "$c" ] && { echo "$c"; return 0; }; sleep 0.1; n=$((n - 1)); done
  return 1
}
# The guardian: the process the test started (the reaper's child), once it
# runs the guardian program.
guardian_of_run() {
  local c
  for c in $(children_of "$reaper_pid"); do
    [ "$(readlink "/proc/$c/exe" 2>/dev/null)" = "$guardian_bin" ] && { echo "$c"; return 0; }
  done
  return 1
}
# Starts a protected run under the reaper (with $1 before it, if given, as
# the namespace to run it in): $caller is the process started, which must
# become the guardian, and $saver its child.
start_run() {
  rlog=$scratch/reaper.$1.log
  rerr=$scratch/run.$1.err
  : >"$rlog"
  ${2:-} "$reaper" "$rlog" "$bin" /s 2>"$rerr" &
  reaper_pid=$!
  if [ -n "${2:-}" ]; then
    # The reaper is the namespace's first process, the child of unshare's.
    local ns_init; ns_init=$(await_child "$reaper_pid" 50) || return 1
    reaper_pid=$ns_init
  fi
  caller=$(await_child "$reaper_pid" 50)
  [ -n "$caller" ] || return 1
  guardians+=("$caller")
  saver=$(await_child "$caller" 30) || return 1
  [ "$(guardian_of_run)" = "$caller" ] || return 1
  shown "$caller"
}
# Waits for the run of guardian $1 to show its window, by the process id its
# windows carry (the lock's), as the X server knows it (the one in its own
# namespace, if it has one).
shown() {
  local inner; inner=$(sed -n 's/^NSpid:.*[[:space:]]\([0-9]*\)$/\1/p' "/proc/$1/status" 2>/dev/null)
  timeout 10 xdotool search --sync --onlyvisible --pid "${inner:-$1}" >/dev/null 2>&1
}
# Waits up to $1 tenths of a second for every process of the run to end.
run_gone() {
  local n=$1
  while [ "$n" -gt 0 ] && kill -0 "$reaper_pid" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
  ! kill -0 "$reaper_pid" 2>/dev/null && wait "$reaper_pid" 2>/dev/null
  local gone=$?
  [ $gone = 0 ] && reaper_pid=""
  return $gone
}

# ---- One environment: 20 kills, each in a protected run of its own ----
kills() {
  local where=$1 ok_frames=0 ok_keys=0 ok_prompt=0 ok_end=0 ok_alive=0 i
  local worst_magenta=-1 prompts=""
  for i in $(seq "$rounds"); do
    if ! start_run "$where.$i" || ! until_grabbed 50; then
      bad "$where, round $i: the protected run did not start and grab"
      [ -n "$reaper_pid" ] && pkill -9 -P "$reaper_pid"
      continue
    fi
    ask W map >/dev/null  # a magenta window over everything, then the saver over it
    sleep 0.4
    : >"$scratch/W.log"
    local line
    line=$("$probe" "$saver" 1000 xdotool key --repeat 95 --delay 10 x)
    local late last prompt
    late=$(sed -n 's/.*late_magenta=\([0-9-]*\).*/\1/p' <<<"$line")
    last=$(sed -n 's/.*last_magenta_ms=\([0-9-]*\).*/\1/p' <<<"$line")
    prompt=$(sed -n 's/.*prompt_ms=\([0-9-]*\).*/\1/p' <<<"$line")
    [ "$late" = 0 ] && ok_frames=$((ok_frames + 1)) || echo "  $where round $i: $line"
    [ "${last:--1}" -gt "$worst_magenta" ] && worst_magenta=$last
    prompts="$prompts $prompt"
    [ "${prompt:--1}" -ge 0 ] && [ "$prompt" -le 1000 ] && ok_prompt=$((ok_prompt + 1))
    sleep 0.2
    witness_heard_no_key && ok_keys=$((ok_keys + 1))
    # The streamed keys opened the new run's prompt: cancel it, then a key
    # brings a fresh one and the right password ends the whole run.
    xdotool key Escape
    sleep 0.5
    xdotool key a
    sleep 0.7
    local up; up=$(lit "$scratch/prompt.png" '#FF00FF')
    local guardian; guardian=$(guardian_of_run)
    [ "$guardian" = "$caller" ] && ok_alive=$((ok_alive + 1))
    xdotool type secret
    xdotool key Return
    if more_than "$up" 0.03 && run_gone 50 && grep -q "the saver was killed by signal 9" "$rerr" &&
      [ -n "$guardian" ] && grep -q "^$caller exit 0\$" "$rlog"; then
      ok_end=$((ok_end + 1))
    else
      echo "  $where round $i: prompt $up lit, guardian ${guardian:-none}; reaper: $(tr '\n' ';' <"$rlog")"
      [ -n "$reaper_pid" ] && { pkill -9 -P "$reaper_pid"; run_gone 20; }
    fi
    : >"$scratch/W.log"
  done
  local sorted; sorted=$(tr ' ' '\n' <<<"$prompts" | sed '/^$/d' | sort -n | tr '\n' ' ')
  echo "  $where: last frame with magenta at ${worst_magenta} ms after a kill (-1: none); prompt back at (ms): $sorted"
  expect "$where: no frame shows the desktop 100 ms or more after the kill ($ok_frames of $rounds kills)" test $ok_frames = "$rounds"
  expect "$where: no key reaches the witness ($ok_keys of $rounds kills)" test $ok_keys = "$rounds"
  expect "$where: the new run's prompt shows within 1 s ($ok_prompt of $rounds kills)" test $ok_prompt = "$rounds"
  expect "$where: the process the test started is the guardian and lives through the kill ($ok_alive of $rounds)" \
    test $ok_alive = "$rounds"
  expect "$where: the right password ends the whole run, guardian included, with code 0 ($ok_end of $rounds)" \
    test $ok_end = "$rounds"
}

# Five deaths in a row: the guardian keeps the screen covered and both grabs
# and starts no more runs, and writes on the screen what happened and how to
# get the desktop back; README's command, run as written, does it. The run
# is in a process namespace of its own, where that command can reach nothing
# but this run.
fail_closed() {
  export USER; USER=$(id -un)
  start_run closed "unshare --pid --fork --mount-proc" || { bad "fail closed: the run did not start"; return; }
  local ns=$reaper_pid
  until_grabbed 50
  local victim=$saver i
  for i in 1 2 3 4 5; do
    kill -9 "$victim" 2>/dev/null
    sleep 0.3
    [ "$i" = 5 ] && break
    victim=$(await_child "$caller" 30) || break
    shown "$caller"
  done
  sleep 1
  expect "five deaths: the caller's process is still the guardian" test "$(guardian_of_run)" = "$caller"
  expect "and no new run is started" test -z "$(children_of "$caller")"
  expect "the guardian says on stderr that the screen stays locked and how to recover" \
    grep -q "stays locked.*another console" "$rerr"
  local m; m=$(magenta "$scratch/closed.png")
  expect "the screen stays covered ($m magenta)" test "$m" = 0
  # The message: white text in the top-left part of the cover, nothing
  # anywhere else. Its words, read back with the server's own font metrics,
  # are the recovery command of README.
  local text rest
  text=$(convert "$scratch/closed.png" -crop 800x160+0+0 +repage -colorspace gray -threshold 50% -format '%[fx:mean]' info:)
  rest=$(convert "$scratch/closed.png" -crop 800x430+0+170 +repage -colorspace gray -threshold 2% -format '%[fx:mean]' info:)
  expect "the cover shows the way back in white text ($text of its top lit, $rest of the rest)" \
    sh -c "awk -v a=$text -v b=$rest 'BEGIN { exit !(a > 0.01 && a < 0.3 && b == 0) }'"
  local command; command=$(sed -n 's/^ *\(pkill .*marvisto-guardian\)$/\1/p' "$here/../../README.md" | head -n1)
  expect "README gives a recovery command ($command)" test -n "$command"
  expect "and so does the cover's line on stderr" grep -qF "pkill -KILL -f marvisto-guardian" "$rerr"
  expect "and both grabs stay held" until_grabbed 10
  : >"$scratch/W.log"
  xdotool key z
  sleep 0.3
  expect "keys reach no other window" witness_heard_no_key
  # As if from another console: the command in the run's namespace.
  nsenter --target "$ns" --pid --mount sh -c "exec $command"
  run_gone 30
  sleep 0.3
  m=$(magenta "$scratch/recovered.png")
  expect "README's recovery command gives the desktop back ($m magenta)" more_than "$m" 0.5
  expect "and the grabs" test "$(ask W probe)" = "probe 0 0"
  kill "$ns" 2>/dev/null
}

environment() {
  local where=$1
  start_x 800x600 350-399 || { bad "$where: no Xvfb"; return; }
  xsetroot -solid '#FF00FF'
  [ "$where" = openbox ] && start_wm openbox
  start_witness W
  kills "$where"
  [ "$where" = bare ] && fail_closed
  stop_witness W
  stop_wm
  stop_x
}

environment bare
environment openbox
report
