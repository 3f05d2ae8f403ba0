#!/usr/bin/env bash
# A long run of the real program: Speed=0 (a frame every 55 ms) against a page
# of 1,000 list items, for 10 minutes unless told otherwise. Samples resident
# memory and open descriptors every 10 s and fails when, between the end of
# the first minute and the end, memory grows by more than 1 MB or the
# descriptors grow at all. Not part of the test command: it takes too long.
#   tests/e2e/soak.sh <marvisto> <hostile_server> [seconds] [screenshot folder]
# Exits 77 (skipped) without Xvfb or xdotool.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$1
server=$2
seconds=${3:-600}
shots=${4:-/tmp/marvisto-soak}
interval=10
rss_growth_max_kb=1024
need_tools Xvfb xdotool import convert
# The first figure is taken at the end of the first minute, or half-way
# through a shorter run.
first_at=60
[ $((seconds / 2)) -lt "$first_at" ] && first_at=$((seconds / 2))

mkdir -p "$shots"
make_scratch
work=$scratch
mkdir -p "$work/ini" "$work/run"
chmod 700 "$work/run"
spid="" pid=""
on_exit() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$spid" ] && kill "$spid" 2>/dev/null
}

# An X server of our own, on a free display of :200-:249.
if ! start_x 1024x768 200-249; then
  echo "soak: no free X display in :200-:249"
  exit 1
fi
export XDG_RUNTIME_DIR=$work/run  # a copy count of its own
export MARVISTO_WINDIR=$work/ini

"$server" page1000 >"$work/port" 2>"$work/server.log" &
spid=$!
port=""
for _ in $(seq 50); do
  port=$(head -n1 "$work/port" 2>/dev/null)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "soak: the server did not start"; exit 1; }
printf '%s\n' "[ScreenSaver.Marvisto]" "Speed=0" "QuoteHost=http://127.0.0.1:$port/quotes.html" >"$MARVISTO_WINDIR/control.ini"

echo "soak: $seconds s on $DISPLAY, a sample every $interval s, the first figure at $first_at s"
start=$(date +%s)
"$bin" /s 2>"$work/stderr" &
pid=$!
window_of "$pid" >/dev/null

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status" 2>/dev/null; }
fds() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print int(($12 + $13) * 1000 / hz) }' "/proc/$pid/stat"; }

first_rss="" first_fds="" first_t="" last_rss="" last_fds="" peak_rss=0
printf '%6s %9s %4s %9s\n' "t (s)" "RSS (kB)" "fds" "CPU (ms)"
t=0
while [ "$t" -lt "$seconds" ]; do
  t=$((t + interval))
  [ "$t" -gt "$seconds" ] && t=$seconds
  while [ $(($(date +%s) - start)) -lt "$t" ]; do sleep 0.2; done
  if ! kill -0 "$pid" 2>/dev/null; then
    bad "the saver ended on its own after about $t s"
    break
  fi
  r=$(rss)
  f=$(fds)
  printf '%6s %9s %4s %9s\n' "$t" "$r" "$f" "$(cpu_ms)"
  [ "${r:-0}" -gt "$peak_rss" ] && peak_rss=$r
  if [ -z "$first_rss" ] && [ "$t" -ge "$first_at" ]; then
    first_rss=$r
    first_fds=$f
    first_t=$t
  fi
  last_rss=$r
  last_fds=$f
done

shot_lit=$(shot "$shots/soak-end.png" && lit_of "$shots/soak-end.png")
end_with_mouse
n=50
while [ "$n" -gt 0 ] && alive "$pid"; do
  sleep 0.1
  n=$((n - 1))
done
if [ "$n" -eq 0 ]; then
  kill -9 "$pid" 2>/dev/null
  wait "$pid"
  code=hung
else
  wait "$pid"
  code=$?
fi
pid=""

echo "first minute (at ${first_t:-?} s): RSS ${first_rss:-?} kB, ${first_fds:-?} descriptors"
echo "end (at $t s): RSS ${last_rss:-?} kB, ${last_fds:-?} descriptors; peak RSS $peak_rss kB"
if [ -n "$first_rss" ] && [ -n "$last_rss" ]; then
  growth=$((last_rss - first_rss))
  expect "resident memory grows by at most $rss_growth_max_kb kB after the first minute (grew $growth kB)" \
    test "$growth" -le "$rss_growth_max_kb"
  expect "open descriptors do not grow after the first minute ($first_fds, then $last_fds)" \
    test "$last_fds" -le "$first_fds"
else
  bad "too few samples to compare"
fi
expect "the quotation is on the screen at the end (${shot_lit:-?} lit)" more_than "${shot_lit:-0}" 0.004
expect "Current Quote is stored as 1" test "$(sed -n 's/^Current Quote=//p' "$MARVISTO_WINDIR/control.ini" | tr -d '\r')" = 1
expect "a 10-pixel move ends the run with code 0 (got $code)" test "$code" = 0
[ -s "$work/stderr" ] && { echo "stderr of the run:"; cat "$work/stderr"; }
cat "$work/server.log"
echo "screenshot: $shots/soak-end.png"
report
