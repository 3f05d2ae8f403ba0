#!/usr/bin/env bash
# The saver in xscreensaver 6's settings preview, with the real
# xscreensaver-settings run as an ordinary user on an X server of its own
# and a session bus of its own: with Marvisto selected, the settings run the
# program in their preview window (as "PROGRAM -root --window-id ID"); the
# quotation shows there, "Current Quote" advances, no window of the
# program's own (a configuration dialog) appears; when the settings quit,
# the program is gone and nothing of it is left on the screen. Against the
# sample server on 127.0.0.1:8080.
#   tests/e2e/xscreensaver_preview.sh <marvisto> <source folder> [sanitized: 1]
# Prints "N passed, M failed"; 77 (skipped) without the tools or the sample
# server, and for a sanitized build.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${3:-0}"
need_tools xscreensaver-settings Xvfb xdotool xhost import convert xwininfo setpriv dbus-daemon
need_sample_server
src=$2

make_scratch
chmod 755 "$scratch"
bus_pid=""
on_exit() {
  local p
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  stop_x
  for p in $(jobs -p); do kill -9 "$p" 2>/dev/null; done
  [ -n "${uid:-}" ] && for p in $(pgrep -u "$uid" -f "^$scratch/" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
}

# xscreensaver's programs run as an ordinary user, as in xscreensaver.sh.
ordinary_user "${MARVISTO_XSCREENSAVER_USER:-marvisto-xss}"
home=$scratch/home
mkdir -p "$home/.config/marvisto" "$scratch/bin"
cp "$1" "$scratch/bin/marvisto"
chmod 755 "$scratch/bin" "$scratch/bin/marvisto"
ini=$home/.config/marvisto/control.ini
printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\n' >"$ini"
arg=$(sed -n 's/.*<command arg="\([^"]*\)".*/\1/p' "$src/resources/marvisto.xml")
# Marvisto, the one mode of the list, selected: the settings start with its
# preview.
cat >"$home/.xscreensaver" <<CONFIG
timeout:	0:10:00
mode:		one
selected:	0
splash:		False
programs:	$scratch/bin/marvisto $arg \\n
CONFIG
chown -R "$uid:$gid" "$home"

start_x 800x600 || exit 1
xhost "+SI:localuser:$user" >/dev/null
as_user() {
  "${user_ids[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" \
    NO_AT_BRIDGE=1 ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"} "$@"
}
# A session bus of the test's own, so GTK starts none of its own that would
# outlive the test.
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(as_user dbus-daemon --session --fork --print-address=1 --print-pid=1 |
  tr '\n' ' ')
export DBUS_SESSION_BUS_ADDRESS
expect "a session bus for the settings" test -n "$DBUS_SESSION_BUS_ADDRESS"

saver_pid() {
  local p
  for p in $(pgrep -u "$uid" -f "^$scratch/bin/marvisto" 2>/dev/null); do
    grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null || { echo "$p"; return; }
  done
}
# More than the "*" a run shows until its page is in: the quotation.
shows_quotation() { more_than "$(lit_in "$1")" 0.002; }
preview_window() { xwininfo -root -tree | awk '/"XScreenSaver Settings Preview"/ { print $1; exit }'; }
# Top-level windows of the program's own (xscreensaver-settings' are
# "XScreenSaver..." or "xscreensaver-settings"; anything else is ours).
other_windows() {
  xwininfo -root -children | grep '^ *0x' | grep -v '"XScreenSaver[^"]*"\|"xscreensaver-settings"\|(has no name)'
}
no_other_windows() { [ -z "$(other_windows)" ]; }
no_saver() { [ -z "$(saver_pid)" ]; }
has_saver() { [ -n "$(saver_pid)" ]; }

as_user xscreensaver-settings >"$scratch/settings.log" 2>&1 &
settings=$!
expect "the settings run the program for their preview" wait_for 150 has_saver
pid=$(saver_pid)
cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
echo "  the preview's command: $cmdline"
preview=$(preview_window)
expect "... in their preview window ($preview), named on the command line" \
  sh -c "[ -n '$preview' ] && printf '%s' '$cmdline' | grep -qiE -- '-window-id (0x)?0*${preview#0x}( |\$)'"
expect "... with $arg as well, as marvisto.xml gives it" sh -c "printf '%s' '$cmdline' | grep -qE -- '-${arg#-} '"
expect "the quotation shows in the preview window" wait_for 100 shows_quotation "$preview"
expect "\"Current Quote\" advanced to 2" wait_for 50 sh -c "[ \"\$(sed -n 's/^Current Quote=//p' '$ini' | tr -d '\r')\" = 2 ]"
sleep 1
expect "the program opened no window of its own" no_other_windows
other_windows | sed 's/^/  /'
expect "... and still runs in the preview" has_saver

# Quit the settings as a user does (File, Quit: Ctrl+Q).
top=$(xwininfo -root -children | awk '/"XScreenSaver: [^"]*": \("xscreensaver-settings"/ && !/ 1x1\+/ { print $1; exit }')
xdotool windowfocus "$top" 2>/dev/null
xdotool key ctrl+q
expect "the settings quit" wait_for 50 sh -c "! kill -0 $settings 2>/dev/null"
expect "the program is gone" wait_for 20 no_saver
expect "nothing of it is left on the screen" no_other_windows
other_windows | sed 's/^/  /'

report
