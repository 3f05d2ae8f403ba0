#!/usr/bin/env bash
# The real program against quote servers that misbehave (hostile_server.cpp):
# for each one the saver must go on drawing, end promptly on a mouse move with
# code 0, stay small, and store "Current Quote" only after a "</BODY>" line.
# The cases run side by side, each on an X server that this script starts.
#   tests/e2e/hostile.sh <marvisto> <hostile_server> [screenshot folder] [sanitized]
# Prints "N passed, M failed" and exits non-zero when anything failed; exits
# 77 (skipped) without Xvfb or xdotool, and when [sanitized] is true: the
# sanitized build's checks are for the code, not the desktop.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$1
server=$2
shots=${3:-/tmp/marvisto-hostile}
skip_sanitized "${4:-0}"
need_tools Xvfb xdotool import convert compare

run_seconds=50      # the run ends while the 60-second servers still stream
rss_bound_kb=40960  # resident memory of a run, at most
cpu_share_max=10    # per cent of the run's wall time
exit_ms_max=1000    # from the 10-pixel move to the end of the process
first_display=200
last_display=249

mkdir -p "$shots"
make_scratch
work=$scratch
cases=()
on_exit() {
  local p
  for p in "${cases[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${cases[@]}"; do wait "$p" 2>/dev/null; done
}

now_ms() { date +%s%3N; }
# Number of pixels in which two screenshots differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'; }

# One case, in a subshell of its own: writes "ok - ..." and "FAIL - ..." lines
# to $out/results and a summary line to $out/summary.
#   run_case <name> <server mode> <Current Quote expected, empty for none> <display> [cpu]
# With a cpu, the saver runs on that one processor beside a process that
# spins on it, so it reads slower than the server sends.
run_case() {
  local name=$1 mode=$2 want=$3 display=$4 cpu=${5:-}
  local out=$work/$name
  mkdir -p "$out/ini" "$out/run"
  chmod 700 "$out/run"
  exec >"$out/log" 2>&1
  local spid="" pid="" sampler="" hog=""
  # shellcheck disable=SC2317  # runs from the trap
  finish() {
    [ -n "$hog" ] && kill "$hog" 2>/dev/null
    [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$spid" ] && kill "$spid" 2>/dev/null
    wait 2>/dev/null
  }
  trap finish EXIT
  trap 'exit 143' TERM
  ok() { echo "ok   - $name: $*" >>"$out/results"; }
  bad() { echo "FAIL - $name: $*" >>"$out/results"; }
  expect() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else bad "$what"; fi
  }
  export DISPLAY=$display
  # A copy count of this case's own, so the side-by-side runs (and any other
  # run of the program on the machine) do not see each other as copies.
  export XDG_RUNTIME_DIR=$out/run
  export MARVISTO_WINDIR=$out/ini

  "$server" "$mode" >"$out/port" 2>"$out/server.log" &
  spid=$!
  local port=""
  for _ in $(seq 50); do
    port=$(head -n1 "$out/port" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    bad "the server did not start"
    echo "$name: no server" >"$out/summary"
    return
  fi
  printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=http://127.0.0.1:$port/quotes.html" >"$MARVISTO_WINDIR/control.ini"

  local pin=()
  if [ -n "$cpu" ]; then
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    hog=$!
    pin=(taskset -c "$cpu")
  fi
  local started
  started=$(now_ms)
  "${pin[@]}" "$bin" /s 2>"$out/stderr" &
  pid=$!
  timeout 10 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
  (
    while [ -r "/proc/$pid/status" ]; do
      sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status" 2>/dev/null
      sleep 0.25
    done
  ) >"$out/rss" &
  sampler=$!

  # Pairs of screenshots early, half-way and late in the run: each shows a
  # lit screen, and with Speed=1 the second of a pair is another frame.
  local at shot_a shot_b lit_a lit_b diff lits=""
  for at in 4 25 $((run_seconds - 5)); do
    while [ $(($(now_ms) - started)) -lt $((at * 1000)) ]; do sleep 0.1; done
    shot_a=$shots/$name-${at}s-a.png
    shot_b=$shots/$name-${at}s-b.png
    lit_a=$(lit "$shot_a")
    sleep 1.5
    lit_b=$(lit "$shot_b")
    diff=$(differing "$shot_a" "$shot_b")
    lits="$lits ${at}s:$lit_a/$lit_b"
    expect "at ${at} s the screen is lit ($lit_a, $lit_b of it)" more_than "$lit_a" 0
    expect "at ${at} s a second later it shows another frame ($diff pixels differ)" more_than "${diff:-0}" 0
    if [ -n "$want" ]; then
      expect "at ${at} s the quotation shows, not the star ($lit_a lit)" more_than "$lit_a" 0.001
    else
      expect "at ${at} s only the star shows ($lit_a lit)" more_than 0.0005 "$lit_a"
    fi
  done
  while [ $(($(now_ms) - started)) -lt $((run_seconds * 1000)) ]; do sleep 0.1; done

  # CPU time of the whole run so far, from the process's own accounting.
  local ticks cpu_ms wall_ms
  ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null)
  cpu_ms=$((${ticks:-0} * 1000 / $(getconf CLK_TCK)))
  wall_ms=$(($(now_ms) - started))

  xdotool mousemove 200 200
  sleep 0.3
  local moved code exit_ms n=100
  moved=$(now_ms)
  xdotool mousemove 210 200
  while [ "$n" -gt 0 ] && alive "$pid"; do
    sleep 0.02
    n=$((n - 1))
  done
  exit_ms=$(($(now_ms) - moved))
  if [ "$n" -eq 0 ]; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid"
    code=hung
    exit_ms=">5000"
  else
    wait "$pid"
    code=$?
  fi
  pid=""
  kill "$sampler" 2>/dev/null
  wait "$sampler" 2>/dev/null
  sampler=""

  expect "a 10-pixel move ends the run with code 0 (got $code)" test "$code" = 0
  expect "it ends within $exit_ms_max ms (took $exit_ms ms)" test "$code" != hung -a "${exit_ms//>/}" -le "$exit_ms_max"
  local peak samples
  peak=$(sort -n "$out/rss" | tail -n1)
  samples=$(wc -l <"$out/rss")
  expect "resident memory stays under $rss_bound_kb kB (peak ${peak:-none} kB over $samples samples)" \
    test "${peak:-0}" -gt 0 -a "${peak:-0}" -le "$rss_bound_kb"
  local share=$((cpu_ms * 100 / (wall_ms > 0 ? wall_ms : 1)))
  # An endless server too: the saver stops reading after 64 MiB.
  expect "it does not spin (CPU $cpu_ms ms in $wall_ms ms, $share%)" test "$share" -le "$cpu_share_max"
  local stored
  stored=$(sed -n 's/^Current Quote=//p' "$MARVISTO_WINDIR/control.ini" | tr -d '\r' | head -n1)
  if [ -n "$want" ]; then
    expect "Current Quote is stored as $want (got '${stored}')" test "$stored" = "$want"
  else
    expect "Current Quote is not stored (got '${stored}')" test -z "$stored"
  fi
  if [ -s "$out/stderr" ]; then
    echo "stderr of the run:"
    cat "$out/stderr"
  fi
  [ -n "$hog" ] && kill "$hog" 2>/dev/null
  kill "$spid" 2>/dev/null
  wait "$spid" 2>/dev/null
  spid=""
  printf '%-19s exit %-4s in %5s ms, peak RSS %6s kB, CPU %6s ms (%s%%), Current Quote "%s", lit%s\n' \
    "$name" "$code" "$exit_ms" "${peak:-?}" "$cpu_ms" "$share" "$stored" "$lits" >"$out/summary"
  cat "$out/server.log" >>"$out/summary"
}

# name, server mode, the "Current Quote" it must leave (-: none; only the
# servers that send a "</BODY>" line lead to one), and whether the saver
# shares its processor with a spinning process (the server then always has
# bytes waiting when the saver looks).
table=(
  "random10mb random10mb - no"
  "trickle trickle - no"
  "noclose noclose 1 no"
  "reset reset - no"
  "silent silent - no"
  "endless endless - no"
  "endless-shared-cpu endless - shared"
  "binary binary 1 no"
  "refuse refuse - no"
)
# The last processor this script may run on, for the shared case.
last_cpu=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//' | tr -s ',-' '\n' | tail -n1)
failed_to_start=0
names=()
for row in "${table[@]}"; do
  read -r name mode want shared <<<"$row"
  [ "$want" = - ] && want=""
  cpu=""
  if [ "$shared" = shared ]; then
    if [ -z "$last_cpu" ] || [ "$(nproc)" -lt 2 ]; then
      echo "skip - $name: needs taskset and two processors"
      continue
    fi
    cpu=$last_cpu
  fi
  if ! start_x 1024x768 "$first_display-$last_display"; then
    echo "FAIL - $name: no free X display in :$first_display-:$last_display"
    failed_to_start=$((failed_to_start + 1))
    continue
  fi
  names+=("$name")
  run_case "$name" "$mode" "$want" "$XVFB_DISPLAY" "$cpu" &
  cases+=($!)
done
for p in "${cases[@]}"; do wait "$p"; done
cases=()

passed=0
failed=$failed_to_start
for name in "${names[@]}"; do
  if [ -s "$work/$name/results" ]; then
    cat "$work/$name/results"
  else
    echo "FAIL - $name: the case reported nothing"
    failed=$((failed + 1))
  fi
  n_ok=$(grep -c '^ok' "$work/$name/results" 2>/dev/null)
  n_bad=$(grep -c '^FAIL' "$work/$name/results" 2>/dev/null)
  passed=$((passed + ${n_ok:-0}))
  failed=$((failed + ${n_bad:-0}))
  if grep -q '^FAIL' "$work/$name/results" 2>/dev/null; then
    echo "--- log of $name"
    cat "$work/$name/log"
  fi
done
echo "--- per case"
for name in "${names[@]}"; do cat "$work/$name/summary" 2>/dev/null; done
echo "screenshots: $shots"
report
