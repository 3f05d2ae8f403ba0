#!/usr/bin/env bash
# The Wayland backend on a real compositor: sway 1.7 headless with two
# outputs and a magenta desktop, foot (green) as the window behind, which
# writes every key it gets to a log, wtype for keys, grim for screenshots,
# swayidle for starting on idle and swaylock as the yardstick; then a
# compositor that offers no lock at all (the bare compositor).
#   tests/e2e/wayland.sh <marvisto> <scramble> <bare compositor> <pointer> [screenshot folder] [sanitized: 1]
#                        [frame check] [a page of pages/]
# (The frame check tells whether a screenshot is a frame the saver draws of
# the page's first item, drawn plainly: with both, screenshots of a run on
# that page are.)
# (sway headless has no pointer: <pointer> makes one, moves it and clicks.)
# sway refuses to run as root: as root, everything on it runs as an
# ordinary user that the script makes ($MARVISTO_WAYLAND_USER, by default
# marvisto-wayland). Prints "N passed, M failed" and exits non-zero when
# anything failed; 77 (skipped) without the tools or the sample server, and
# for a sanitized build (its checks are for the code, not the desktop).
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${6:-0}"
need_tools sway swaybg swaymsg foot wtype grim swayidle swaylock convert setpriv
need_sample_server
shots=${5:-/tmp/marvisto-wayland}
mkdir -p "$shots"
base=http://127.0.0.1:8080

make_scratch "${TMPDIR:-/tmp}"
chmod 755 "$scratch"
# ---- Who runs the desktop ----
ordinary_user "${MARVISTO_WAYLAND_USER:-marvisto-wayland}"
run=$scratch/run
home=$scratch/home
mkdir -p "$run" "$home" "$scratch/bin"
chmod 700 "$run"
chown "$uid:$gid" "$run" "$home"
# The user may not reach the build folder: the programs go with the scratch.
cp "$1" "$scratch/bin/marvisto"
# The guardian of a protected run, beside the program, where it looks.
cp "$(dirname "$1")/marvisto-wguard" "$scratch/bin/marvisto-wguard"
chmod 755 "$scratch/bin" "$scratch/bin/marvisto" "$scratch/bin/marvisto-wguard"
bin=$scratch/bin/marvisto
wguard=$scratch/bin/marvisto-wguard
scramble=$2
bare=$3
check=${7:-}
page=${8:-}
cp "$4" "$scratch/bin/pointer"
chmod 755 "$scratch/bin/pointer"

wl=""
sock=""
# Runs a command as the desktop's user, in the desktop's session and no
# other: no X display, so the program can only choose Wayland. In the
# background, `spawn` makes $! the command's own process.
as_user() { (spawn "$@"); }
spawn() {
  exec "${user_ids[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run" \
    WAYLAND_DISPLAY="$wl" SWAYSOCK="$sock" ${MARVISTO_WINDIR:+MARVISTO_WINDIR="$MARVISTO_WINDIR"} \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"
}

sway_pid=""
foot_pid=""
saver=""
others=()
on_exit() {
  local p
  [ -n "$saver" ] && kill -9 "$saver" 2>/dev/null
  for p in "${others[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$foot_pid" ] && kill "$foot_pid" 2>/dev/null
  # Ending sway ends every client still on it.
  if [ -n "$sway_pid" ]; then
    as_user swaymsg exit >/dev/null 2>&1
    for _ in $(seq 30); do kill -0 "$sway_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$sway_pid" 2>/dev/null
  fi
}

# ---- sway ----
cat >"$scratch/sway.conf" <<'EOF'
xwayland disable
output * bg #FF00FF solid_color
default_border none
default_floating_border none
EOF
chmod 644 "$scratch/sway.conf"
spawn env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$scratch/sway.conf" >"$scratch/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do
  sock=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n1)
  wl=$(cd "$run" && ls wayland-* 2>/dev/null | grep -v lock | head -n1)
  [ -n "$sock" ] && [ -n "$wl" ] && as_user swaymsg -t get_version >/dev/null 2>&1 && break
  sleep 0.1
done
if [ -z "$wl" ] || ! kill -0 "$sway_pid" 2>/dev/null; then
  echo "wayland: sway did not start:"; sed 's/^/  /' "$scratch/sway.log"
  exit 1
fi
# A second output beside the first, smaller so screenshots stay quick.
as_user swaymsg create_output >/dev/null
as_user swaymsg output HEADLESS-2 mode 800x600 >/dev/null
sleep 0.5
outputs=$(as_user swaymsg -t get_outputs | grep -c '"name": "HEADLESS-')
expect "sway runs headless with two outputs (got $outputs)" test "$outputs" = 2

# ---- The screen ----
# Output $1 read into $shots/$2.png.
grab() { as_user grim -o "$1" - >"$shots/$2.png" 2>/dev/null; }
# Fraction of output $1 in colour $2, the screenshot kept as $3.png.
fraction() { grab "$1" "$3" || { echo 1; return; }; share_of "$shots/$3.png" "$2"; }
# Fraction of output $1 that is not black.
lit() { grab "$1" "$2" || { echo 0; return; }; lit_of "$shots/$2.png"; }
# Fraction of output $1 in neither the desktop's magenta nor foot's green.
ours() {
  grab "$1" "$2" || { echo 0; return; }
  convert "$shots/$2.png" -fill black -opaque '#FF00FF' -opaque '#00FF00' -fill white +opaque black \
    -colorspace gray -format '%[fx:mean]' info:
}
# CPU time (user and system, in clock ticks) that process $1 has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# Neither the desktop (magenta) nor foot (green) shows on either output.
covered() {
  local o
  for o in HEADLESS-1 HEADLESS-2; do
    is_zero "$(fraction $o '#FF00FF' "$1-$o")" && is_zero "$(fraction $o '#00FF00' "$1-$o-foot")" || return 1
  done
}
# Waits up to $2 tenths of a second until covered; `took` is the time in ms.
until_covered() {
  local start n=$2; start=$(date +%s%N)
  while [ "$n" -gt 0 ]; do
    if covered "$1"; then took=$((($(date +%s%N) - start) / 1000000)); return 0; fi
    n=$((n - 1))
  done
  took=-1
  return 1
}
# The prompt is a dialog of some 250 x 150 pixels; the saver's own text is far less.
prompt_up() { more_than "$(lit HEADLESS-1 "$1")" 0.03; }
no_prompt() { more_than 0.03 "$(lit HEADLESS-1 "$1")"; }

# ---- foot, the window behind ----
flog=$scratch/foot.log
start_foot() {
  : >"$flog"
  chown "$uid:$gid" "$flog"
  spawn foot -o colors.background=00ff00 sh -c "stty -icanon -echo min 1; exec cat > '$flog'" \
    >"$scratch/foot.out" 2>&1 &
  foot_pid=$!
  for _ in $(seq 50); do as_user swaymsg -t get_tree | grep -q '"app_id": "foot"' && break; sleep 0.1; done
  sleep 0.5
}
foot_heard_nothing() { [ ! -s "$flog" ] || { sed 's/^/  foot: /' "$flog"; false; }; }
foot_heard() {
  local n=20
  while [ "$n" -gt 0 ]; do grep -q "$1" "$flog" && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}
# Keys from a new virtual keyboard each time; the pause lets the clients
# take the new keyboard before its first key.
keys() { as_user wtype -s 200 "$@"; }
# Moves and clicks on the first output (1280 x 720).
pointer() { as_user "$scratch/bin/pointer" 1280 720 "$@"; }

# ---- The saver ----
fresh() {
  export MARVISTO_WINDIR="$scratch/windir.$1"
  mkdir -p "$MARVISTO_WINDIR"
  chown "$uid:$gid" "$MARVISTO_WINDIR"
}
settings() {
  printf '%s\n' "$@" >"$MARVISTO_WINDIR/control.ini"
  chown "$uid:$gid" "$MARVISTO_WINDIR/control.ini"
}
start_saver() {
  spawn "$bin" "$@" >"$scratch/saver.out" 2>&1 &
  saver=$!
}
running() { kill -0 "$saver" 2>/dev/null; }

# A protected run: both outputs covered by overlay layer surfaces, every key
# the saver's while it runs, the prompt, the notice, the right password.
case_lock() {
  start_foot
  keys x
  expect "foot hears keys while nothing locks" foot_heard x
  local g; g=$(fraction HEADLESS-1 '#00FF00' foot-shown)
  expect "foot shows on the first output ($g of it green), so covering it can be seen" more_than "$g" 0.1
  expect "foot tiles (so a floating window can be told apart)" not floating foot
  : >"$flog"

  fresh lock
  settings "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  start_saver /s
  until_covered lock 100
  lock_ms=$took
  expect "a protected run covers both outputs (in $took ms)" test "$took" -ge 0
  wait_key "Current Quote" 1 100
  sleep 1
  local q; q=$(lit HEADLESS-1 quote)
  expect "the quotation shows on the first output ($q lit)" more_than "$q" 0.002
  local c; c=$(lit HEADLESS-2 cover)
  expect "the second output is black" is_zero "$c"
  # Idle is a sleep: over three seconds of the saver moving its text now
  # and then, a busy loop would spend them all.
  local before after hz; before=$(cpu_ticks "$saver"); sleep 3; after=$(cpu_ticks "$saver"); hz=$(getconf CLK_TCK)
  expect "the saver sleeps between its frames ($((after - before)) of $((3 * hz)) ticks of CPU in 3 s)" \
    test $((after - before)) -lt "$hz"

  # sway's own ways of putting foot in front.
  as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
  as_user swaymsg '[app_id="foot"] fullscreen enable' >/dev/null 2>&1
  sleep 0.5
  expect "with foot focused and fullscreen, both outputs stay covered" covered raised
  as_user swaymsg '[app_id="foot"] fullscreen disable' >/dev/null 2>&1
  # The pointer moving over the saver starts an attempt too.
  pointer 300,300 400,400
  sleep 0.7
  expect "the pointer moving opens the prompt" prompt_up pointer-prompt
  keys -k Escape
  sleep 0.7
  expect "Escape closes it and the run goes on" test "$(no_prompt pointer-cancelled && echo y)$(running && echo y)" = yy
  keys q
  sleep 0.7
  expect "a key reaches the saver: its prompt opens" prompt_up prompt
  expect "and not foot" foot_heard_nothing

  keys nope -k Return
  sleep 0.7
  expect "a wrong password shows the notice" prompt_up notice
  keys -k Return
  sleep 1
  expect "the saver goes on after the notice" running
  expect "the notice gone, the prompt went with it" no_prompt after-notice
  # An output that comes while the lock holds is covered too.
  as_user swaymsg create_output >/dev/null
  local n=30 m=1
  while [ "$n" -gt 0 ]; do
    m=$(fraction HEADLESS-3 '#FF00FF' hotplug)
    is_zero "$m" && break
    sleep 0.1; n=$((n - 1))
  done
  expect "an output plugged in during the lock is covered ($m of it magenta)" is_zero "$m"
  # sway 1.7 cannot unplug a headless output; turned off, it is gone for clients.
  as_user swaymsg output HEADLESS-3 disable >/dev/null 2>&1
  sleep 0.5
  expect "and the run goes on when it goes" running
  expect "with the other two still covered" covered unplugged

  keys a
  sleep 0.7
  # Held, BackSpace repeats at the compositor's rate (25 a second after 0.6 s
  # by default) and takes back all three letters; without the repeat, "xy"
  # would stay before the password and it would be wrong.
  keys xyz -P BackSpace -s 1500 -p BackSpace SeCrEt -k Return
  wait_saver 50
  expect "a held BackSpace repeats, and the right password (any letter case) ends the run with code 0 (got $code)" \
    test "$code" = 0
  expect "foot heard no key of the run" foot_heard_nothing
  # The output that came and went may have taken sway's focus with it.
  as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
  keys y
  expect "after the run, keys reach foot again" foot_heard y
}

# The yardstick: swaylock covering the same outputs, the same way.
case_swaylock() {
  : >"$flog"
  spawn swaylock -c 000000 >"$scratch/swaylock.out" 2>&1 &
  local lock=$!
  others+=("$lock")
  until_covered swaylock 100
  swaylock_ms=$took
  expect "swaylock covers both outputs (in $took ms)" test "$took" -ge 0
  keys z
  sleep 0.3
  expect "and foot hears none of its keys either" foot_heard_nothing
  # Only one client can hold the input inhibitor: a protected run started
  # now is refused it by sway, which ends the connection, and says so.
  fresh second
  settings "[ScreenSaver.Marvisto]" "PWProtected=1" "QuoteHost=$base/e2e/three.html"
  start_saver /s
  wait_saver 50
  expect "a protected run while swaylock locks ends with code 1 (got $code)" test "$code" = 1
  expect "and says that the compositor ended its connection" grep -q 'the compositor ended the connection' "$scratch/saver.out"
  # Its user has no password to type: it is let go as its own signal asks.
  kill -USR1 "$lock" 2>/dev/null
  wait "$lock" 2>/dev/null
  echo "     covering both outputs: marvisto $lock_ms ms, swaylock $swaylock_ms ms (screenshots every ~0.2 s)"
}

# The saver process under the guardian (its one child).
saver_of() { pgrep -P "$1" -x marvisto | head -n1; }
# Waits up to $2 tenths of a second for a saver under guardian $1 other than $3.
new_saver() {
  local n=$2 p
  while [ "$n" -gt 0 ]; do
    p=$(saver_of "$1")
    if [ -n "$p" ] && [ "$p" != "${3:-}" ]; then echo "$p"; return 0; fi
    sleep 0.1; n=$((n - 1))
  done
  return 1
}
# Screenshots of both outputs for $2 rounds: every one covered. `frames`
# counts the rounds, `open` those that showed the desktop or foot.
all_covered() {
  frames=0 open=0
  local i
  for i in $(seq "$2"); do
    frames=$((frames + 1))
    covered "$1-$i" || open=$((open + 1))
  done
  [ "$open" -eq 0 ]
}

# A protected run under its guardian, the program that the process a
# caller starts becomes (marvisto-wguard; it is started here as the
# start-up starts it): it holds the input inhibitor and a black overlay on
# every output, the saver draws above and gets its keys from it. The saver
# killed, the screen stays black, no key reaches foot, a new saver asks for
# the password, and the caller's process lives on until the right one.
case_guarded() {
  : >"$flog"
  fresh guarded
  settings "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  spawn "$bin" /s >"$scratch/wguard.out" 2>&1 &
  local guard=$!
  others+=("$guard")
  until_covered guarded 100
  expect "the guardian's run covers both outputs (in $took ms)" test "$took" -ge 0
  wait_key "Current Quote" 1 100
  sleep 1
  local q; q=$(lit HEADLESS-1 guarded-quote)
  expect "the saver's quotation shows above the guardian's black ($q lit)" more_than "$q" 0.002
  keys q
  sleep 0.7
  expect "a key reaches the saver through the guardian: its prompt opens" prompt_up guarded-prompt
  keys -k Escape
  sleep 0.7
  expect "Escape closes it" no_prompt guarded-cancelled
  pointer 500,500 600,600
  sleep 0.7
  expect "the pointer, through the guardian, opens it again" prompt_up guarded-pointer
  keys -k Escape
  sleep 0.5

  # Three kills, each followed at once by screenshots and keys, and foot
  # asked for the focus.
  local k old=$(saver_of "$guard") next held=0 rounds=0
  for k in 1 2 3; do
    kill -9 "$old"
    as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
    keys abc
    all_covered "guarded-kill$k" 5 && held=$((held + 1))
    rounds=$((rounds + frames))
    next=$(new_saver "$guard" 50 "$old") || next=""
    [ -n "$next" ] || break
    old=$next
    sleep 1
  done
  expect "after each of 3 kills of the saver both outputs stay covered ($held of 3; $rounds rounds of screenshots)" \
    test "$held" = 3
  expect "and a new saver starts each time" test -n "$next"
  expect "the process that was started lives on" kill -0 "$guard"
  expect "foot heard none of the keys typed after the kills" foot_heard_nothing
  # Signals that do not end a lock.
  local sig
  for sig in TERM HUP INT USR1; do kill -"$sig" "$guard" 2>/dev/null; done
  sleep 0.5
  expect "SIGTERM, SIGHUP, SIGINT and SIGUSR1 leave the guardian and the lock as they were" \
    test "$(kill -0 "$guard" 2>/dev/null && covered guarded-signals && echo y)" = y
  # A saver stopped would show the lock but never the prompt.
  local cur; cur=$(saver_of "$guard")
  kill -STOP "$cur"
  sleep 0.5
  local state; state=$(awk '{ print $3 }' "/proc/$cur/stat" 2>/dev/null)
  expect "a saver stopped by SIGSTOP is let go on at once (state $state)" test "$state" != T -a "$(saver_of "$guard")" = "$cur"
  # The new saver: its quotation above the black, and the password.
  sleep 1
  q=$(lit HEADLESS-1 guarded-again)
  expect "the new saver's quotation shows ($q lit)" more_than "$q" 0.002
  keys q
  sleep 0.7
  expect "the new saver opens its prompt on a key" prompt_up guarded-prompt-again
  keys nope -k Return
  sleep 0.7
  keys -k Return
  sleep 0.7
  expect "a wrong password does not end the run" kill -0 "$guard"
  keys q
  sleep 0.7
  keys secret -k Return
  local n=50
  while [ "$n" -gt 0 ] && kill -0 "$guard" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
  local code=255
  if kill -0 "$guard" 2>/dev/null; then kill -9 "$guard"; wait "$guard" 2>/dev/null
  else wait "$guard"; code=$?; fi
  expect "the right password ends the process that was started, with code 0 (got $code)" test "$code" = 0
  expect "foot heard no key of the run" foot_heard_nothing
  expect "the desktop shows again" more_than "$(fraction HEADLESS-2 '#FF00FF' guarded-ended)" 0.5
  as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
  keys y
  expect "after the run, keys reach foot again" foot_heard y

  # The yardstick, the same way: swaylock killed leaves the session open.
  : >"$flog"
  spawn swaylock -c 000000 >"$scratch/swaylock.out" 2>&1 &
  local lock=$!
  until_covered swaylock-kill 100
  kill -9 "$lock"
  wait "$lock" 2>/dev/null
  sleep 0.3
  as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
  keys k
  local y heard=no; y=$(fraction HEADLESS-1 '#00FF00' swaylock-killed)
  foot_heard k && heard=yes
  echo "     swaylock killed -9 (the yardstick): foot shows on $y of the first output; the key typed reached it: $heard"
  : >"$flog"

  # The guardian killed instead: the saver takes the inhibitor and its
  # input itself and locks alone, as a run without a guardian does.
  : >"$flog"
  fresh guarded-orphan
  settings "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  spawn "$bin" /s >"$scratch/wguard-orphan.out" 2>&1 &
  guard=$!
  others+=("$guard")
  until_covered orphan 100
  wait_key "Current Quote" 1 100
  local orphan; orphan=$(saver_of "$guard")
  kill -9 "$guard"
  wait "$guard" 2>/dev/null
  as_user swaymsg '[app_id="foot"] focus' >/dev/null 2>&1
  sleep 0.3
  expect "the guardian killed, its saver keeps both outputs covered" covered orphan-covered
  keys q
  sleep 0.7
  expect "and takes the keys itself: its prompt opens" prompt_up orphan-prompt
  expect "foot heard none of them" foot_heard_nothing
  keys secret -k Return
  n=50
  while [ "$n" -gt 0 ] && kill -0 "$orphan" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
  expect "the right password ends it" gone "$orphan"
  expect "and the desktop shows again" more_than "$(fraction HEADLESS-2 '#FF00FF' orphan-ended)" 0.5
  kill -9 "$orphan" 2>/dev/null

  # Five deaths within 30 s: no more savers, the screen stays black, and
  # the recovery command the guardian prints gives the desktop back.
  fresh guarded-deaths
  settings "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  spawn "$bin" /s >"$scratch/wguard-deaths.out" 2>&1 &
  guard=$!
  others+=("$guard")
  until_covered deaths 100
  old=""
  local killed=0
  for k in 1 2 3 4 5; do
    next=$(new_saver "$guard" 50 "$old") || break
    sleep 0.3
    kill -9 "$next" && killed=$((killed + 1))
    old=$next
  done
  sleep 3
  expect "five savers killed ($killed), the guardian starts no sixth" test "$killed" = 5 -a -z "$(saver_of "$guard")"
  keys abc
  expect "and keeps both outputs covered" all_covered deaths-closed 3
  expect "and the keys typed reach nobody" foot_heard_nothing
  expect "it names the recovery command" grep -q 'pkill -KILL -x marvisto-wguard' "$scratch/wguard-deaths.out"
  # The command by name would reach another run of this test on the
  # machine: its name is shown to find the guardian, which is then killed
  # by its number, as the command would.
  expect "whose name finds the guardian" grep -qx "$guard" <(pgrep -u "$uid" -x marvisto-wguard)
  kill -KILL "$guard"
  wait "$guard" 2>/dev/null
  sleep 0.5
  expect "and killing it gives the desktop back" more_than "$(fraction HEADLESS-2 '#FF00FF' recovered)" 0.5
}

# An unprotected run: fullscreen toplevels on both outputs; a key ends it,
# and so does the pointer moving.
case_unprotected() {
  fresh open
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/three.html"
  : >"$flog"
  start_saver /s
  until_covered open 100
  expect "an unprotected run covers both outputs too (in $took ms)" test "$took" -ge 0
  wait_key "Current Quote" 1 100
  keys k
  wait_saver 50
  expect "a key ends it with code 0 (got $code)" test "$code" = 0
  expect "the key went to the saver, not foot" foot_heard_nothing

  start_saver /s
  until_covered open-again 100
  wait_key "Current Quote" 2 100
  pointer 100,100 200,200
  wait_saver 50
  expect "a pointer moving 100 pixels ends it with code 0 (got $code)" test "$code" = 0

  # A new pointer comes in where the last one was: no movement, only the click.
  start_saver /s
  until_covered open-click 100
  wait_key "Current Quote" 3 100
  pointer click
  wait_saver 50
  expect "a click ends it with code 0 (got $code)" test "$code" = 0
}

# What the compositor shows is what the saver drew: screenshots of a run,
# some ticks apart, are each one of the frames the saver draws of its
# quotation (its colour and place from any seed), drawn plainly.
case_frames() {
  [ -n "$check" ] && [ -n "$page" ] || return 0
  fresh frames
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/$(basename "$page")"
  start_saver /s
  until_covered frames 100
  wait_key "Current Quote" 1 100
  sleep 1.2  # a tick with the quotation
  local i out
  for i in 1 2 3 4 5 6; do
    as_user grim -o HEADLESS-1 -t ppm - >"$shots/frame-$i.ppm" 2>/dev/null
    out=$("$check" "$shots/frame-$i.ppm" "$page" 0 2>&1)
    expect "screenshot $i of a run is a frame of its quotation drawn plainly (${out#frame check: })" \
      test "${out#*the shot is the frame}" != "$out"
    sleep 0.7
  done
  keys k
  wait_saver 50
  expect "and a key ends it with code 0 (got $code)" test "$code" = 0
}

# "Current Quote" moves on by one each run and comes round again.
case_rotation() {
  fresh rotation
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/three.html"
  local want got=""
  for want in 1 2 3 1; do
    start_saver /s
    if [ "$want" = 1 ] && [ -n "$got" ]; then wait_key "Current Quote" 1 100; else wait_key "Current Quote" "$want" 100; fi
    got=$(key_value "Current Quote")
    sleep 0.3
    keys k
    wait_saver 50
    expect "a run stores Current Quote $want (got $got) and ends on a key (code $code)" \
      test "$got" = "$want" -a "$code" = 0
  done
}

# swayidle starts the saver once the seat has been idle for a second.
case_idle() {
  fresh idle
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/three.html"
  spawn swayidle timeout 1 "'$bin' /s" >"$scratch/swayidle.out" 2>&1 &
  local idle=$!
  others+=("$idle")
  until_covered idle 100
  expect "after a second idle, swayidle's saver covers both outputs" test "$took" -ge 0
  # No second saver once this one ends.
  kill "$idle" 2>/dev/null
  wait "$idle" 2>/dev/null
  wait_key "Current Quote" 1 100
  keys k
  local n=50
  while [ "$n" -gt 0 ] && ! more_than "$(fraction HEADLESS-2 '#FF00FF' idle-ended)" 0.5; do sleep 0.1; n=$((n - 1)); done
  expect "a key ends it: the desktop shows again" more_than "$(fraction HEADLESS-2 '#FF00FF' idle-ended)" 0.5
}

# sway's criteria find a window with "floating" only when it floats.
floating() { as_user swaymsg "[app_id=\"$1\" floating] focus" >/dev/null 2>&1; }

# The configuration dialog is a toplevel of its own, floating, with its title.
case_configure() {
  fresh configure
  start_saver /c
  local n=50
  while [ "$n" -gt 0 ] && ! as_user swaymsg -t get_tree | grep -q '"app_id": "marvisto"'; do sleep 0.1; n=$((n - 1)); done
  local tree; tree=$(as_user swaymsg -t get_tree)
  expect "the dialog is a window of its own, titled \"Marvisto\"" \
    grep -q '"name": "Marvisto"' <<<"$tree"
  expect "and sway floats it" floating marvisto
  sleep 0.5
  local shown; shown=$(awk -v a="$(ours HEADLESS-1 configure-1)" -v b="$(ours HEADLESS-2 configure-2)" 'BEGIN { print a + b }')
  expect "and it shows ($shown of an output's worth)" more_than "$shown" 0.02
  keys -k Escape
  wait_saver 50
  expect "Escape ends it with code 1 (got $code)" test "$code" = 1
  expect "and writes nothing" test ! -s "$MARVISTO_WINDIR/control.ini"

  start_saver /c
  n=50
  while [ "$n" -gt 0 ] && ! as_user swaymsg -t get_tree | grep -q '"app_id": "marvisto"'; do sleep 0.1; n=$((n - 1)); done
  sleep 0.5
  keys 7 -k Return
  wait_saver 50
  expect "typed 7 and Enter end it with code 1 (got $code)" test "$code" = 1
  expect "Speed is the typed 7 (got $(key_value Speed))" test "$(key_value Speed)" = 7
}

# A compositor with no lock protocol (GNOME and KDE give clients none): a
# protected run says so and does not start; with a layer shell but no input
# inhibitor, the same.
case_no_lock() {
  local brun=$scratch/bare-run
  mkdir -p "$brun"
  chmod 700 "$brun"
  local flag
  for flag in "" --layer-shell; do
    XDG_RUNTIME_DIR=$brun "$bare" bare-0 $flag >"$scratch/bare.out" 2>&1 &
    local bare_pid=$!
    for _ in $(seq 50); do grep -q ready "$scratch/bare.out" && break; sleep 0.1; done
    local windir=$scratch/windir.bare
    mkdir -p "$windir"
    printf '%s\n' "[ScreenSaver.Marvisto]" "PWProtected=1" >"$windir/control.ini"
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$brun" WAYLAND_DISPLAY=bare-0 MARVISTO_WINDIR="$windir" \
      timeout 10 "$1" /s >"$scratch/bare-saver.out" 2>&1
    local got=$?
    expect "no lock protocol${flag:+ (only $flag)}: a protected run does not start, code 1 (got $got)" test "$got" = 1
    expect "and says that the desktop's own lock is to be used" \
      grep -q "this desktop gives no way to lock the screen from outside; use the desktop's own lock" \
      "$scratch/bare-saver.out"
    kill "$bare_pid" 2>/dev/null
    wait "$bare_pid" 2>/dev/null
  done
}

lock_ms=-1
swaylock_ms=-1
case_lock
case_swaylock
case_guarded
case_unprotected
case_frames
case_rotation
case_idle
case_configure
case_no_lock "$1"
echo "screenshots: $shots"
report
