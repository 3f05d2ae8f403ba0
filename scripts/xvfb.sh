# Sourced by the benchmarks and the end-to-end scripts: starts an Xvfb of a
# given size on a display number nobody uses, and stops it again.
#   start_xvfb WIDTHxHEIGHT [FIRST-LAST]   sets XVFB_DISPLAY (":N") and XVFB_PID
#   stop_xvfb                              ends the last one started here
# Display numbers are tried from a random place in FIRST-LAST (default
# 400-899), so scripts that run at once rarely try the same one.
# MARVISTO_XVFB_RANGE, when set, replaces every range asked for (for a
# machine where only some display numbers may be used).

start_xvfb() {
  local size=$1 range=${MARVISTO_XVFB_RANGE:-${2:-400-899}}
  local first=${range%-*} last=${range#*-}
  local span=$((last - first + 1)) start=$((RANDOM % (last - first + 1))) i n
  XVFB_DISPLAY="" XVFB_PID=""
  for ((i = 0; i < span; i++)); do
    n=$((first + (start + i) % span))
    # Taken, or left behind by a server that died: not ours either way.
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    local pid=$! k
    for ((k = 0; k < 100; k++)); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi  # lost the race for :$n
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        # The server that answered is ours only if the display's lock names
        # it: one started a moment earlier by someone else answers as well,
        # while ours is still finding out that it lost.
        if [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
          XVFB_DISPLAY=":$n" XVFB_PID=$pid
          return 0
        fi
        break
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  echo "xvfb: no free display in $range" >&2
  return 1
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}
