#!/usr/bin/env bash
# The whole-process measurements: the real program under an Xvfb of its own
# (1920x1080; then 3840x2160 and 7680x4320 for what the screen's size
# costs, the X server's CPU time counted), its page served on loopback by
# bench/process_probe, which starts the processes, times them and reads
# their /proc entries. Prints each target with its measured value and
# whether it is met.
#   bench/process.sh BUILD_DIR OUT_DIR [--quick]
# --quick shortens the idle runs to 15 s (the whole run to 30 s) and takes
# fewer repetitions, for development; the figures it prints are then rougher.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build=${1:?build folder}
out=${2:?results folder}
quick=0
[ "${3:-}" = "--quick" ] && quick=1
# shellcheck source=scripts/xvfb.sh
source "$here/../scripts/xvfb.sh"

saver="$build/marvisto"
probe="$build/bench/marvisto_process_probe"
mask="$build/bench/marvisto_mask_client"
for f in "$saver" "$probe" "$mask"; do
  [ -x "$f" ] || { echo "process.sh: $f is not built" >&2; exit 2; }
done
for tool in Xvfb xdotool jq i3lock; do
  command -v "$tool" >/dev/null || { echo "process.sh: needs $tool" >&2; exit 2; }
done

if [ "$quick" = 1 ]; then
  idle_s=15 starts=6 exits=5 growth_reps=1
else
  idle_s=60 starts=20 exits=20 growth_reps=3
fi

mkdir -p "$out"
# The settings folder on tmpfs when there is one: the page's end is timed by
# the settings write, whose flush to disk is no part of the scan.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=/tmp
windir=$(mktemp -d "$shm/marvisto-bench.XXXXXX")
# A runtime folder of its own, where the program counts its running copies:
# a saver that someone else runs on this machine must not make ours a
# second copy (which ends at once), nor ours theirs.
runtime=$(mktemp -d "$shm/marvisto-bench-run.XXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
yard_pid=""
cleanup() {
  stop_xvfb
  [ -n "$yard_pid" ] && kill "$yard_pid" 2>/dev/null
  rm -rf "$windir" "$runtime"
}
trap cleanup EXIT
start_xvfb 1920x1080 "${MARVISTO_BENCH_DISPLAYS:-400-899}"
export DISPLAY=$XVFB_DISPLAY
unset MARVISTO_BACKEND

run() { "$probe" "$@" --saver "$saver" --windir "$windir"; }

echo "process runs on Xvfb $DISPLAY (1920x1080)..." >&2
# Idle: ticks every 5 s drawing the quotation, measured over idle_s seconds
# from just after the first tick (the one that finds the font and makes the
# window's framebuffer; what a tick costs from then on is the idle cost);
# then the same time with no tick due at all, which shows what wakes the
# program between ticks.
run run --speed 5 --items 1000 --after-ms 6000 --idle-seconds "$idle_s" >"$out/process-idle.json"
run run --speed 3600 --items 1000 --after-ms 1000 --idle-seconds "$idle_s" >"$out/process-idle-no-tick.json"
# Exec to covered, against i3lock (Debian's screen lock) in the same run.
run exec-to-covered --i3lock "$(command -v i3lock)" --runs "$starts" >"$out/process-covered.json" || true
run input-to-exit --runs "$exits" >"$out/process-exit.json" || true
# The same through a protected run's lock: the guardian reads the keys and
# passes them on.
run input-to-exit --runs "$exits" --protected 1 >"$out/process-exit-guarded.json" || true
# Memory: a whole run on a 1,000-item page with frames of the quotation drawn.
run run --speed 1 --items 1000 --after-ms 2500 >"$out/process-memory.json"
# Growth: pages of 1, 10 and 60 MB (below the 64 MiB a
# connection hands the program) as fast as loopback takes them, the
# sizes interleaved.
: >"$out/process-growth.json"
for ((r = 0; r < growth_reps; r++)); do
  for mb in 1 10 60; do
    run run --speed 5 --bytes $((mb * 1000000)) | jq -c --argjson mb "$mb" '. + {mb: $mb}' >>"$out/process-growth.json"
  done
done

verdict() {  # value op limit
  if awk -v v="$1" -v l="$3" "BEGIN { exit !(v $2 l) }"; then echo met; else echo "NOT met"; fi
}
num() { jq -r "$1" "$2"; }
fmt() { awk -v v="$1" -v f="$2" 'BEGIN { printf f, v }'; }

idle="$out/process-idle.json"
if [ "$(num .served "$idle")" = true ]; then
  cpu=$(num .idle.cpu_fraction "$idle")
  echo "idle cost, Speed 5, $(fmt "$(num .idle.wall_s "$idle")" %.0f) s (CPU time / wall time, /proc stat): $(awk -v v="$cpu" 'BEGIN { printf "%.3f", v * 100 }') % of a core (target at most 0.1 %) $(verdict "$cpu" "<=" 0.001)"
  echo "  (finer, from schedstat: $(awk -v v="$(num .idle.sched_cpu_fraction "$idle")" 'BEGIN { printf "%.4f", v * 100 }') %; threads $(num .idle.threads "$idle"))"
  wpt=$(num .idle.wakeups_per_tick "$idle")
  echo "  wake-ups per tick: $(fmt "$wpt" %.2f) ($(num .idle.voluntary "$idle") voluntary switches over $(fmt "$(num .idle.ticks "$idle")" %.1f) ticks)"
else
  echo "idle cost: not measured (the page was not served) NOT met"
fi
quiet="$out/process-idle-no-tick.json"
if [ "$(num .served "$quiet")" = true ]; then
  v=$(num .idle.voluntary "$quiet")
  echo "wake-ups between ticks (no tick due, $(fmt "$(num .idle.wall_s "$quiet")" %.0f) s, no input, socket quiet): $v (target none) $(verdict "$v" "==" 0)"
else
  echo "wake-ups between ticks: not measured NOT met"
fi

cov="$out/process-covered.json"
s=$(num .saver_median_ms "$cov"); l=$(num .i3lock_median_ms "$cov")
r=$(awk -v a="$s" -v b="$l" 'BEGIN { printf "%.3g", (b > 0) ? a / b : 0 }')
if [ "$(num .failures "$cov")" = 0 ]; then
  echo "exec to covered (median of $(num .runs "$cov"), the saver / i3lock -n -c 000000, every pixel of $(num .monitors "$cov") monitor(s) read back): $r (target at most 1x) $(verdict "$r" "<=" 1)"
else
  echo "exec to covered: $r, with $(num .failures "$cov") runs that never covered the screen NOT met"
fi
echo "  saver $(fmt "$s" %.2f) ms, i3lock $(fmt "$l" %.2f) ms; runs whose edges were covered before the rest: $(num .confirmed_later "$cov")"

exitf="$out/process-exit.json"
med=$(num .median_ms "$exitf"); mx=$(num .max_ms "$exitf"); fails=$(num .failures "$exitf")
if [ "$fails" = 0 ]; then
  echo "input to exit (a 10-pixel xdotool move, unprotected, median of $(num .runs "$exitf")): $(fmt "$med" %.1f) ms, max $(fmt "$mx" %.1f) ms (target at most 50 ms median) $(verdict "$med" "<=" 50)"
else
  echo "input to exit: $fails of $(num .runs "$exitf") runs did not end with code 0 (median of the rest $(fmt "$med" %.1f) ms) NOT met"
fi
echo "  (xdotool itself, start to its exit: median $(fmt "$(num .xdotool_median_ms "$exitf")" %.1f) ms)"
gexit="$out/process-exit-guarded.json"
echo "input to exit through the guardian (Return on the prompt of a protected run with no password stored, to the end of the process started; median of $(num .runs "$gexit"), $(num .failures "$gexit") failed): $(fmt "$(num .median_ms "$gexit")" %.1f) ms, max $(fmt "$(num .max_ms "$gexit")" %.1f) ms"

mem="$out/process-memory.json"
if [ "$(num .served "$mem")" = true ]; then
  kb=$(num .vmhwm_kb "$mem")
  echo "memory (VmHWM of a whole run: the display, fonts, frames, a 1,000-item page): $(fmt "$kb" %d) KiB = $(awk -v k="$kb" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB (target at most 30 MB) $(verdict "$kb" "<=" 29296)"
else
  echo "memory: not measured NOT met"
fi

g="$out/process-growth.json"
med_of() {  # mb field
  jq -s --argjson mb "$1" --arg f "$2" '[.[] | select(.mb == $mb and .served) | .[$f]] | sort |
    if length == 0 then "missing" else .[(length - 1) / 2 | floor] end' "$g"
}
t1=$(med_of 1 consumed_ms); t10=$(med_of 10 consumed_ms); t60=$(med_of 60 consumed_ms)
h1=$(med_of 1 vmhwm_kb); h10=$(med_of 10 vmhwm_kb); h60=$(med_of 60 vmhwm_kb)
a1=$(med_of 1 anon_at_page_end_kb); a10=$(med_of 10 anon_at_page_end_kb); a60=$(med_of 60 anon_at_page_end_kb)
if [[ "$t1$t10$t60$h1$h10$h60$a1$a10$a60" =~ missing ]]; then
  echo "growth over the network: not measured NOT met"
else
  for t in "$t1:1" "$t10:10" "$t60:60"; do
    awk -v t="${t%%:*}" -v n="${t##*:}" 'BEGIN { printf "  page of %d MB: consumed %.1f ms after its first byte (%.0f MB/s)\n", n, t, n * 1000 / t }'
  done
  for p in "$t10:10" "$t60:60"; do
    r=$(awk -v t="${p%%:*}" -v n="${p##*:}" -v b="$t1" 'BEGIN { printf "%.3g", (t / n) / b }')
    echo "growth ${p##*:} MB vs 1 MB over loopback (time per byte): $r (linear: at most 1.25) $(verdict "$r" "<=" 1.25)"
  done
  # The program's own memory must not grow by more than the one chunk
  # (32 KiB) it reads at a time. The peak of the whole process also holds
  # the libraries' pages that the run happened to touch, which move by
  # about 200 KiB between like runs: it is held to 256 KiB.
  grow=$((a60 - a1)) peak=$((h60 - h1))
  echo "resident memory, 1 / 10 / 60 MB pages: own (RssAnon at the page's end) $a1 / $a10 / $a60 KiB, peak (VmHWM) $h1 / $h10 / $h60 KiB"
  echo "growth of resident memory 60 MB vs 1 MB: own $grow KiB (flat: at most one chunk, 32 KiB) $(verdict "$grow" "<=" 32); peak $peak KiB (at most 256 KiB) $(verdict "$peak" "<=" 256)"
fi

# What a screen's size costs: Speed 0 (a frame every 55 ms) at 1920x1080 and
# 3840x2160, a whole Speed 5 run from its exec at 3840x2160, and the peak
# memory at the three sizes, each under an Xvfb of that size whose own CPU
# time (/proc/PID/stat, utime + stime) is counted with the program's.
if [ "$quick" = 1 ]; then fast_s=15 whole_s=30; else fast_s=60 whole_s=60; fi
stop_xvfb
for size in 1920x1080 3840x2160 7680x4320; do
  # The yardstick runs at the same time on an X server of its own of the
  # same size, so that whatever else loads the machine loads both alike:
  # the saver's own text drawn once into a mask on the server, composited
  # in a new colour at a new place every 55 ms. It starts once the saver's
  # page is read (a moment after its exec) and ends with its idle span.
  start_xvfb "$size" "${MARVISTO_BENCH_DISPLAYS:-400-899}"
  yard_pid=$XVFB_PID yard_display=$XVFB_DISPLAY
  start_xvfb "$size" "${MARVISTO_BENCH_DISPLAYS:-400-899}"
  export DISPLAY=$XVFB_DISPLAY
  echo "process runs on Xvfb $DISPLAY ($size), the mask client on $yard_display..." >&2
  run run --speed 0 --items 1000 --after-ms 2000 --idle-seconds "$fast_s" --xserver-pid "$XVFB_PID" \
    >"$out/process-speed0-$size.json" &
  speed0=$!
  sleep 2.5
  DISPLAY=$yard_display "$mask" --width "${size%x*}" --height "${size#*x}" --seconds "$((fast_s - 1))" \
    --xserver-pid "$yard_pid" --text "$("$probe" quote)" >"$out/process-mask-$size.json" ||
    rm -f "$out/process-mask-$size.json"
  wait "$speed0" || true
  kill "$yard_pid" 2>/dev/null || true
  wait "$yard_pid" 2>/dev/null || true
  yard_pid=""
  if [ "$size" != 7680x4320 ]; then
    # The X server's cost for the least any program could ask of it for
    # such frames: the text's box filled black where it was and in a colour
    # where it goes.
    read -r bw bh < <(jq -r '.idle.text_box // [0, 0] | "\(.[0]) \(.[1])"' "$out/process-speed0-$size.json")
    if [ "$bw" -gt 0 ]; then
      "$probe" floor --width "$bw" --height "$bh" --seconds "$fast_s" --xserver-pid "$XVFB_PID" \
        >"$out/process-floor-$size.json"
    else
      rm -f "$out/process-floor-$size.json"
    fi
  fi
  if [ "$size" = 3840x2160 ]; then
    run run --speed 5 --items 1000 --whole-seconds "$whole_s" --xserver-pid "$XVFB_PID" >"$out/process-whole-$size.json"
    # A protected run's memory is the guardian's and the saver's together.
    run run --speed 0 --items 1000 --after-ms 3000 --protected 1 >"$out/process-memory-protected-$size.json"
  fi
  # Peak memory: a whole run at Speed 0, a frame of a new quotation every
  # 55 ms for 3 s after the page.
  run run --speed 0 --items 1000 --after-ms 3000 >"$out/process-memory-$size.json"
  stop_xvfb
done

pct() { awk -v v="$1" 'BEGIN { printf "%.3f", v * 100 }'; }
f1="$out/process-speed0-1920x1080.json" f4="$out/process-speed0-3840x2160.json"
if [ "$(num .served "$f1")" = true ] && [ "$(num .served "$f4")" = true ]; then
  c1=$(num .idle.with_xserver_fraction "$f1") c4=$(num .idle.with_xserver_fraction "$f4")
  for f in "$f1" "$f4"; do
    size=$(basename "$f" .json | sed 's/process-speed0-//')
    echo "  Speed 0, $size, $(fmt "$(num .idle.wall_s "$f")" %.0f) s: program $(pct "$(num .idle.cpu_fraction "$f")") % + X server $(pct "$(awk -v a="$(num .idle.xserver_cpu_s "$f")" -v w="$(num .idle.wall_s "$f")" 'BEGIN { print a / w }')") % = $(pct "$(num .idle.with_xserver_fraction "$f")") % of a core (schedstat: $(pct "$(num .idle.with_xserver_sched_fraction "$f")") %)"
    fl="$out/process-floor-$size.json"
    if [ -f "$fl" ]; then
      echo "    the least an X server can be asked for such frames (the text's box, $(num '.box | join("x")' "$fl"), filled black where it was and in a colour where it goes, a round trip, every 55 ms): X server alone $(pct "$(num .xserver_sched_fraction "$fl")") % (schedstat; the saver's X server: $(pct "$(awk -v a="$(num .idle.xserver_sched_cpu_s "$f")" -v w="$(num .idle.wall_s "$f")" 'BEGIN { print a / w }')") %)"
    fi
  done
  r=$(awk -v a="$c4" -v b="$c1" 'BEGIN { printf "%.3g", (b > 0) ? a / b : 999 }')
  echo "Speed 0, CPU with the X server at 3840x2160 / at 1920x1080: $r (a reference: what the text's size costs)"
  # Against the yardstick in the same run (schedstat, both): all that the
  # frames cost, and the program's own part.
  for size in 1920x1080 3840x2160 7680x4320; do
    f="$out/process-speed0-$size.json" m="$out/process-mask-$size.json"
    if [ ! -f "$m" ] || [ "$(num .served "$f")" != true ]; then
      echo "Speed 0 at $size against the mask client: not measured NOT met"
      continue
    fi
    sp=$(num .idle.sched_cpu_fraction "$f")
    sx=$(awk -v a="$(num .idle.xserver_sched_cpu_s "$f")" -v w="$(num .idle.wall_s "$f")" 'BEGIN { print a / w }')
    mp=$(num .client_cpu_fraction "$m") mx=$(num .xserver_sched_fraction "$m")
    rt=$(awk -v a="$sp" -v b="$sx" -v c="$mp" -v d="$mx" 'BEGIN { printf "%.3g", (c + d > 0) ? (a + b) / (c + d) : 999 }')
    rp=$(awk -v a="$sp" -v c="$mp" 'BEGIN { printf "%.3g", (c > 0) ? a / c : 999 }')
    echo "Speed 0 at $size, program + X server against the mask client (its text's mask, $(num '.box | join("x")' "$m"), kept on the server, composited in a new colour at a new place every 55 ms): $rt ($(pct "$sp") % + $(pct "$sx") % against $(pct "$mp") % + $(pct "$mx") %) (target at most 1.15) $(verdict "$rt" "<=" 1.15)"
    echo "Speed 0 at $size, the program's own CPU against the mask client's: $rp (target at most 1.5) $(verdict "$rp" "<=" 1.5)"
  done
else
  echo "Speed 0: not measured (the page was not served) NOT met"
fi
w="$out/process-whole-3840x2160.json"
if [ "$(num .served "$w")" = true ]; then
  fr=$(num .whole.fraction "$w")
  echo "a whole Speed 5 run at 3840x2160, $(fmt "$(num .whole.wall_s "$w")" %.0f) s from the exec, start-up and X server included: $(pct "$fr") % of a core (program $(fmt "$(num .whole.cpu_s "$w")" %.2f) s, X server $(fmt "$(num .whole.xserver_cpu_s "$w")" %.2f) s; schedstat $(pct "$(num .whole.sched_fraction "$w")") %) (target at most 0.1 %) $(verdict "$fr" "<=" 0.001)"
else
  echo "a whole Speed 5 run: not measured NOT met"
fi
m1=$(num .vmhwm_kb "$out/process-memory-1920x1080.json")
for size in 3840x2160 7680x4320; do
  mf="$out/process-memory-$size.json"
  if [ "$(num .served "$mf")" = true ]; then
    kb=$(num .vmhwm_kb "$mf")
    r=$(awk -v a="$kb" -v b="$m1" 'BEGIN { printf "%.3g", a / b }')
    ok=met
    [ "$(verdict "$kb" "<=" 29296)" = met ] && [ "$(verdict "$r" "<=" 1.2)" = met ] || ok="NOT met"
    echo "peak resident memory at $size (VmHWM, a run at Speed 0): $(awk -v k="$kb" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB, $r x the 1920x1080 figure ($(awk -v k="$m1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB) (target at most 30 MB and 1.2x) $ok"
  else
    echo "peak resident memory at $size: not measured NOT met"
  fi
done
mp="$out/process-memory-protected-3840x2160.json"
if [ "$(num .served "$mp")" = true ] && [ "$(num .saver_vmhwm_kb "$mp")" -gt 0 ]; then
  g=$(num .vmhwm_kb "$mp") sv=$(num .saver_vmhwm_kb "$mp")
  mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'; }
  echo "peak resident memory of a protected run at 3840x2160 (VmHWM, Speed 0): the saver $(mb "$sv") MB + its guardian $(mb "$g") MB = $(mb $((sv + g))) MB (target: the guardian at most 3 MB) $(verdict "$g" "<=" 2929)"
else
  echo "peak resident memory of a protected run: not measured NOT met"
fi
echo "raw results: $out/process-*.json"
