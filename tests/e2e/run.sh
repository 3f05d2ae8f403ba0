#!/usr/bin/env bash
# End-to-end runs of the real program under X, against nginx serving the
# sample pages (scripts/test starts both), ended with real input.
#   tests/e2e/run.sh <marvisto> <scramble> [screenshot folder]
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
if [ -z "${DISPLAY:-}" ] || ! sample_server_up; then
  skip "needs a display and the sample server (scripts/test starts both)"
fi
bin=$1
scramble=$2
shots=${3:-/tmp/marvisto-e2e}
mkdir -p "$shots"
code=0
base=http://127.0.0.1:8080
make_scratch

fresh() {
  export MARVISTO_WINDIR
  MARVISTO_WINDIR=$(mktemp -d "$scratch/ini.XXXXXX")
}
settings() { printf '%s\n' "$@" > "$MARVISTO_WINDIR/control.ini"; }

# What the password dialogs look like on the screen. Their colours are exact
# and no quotation is drawn in them: the navy of an active window's caption
# and frame, the yellow of the exclamation icon, the red of the stop icon.
navy="rgb(0,0,128)" yellow="rgb(255,224,0)" red="rgb(224,24,24)"
# The number of pixels of colour $2 in image $1.
count_of() { convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:; }
# The box around every pixel of colour $2 in image $1, as "W H X Y".
box_of() { convert "$1" -alpha off -fill black +opaque "$2" -format '%@' info: | tr 'x+' '  '; }
# Whether box "W H X Y" $1 lies within box $2.
inside() {
  # shellcheck disable=SC2086
  set -- $1 $2
  [ "$1" -gt 0 ] && [ "$3" -ge "$7" ] && [ "$4" -ge "$8" ] && [ $(($3 + $1)) -le $(($7 + $5)) ] && [ $(($4 + $2)) -le $(($8 + $6)) ]
}
# Whether box $1 is centred on the screen (give or take 2 pixels) and of a dialog's size.
centred() {
  local sw sh
  read -r sw sh < <(xdotool getdisplaygeometry)
  # shellcheck disable=SC2086
  set -- $1
  [ "$1" -ge 150 ] && [ "$1" -le 800 ] && [ "$2" -ge 100 ] && [ "$2" -le 600 ] &&
    [ $(((2 * $3 + $1 - sw) * (2 * $3 + $1 - sw))) -le 16 ] && [ $(((2 * $4 + $2 - sh) * (2 * $4 + $2 - sh))) -le 16 ]
}
# Takes screenshot $1 until colour $2 shows in it, for up to 5 s.
shot_until() {
  local n=25
  while [ "$n" -gt 0 ]; do
    import -window root "$1" 2>/dev/null
    [ "$(count_of "$1" "$2")" -gt 0 ] && return 0
    sleep 0.2; n=$((n - 1))
  done
  return 1
}
# The prompt in screenshot $1: the active window is centred on the screen
# and holds the exclamation icon; no stop icon shows.
expect_prompt() {
  local shot=$1 what=$2 active
  active=$(box_of "$shot" "$navy")
  expect "$what: the prompt is centred on the screen (active window $active)" centred "$active"
  expect "$what: the prompt shows the exclamation icon" \
    test "$(count_of "$shot" "$yellow")" -ge 50 -a "$(inside "$(box_of "$shot" "$yellow")" "$active" && echo in)" = in
  expect "$what: no stop icon yet" test "$(count_of "$shot" "$red")" = 0
}

# A run shows "*" while the page is coming, then a quotation; a 10-pixel
# mouse movement ends it with exit code 0.
case_star_then_quote() {
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/slow/quotes.html"
  "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  sleep 2.5
  local star quote
  star=$(lit "$shots/star.png")
  wait_key "Current Quote" 1 300
  sleep 1.5
  quote=$(lit "$shots/quote.png")
  expect "a star shows while the page arrives ($star of the screen lit)" more_than "$star" 0
  expect "the star is small ($star)" more_than 0.002 "$star"
  expect "then a quotation shows ($quote lit, far more than the star)" more_than "$quote" "$(awk -v s="$star" 'BEGIN{print s*4}')"
  end_with_mouse
  wait_exit $pid 50
  expect "a 10-pixel movement ends the run with code 0 (got $code)" test "$code" = 0
}

# "Current Quote" moves on by one each run and wraps to the first item.
case_rotation() {
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/three.html"
  local want got=""
  for want in 1 2 3 1; do
    "$bin" /s & local pid=$!
    window_of $pid > /dev/null
    if [ "$want" = 1 ] && [ -n "$got" ]; then wait_key "Current Quote" 1 50; else wait_key "Current Quote" "$want" 50; fi
    got="$(key_value "Current Quote")"
    end_with_mouse
    wait_exit $pid 50
    expect "a run stores Current Quote $want (got $got)" test "$got" = "$want"
  done
}

# The configuration: Escape writes nothing and ends with 1; typed values and
# Enter write all three keys.
case_configure() {
  fresh
  "$bin" /c & local pid=$!
  local win; win=$(window_of $pid)
  xdotool mousemove --window "$win" 20 40 windowfocus --sync "$win" 2>/dev/null
  sleep 0.5
  import -window root "$shots/configure.png" 2>/dev/null
  xdotool key Escape
  wait_exit $pid 50
  expect "/c with Escape ends with code 1 (got $code)" test "$code" = 1
  expect "/c with Escape writes nothing" test ! -s "$MARVISTO_WINDIR/control.ini"

  fresh
  "$bin" /c & pid=$!
  win=$(window_of $pid)
  xdotool mousemove --window "$win" 20 40 windowfocus --sync "$win" 2>/dev/null
  sleep 0.5
  xdotool type 7
  xdotool key Return
  wait_exit $pid 50
  expect "/c with Enter ends with code 1 (got $code)" test "$code" = 1
  expect "Speed is the typed 7" test "$(key_value Speed)" = 7
  expect "PWProtected is written as 0" test "$(key_value PWProtected)" = 0
  expect "QuoteHost is written" test "$(key_value QuoteHost)" = "http://localhost:8080/quotes.html"
}

# A protected run asks for the password; a wrong one shows the notice and the
# saver goes on; the right one ends it.
case_password() {
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=1" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  sleep 1
  xdotool key a
  shot_until "$shots/prompt.png" "$yellow"
  expect_prompt "$shots/prompt.png" "a key"
  local prompt; prompt=$(box_of "$shots/prompt.png" "$navy")
  xdotool type nope; xdotool key Return
  shot_until "$shots/notice.png" "$red"
  # The notice is the active window now, over the prompt, with the stop icon.
  local notice; notice=$(box_of "$shots/notice.png" "$navy")
  expect "a wrong password brings a new active window (the notice at $notice, the prompt at $prompt)" \
    test "$notice" != "$prompt"
  expect "the notice shows the stop icon" \
    test "$(count_of "$shots/notice.png" "$red")" -ge 50 -a "$(inside "$(box_of "$shots/notice.png" "$red")" "$notice" && echo in)" = in
  xdotool key Return; sleep 1
  expect "a wrong password leaves the saver running" kill -0 $pid
  xdotool key a; sleep 0.7
  xdotool type SeCrEt; xdotool key Return
  wait_exit $pid 50
  expect "the right password (any letter case) ends the run with code 0 (got $code)" test "$code" = 0
}

# A password set through the configuration's "Set Password..." button is the
# one that a protected run then asks for.
case_set_password() {
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/quotes.html"
  "$bin" /c & local pid=$!
  local win; win=$(window_of $pid)
  xdotool mousemove --window "$win" 20 40 windowfocus --sync "$win" 2>/dev/null
  sleep 0.5
  xdotool key alt+p  # "&Password Protected": on, and "&Set Password..." with it
  sleep 0.3
  xdotool key alt+s
  local change; change=$(timeout 10 xdotool search --sync --onlyvisible --name '^Change Password$' 2>/dev/null | head -n1)
  expect "\"Set Password...\" opens the change dialog" test -n "$change"
  [ -n "$change" ] && xdotool windowfocus --sync "$change" 2>/dev/null
  sleep 0.3
  xdotool type Hunter2; xdotool key Tab; xdotool type hunter2; xdotool key Return
  sleep 0.5
  xdotool key Return  # OK of the configuration, which has the focus again
  wait_exit $pid 50
  expect "the configuration ends with code 1 (got $code)" test "$code" = 1
  expect "PWProtected is written as 1" test "$(key_value PWProtected)" = 1
  expect "the new password is stored scrambled" test "$(sed -n 's/^Password=//p' "$MARVISTO_WINDIR/control.ini" | tr -d '\r')" = "$("$scramble" hunter2)"

  "$bin" /s & pid=$!
  window_of $pid > /dev/null
  sleep 1
  xdotool key a
  shot_until "$shots/set-prompt.png" "$yellow"
  expect "a key does not end the protected run" kill -0 $pid
  expect_prompt "$shots/set-prompt.png" "after Set Password"
  xdotool type HUNTER2; xdotool key Return
  wait_exit $pid 50
  expect "the password that was set ends the run with code 0 (got $code)" test "$code" = 0
}

# A page address that cannot be resolved: the message box shows above the
# saver and takes the keyboard; once dismissed, the run goes on until input.
case_start_error() {
  fresh
  settings "[ScreenSaver.Marvisto]" "QuoteHost=http://no-such-host.invalid/quotes.html"
  "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  sleep 1
  local box
  box=$(lit "$shots/start-error.png")
  expect "the start-up's message box shows above the saver ($box lit)" more_than "$box" 0.01
  xdotool key Return; sleep 0.7
  local after
  after=$(lit "$shots/after-error.png")
  expect "Enter dismisses it and the saver goes on ($after lit)" test "$(awk -v a="$after" 'BEGIN{print (a < 0.001)}')" = 1
  expect "the run is still going" kill -0 $pid
  end_with_mouse
  wait_exit $pid 50
  expect "a movement ends it with code 0 (got $code)" test "$code" = 0
}

# A damaged settings file: the run starts with what can be read (the page
# address) and the defaults, shows the page, and its one write keeps every
# other byte of the file.
case_damaged_settings() {
  fresh
  local ini="$MARVISTO_WINDIR/control.ini"
  { head -c 65536 /dev/urandom | tr -d '[]\n\r'; printf '\n%s\n' "$(head -c 3000000 /dev/zero | tr '\0' x)"
    printf '[ScreenSaver.Marvisto]\nQuoteHost=%s\nQuoteHost=http://ignored/\n' "$base/e2e/three.html"
    head -c 4096 /dev/zero; } > "$ini"
  local before; before=$(mktemp /tmp/marvisto-e2e-before.XXXXXX)
  cp "$ini" "$before"
  "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  wait_key "Current Quote" 1 100
  local stored; stored=$(key_value "Current Quote")
  end_with_mouse
  wait_exit $pid 50
  expect "a damaged file still gives the page address: Current Quote stored (got $stored)" test "$stored" = 1
  expect "the run on a damaged file ends with code 0 (got $code)" test "$code" = 0
  # The section is the file's last, so the write ends the unfinished last
  # line and adds its own after it.
  expect "the write kept every other byte of the damaged file" \
    cmp -s "$ini" <(cat "$before"; printf '\nCurrent Quote=1\n')
  rm -f "$before"
}

# Without a display: one line on stderr, and the codes of a program whose
# window cannot be made: a run ends with 0 having used up no quotation, the
# configuration dialog with 1, each at once. A display that cannot be opened
# is met the same way as none at all.
case_no_display() {
  local display
  for display in "" ":$((RANDOM % 100 + 9900))"; do
    fresh
    settings "[ScreenSaver.Marvisto]" "QuoteHost=$base/e2e/three.html"
    local before; before=$(cat "$MARVISTO_WINDIR/control.ini")
    local said="$MARVISTO_WINDIR/stderr"
    DISPLAY=$display timeout 10 "$bin" /s 2>"$said"
    code=$?
    expect "no display '$display': a run ends with code 0 (got $code)" test "$code" = 0
    expect "and says so in one line ($(head -c 80 "$said"))" \
      test "$(wc -l <"$said")" = 1 -a -n "$(grep 'no display' "$said")"
    expect "and uses up no quotation" test "$(cat "$MARVISTO_WINDIR/control.ini")" = "$before"
    DISPLAY=$display timeout 10 "$bin" /c 2>"$said"
    code=$?
    expect "no display '$display': /c ends with code 1 (got $code)" test "$code" = 1
    expect "and says so in one line" test "$(wc -l <"$said")" = 1
  done
  # A backend asked for by a name there is none of: a word, then X11.
  MARVISTO_BACKEND=sdl DISPLAY="" timeout 10 "$bin" /s 2>"$MARVISTO_WINDIR/stderr"
  code=$?
  expect "MARVISTO_BACKEND=sdl: a word on it, then X11 (here none: code $code)" \
    test "$code" = 0 -a -n "$(grep 'MARVISTO_BACKEND=sdl is not a backend' "$MARVISTO_WINDIR/stderr")" \
    -a -n "$(grep 'no display' "$MARVISTO_WINDIR/stderr")"
}

# A run in a session without a bus starts no other program, and nothing of
# it is left once it ends.
case_nothing_left_behind() {
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=1" "QuoteHost=$base/e2e/three.html"
  buses() { { pgrep -x dbus-daemon; pgrep -x dbus-launch; } | sort; }
  local buses_before; buses_before=$(buses)
  env -u DBUS_SESSION_BUS_ADDRESS "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  wait_key "Current Quote" 1 50
  local children; children=$(pgrep -P $pid | tr '\n' ' ')
  end_with_mouse
  wait_exit $pid 50
  expect "the run started no process (children: '$children')" test -z "$children"
  expect "and ends with code 0 (got $code)" test "$code" = 0
  local new_buses; new_buses=$(comm -13 <(echo "$buses_before") <(buses) | tr '\n' ' ')
  expect "no bus was started for it (new: '$new_buses')" test -z "$new_buses"
  expect "and the program is gone" test -z "$(ps -o pid= -p $pid)"
}

# Two monitors side by side (an X server of this case's own, the right one
# primary): every pixel of the left one stays black in every frame, the
# quotation and the prompt lie on the right one, the prompt in its middle.
case_two_monitors() {
  local saved=$DISPLAY
  if ! start_x 2560x1024; then
    bad "two monitors: no X server could start"
    return
  fi
  xrandr --setmonitor L 1280/338x1024/270+0+0 screen >/dev/null && xrandr --setmonitor '*R' 1280/338x1024/270+1280+0 none >/dev/null
  fresh
  settings "[ScreenSaver.Marvisto]" "Speed=0" "PWProtected=1" "QuoteHost=$base/quotes.html" \
    "[ScreenSaver]" "Password=$("$scramble" secret)"
  "$bin" /s & local pid=$!
  window_of $pid > /dev/null
  sleep 1.5
  local i left_lit=0 right_lit=0 shot=$shots/monitors.png
  for i in $(seq 8); do
    import -window root "$shot" 2>/dev/null
    more_than "$(convert "$shot" -crop 1280x1024+0+0 -colorspace gray -threshold 2% -format '%[fx:mean]' info:)" 0 && left_lit=$((left_lit + 1))
    more_than "$(convert "$shot" -crop 1280x1024+1280+0 -colorspace gray -threshold 2% -format '%[fx:mean]' info:)" 0 && right_lit=$((right_lit + 1))
    sleep 0.3
  done
  expect "two monitors: the left one is black in every frame (lit in $left_lit of 8)" test "$left_lit" = 0
  expect "and the quotation shows on the primary one (in $right_lit of 8)" test "$right_lit" -gt 0
  xdotool key a; sleep 0.7
  import -window root "$shots/monitors-prompt.png" 2>/dev/null
  # The prompt's box: its white face, what stays white when thin strokes
  # (the quotation's letters, which may lie anywhere) are worn away.
  local box
  box=$(convert "$shots/monitors-prompt.png" -fill black +opaque white -morphology Erode Square:4 -trim \
    -format '%w %h %X %Y' info:)
  local w h x y; read -r w h x y <<<"${box//+/}"
  local middle=$((x + w / 2))
  expect "the prompt is in the middle of the primary monitor (box ${w}x${h} at $x,$y; middle $middle)" \
    test "$x" -ge 1280 -a "$middle" -gt 1800 -a "$middle" -lt 2120
  xdotool type secret; xdotool key Return
  wait_exit $pid 50
  expect "the right password ends the run with code 0 (got $code)" test "$code" = 0
  stop_x
  export DISPLAY=$saved
}

for c in case_star_then_quote case_rotation case_configure case_password case_set_password case_start_error case_damaged_settings \
  case_no_display case_nothing_left_behind case_two_monitors; do
  $c
done
echo "screenshots: $shots"
report
