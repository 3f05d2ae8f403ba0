#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package (which fails
# on any lintian tag, pedantic and experimental ones included, that is not
# overridden with its reason), installed with apt, its files checked
# where they were installed, the installed program run on the installed demo
# page served by the installed nginx site, run by MATE's screen saver on
# activation and by xsecurelock as its saver module, and purged again, after
# which nginx's configuration still passes `nginx -t` though the site had
# been enabled.
#   tests/e2e/package.sh <source dir> <version> <sanitized: 0|1>
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
src=$1
version=$2
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
skip_sanitized "${3:-0}"
need_tools dpkg-buildpackage lintian apt-get desktop-file-validate man mandoc nginx
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
if dpkg-query -W -f='${Status}' marvisto 2>/dev/null | grep -q "install ok installed"; then
  skip "a marvisto package is installed already; not touching it"
fi

make_scratch
installed=0
enabled_link=/etc/nginx/sites-enabled/marvisto
on_exit() {
  local p
  [ -f "$scratch/nginx/nginx.pid" ] && kill "$(cat "$scratch/nginx/nginx.pid")" 2>/dev/null
  [ -n "${run_pid:-}" ] && kill "$run_pid" 2>/dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  for p in "${e2e_xvfbs[@]}"; do stop_x "$p"; done
  for p in $(jobs -p); do kill -9 "$p" 2>/dev/null; done
  # The link this test made, if purging did not take it.
  [ "${made_link:-0}" = 1 ] && [ -L "$enabled_link" ] && rm -f "$enabled_link"
  [ "$installed" = 1 ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marvisto >/dev/null 2>&1
}

# ---- Build and lintian --------------------------------------------------------
start=$(date +%s)
"$src/scripts/package" "$scratch/out" > "$scratch/package.log" 2>&1; code=$?
sed -n '/^package: lintian /,$p' "$scratch/package.log"
expect "scripts/package builds the package and lintian reports no tag but those overridden (code $code, $(($(date +%s) - start)) s)" test "$code" = 0
if [ "$code" != 0 ]; then
  tail -n 30 "$scratch/package.log"
  report
  exit 1
fi
deb=$(ls "$scratch"/out/marvisto_"$version"_*.deb)
expect "the package is marvisto $version" test "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: marvisto Version: $version "

# ---- Install ----------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" > "$scratch/apt.log" 2>&1; code=$?
[ "$code" = 0 ] && installed=1
expect "apt-get installs it (code $code)" test "$code" = 0
[ "$code" = 0 ] || tail -n 20 "$scratch/apt.log"

expect "the program is /usr/bin/marvisto" test -x /usr/bin/marvisto
out=$(/usr/bin/marvisto --version); code=$?
expect "the installed marvisto --version prints \"marvisto $version\" (got \"$out\", code $code)" test "$out/$code" = "marvisto $version/0"
expect "the installed marvisto --help prints the usage" sh -c '/usr/bin/marvisto --help | grep -q "^Usage: marvisto"'

for entry in /usr/share/applications/marvisto.desktop /usr/share/applications/screensavers/marvisto.desktop; do
  desktop-file-validate "$entry" > "$scratch/validate" 2>&1; code=$?
  sed "s|^|  |" "$scratch/validate"
  expect "desktop-file-validate passes $entry (code $code)" test "$code" = 0
  expect "with no error or warning" test -z "$(grep -E '(error|warning):' "$scratch/validate")"
done

man_page=/usr/share/man/man1/marvisto.1.gz
expect "the man page is installed" test -f "$man_page"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" > "$scratch/man.txt" 2> "$scratch/man.err"; code=$?
expect "man -l renders it (code $code)" test "$code" = 0
expect "without a warning from the formatter" test ! -s "$scratch/man.err"
[ -s "$scratch/man.err" ] && sed "s|^|  |" "$scratch/man.err"
mandoc -T lint "$man_page" > "$scratch/mandoc.txt" 2>&1; code=$?
sed "s|^|  |" "$scratch/mandoc.txt"
expect "mandoc -T lint finds nothing in it (code $code)" test "$code" = 0 -a ! -s "$scratch/mandoc.txt"
for section in NAME SYNOPSIS DESCRIPTION MODES SETTINGS "THE QUOTE PAGE" SERVERS ENVIRONMENT FILES "EXIT STATUS" \
  "SCREEN-SAVER FRAMEWORKS" RECOVERY; do
  expect "the man page has the section $section" grep -q "^$section\$" "$scratch/man.txt"
done
for file in /usr/libexec/marvisto/marvisto-guardian /usr/libexec/marvisto/saver_marvisto \
  /etc/nginx/sites-available/marvisto /usr/share/applications/screensavers/marvisto.desktop \
  /usr/lib/mate-screensaver/mate-screensaver/marvisto /usr/share/xscreensaver/config/marvisto.xml; do
  expect "the man page names $file" grep -qF -- "$file" "$scratch/man.txt"
  expect "... which is installed" test -e "$file"
done
expect "the man page names </BODY> and <li>" sh -c "grep -q '</BODY>' '$scratch/man.txt' && grep -q '<li>' '$scratch/man.txt'"
expect "man finds it by name" sh -c 'man -w marvisto | grep -q "/man1/marvisto.1"'

for size in 16 32 48 64 128 256; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/marvisto.png
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png" 2>/dev/null)
  expect "the ${size} px icon is a ${size}x${size} PNG (got ${got:-nothing})" test "$got" = "${size}x${size}"
done

xml=/usr/share/xscreensaver/config/marvisto.xml
expect "xscreensaver's entry names marvisto and its -root command" python3 -c '
import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
assert r.tag == "screensaver" and r.get("name") == "marvisto" and r.get("_label") == "Marvisto", r.attrib
assert [c.get("arg") for c in r.iter("command")] == ["-root"]
assert (r.findtext("_description") or "").strip()
' "$xml"

# ---- The installed program on the installed demo page ------------------------------
site=/etc/nginx/sites-available/marvisto
expect "the nginx site is a conffile of the package" grep -qx "$site" /var/lib/dpkg/info/marvisto.conffiles
expect "... listens on the port of the default page address, 8080, as README says" \
  sh -c "grep -q 'listen 127.0.0.1:8080;' '$site' && grep -q 'sites-available/marvisto' '$(dirname "$0")/../../README.md'"
expect "... and nothing enabled it" sh -c "! find /etc/nginx/sites-enabled -lname '*sites-available/marvisto' | grep -q ."
# The installed site, on a free port in place of 8080 (which the test run's
# own nginx holds); nothing else of it is changed.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$scratch/nginx/tmp" "$scratch/ini" "$scratch/run"
chmod 700 "$scratch/run"
sed "s/127\.0\.0\.1:8080;/127.0.0.1:$port;/" "$site" > "$scratch/nginx/site.conf"
cat > "$scratch/nginx/nginx.conf" <<CONF
worker_processes 1;
error_log error.log;
pid nginx.pid;
events { worker_connections 16; }
http {
  access_log off;
  client_body_temp_path tmp;
  proxy_temp_path tmp;
  fastcgi_temp_path tmp;
  uwsgi_temp_path tmp;
  scgi_temp_path tmp;
  include $scratch/nginx/site.conf;
}
CONF
nginx -p "$scratch/nginx" -c "$scratch/nginx/nginx.conf"; code=$?
expect "nginx starts with the installed site (code $code)" test "$code" = 0
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
printf '[ScreenSaver.Marvisto]\nSpeed=1\nQuoteHost=http://localhost:%s/quotes.html\n' "$port" > "$scratch/ini/control.ini"
MARVISTO_BACKEND=headless MARVISTO_TRACE=1 MARVISTO_WINDIR="$scratch/ini" XDG_RUNTIME_DIR="$scratch/run" \
  /usr/bin/marvisto /s 2> "$scratch/trace" &
run_pid=$!
stored() { sed -n 's/^Current Quote=//p' "${1:-$scratch/ini/control.ini}" | tr -d '\r'; }
for _ in $(seq 100); do [ "$(stored)" = 1 ] && break; sleep 0.05; done
items=$(grep -c '^<li>' /usr/share/marvisto/www/quotes.html)
expect "the installed program shows the installed demo page and stores Current Quote 1 (got $(stored))" test "$(stored)" = 1
expect "its trace saw the body end after the page's $items items" \
  grep -q "^marvisto trace: body end seen: .* after $items list items\$" "$scratch/trace"
kill "$run_pid" 2>/dev/null
wait "$run_pid" 2>/dev/null
run_pid=

# ---- The frameworks ---------------------------------------------------------------
# Each runs the installed program on an X server of the test's own, against
# the installed site above. Fraction of the screen that is lit: the "*" a
# run draws until its page is in lights far less than the quotation.
lit_screen() {
  local n
  for n in 1 2 3; do
    shot "$scratch/shot.png" && lit_of "$scratch/shot.png" && return
    sleep 0.1
  done
  echo 0
}
shows_quotation() { more_than "$(lit_screen)" 0.002; }
# The installed program's processes on the test's display.
saver_pids() {
  local p
  for p in $(pgrep -x marvisto 2>/dev/null); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = /usr/bin/marvisto ] || continue
    [ "$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | sed -n 's/^DISPLAY=//p')" = "$DISPLAY" ] || continue
    grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null || echo "$p"
  done
}
has_saver() { [ -n "$(saver_pids)" ]; }
no_saver() { [ -z "$(saver_pids)" ]; }

if command -v mate-screensaver >/dev/null && command -v mate-screensaver-command >/dev/null &&
  command -v Xvfb >/dev/null && command -v dbus-daemon >/dev/null && command -v setpriv >/dev/null; then
  # MATE's screen saver as an ordinary user, with nothing in its
  # environment but what a session gives it; its settings in a keyfile (no
  # dconf here) select Marvisto alone, without locking.
  ordinary_user "${MARVISTO_XSCREENSAVER_USER:-marvisto-xss}"
  home=$scratch/mate-home
  mkdir -p "$home/.config/marvisto" "$home/.config/glib-2.0/settings"
  printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\nQuoteHost=http://localhost:%s/quotes.html\n' "$port" \
    > "$home/.config/marvisto/control.ini"
  printf "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-marvisto']\nlock-enabled=false\n" \
    > "$home/.config/glib-2.0/settings/keyfile"
  chmod 755 "$scratch"
  chown -R "$uid:$gid" "$home"
  start_x 800x600 || exit 1
  xhost "+SI:localuser:$user" >/dev/null
  as_user() {
    "${user_ids[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" \
      LANG=C.UTF-8 DISPLAY="$DISPLAY" GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1 \
      ${bus:+DBUS_SESSION_BUS_ADDRESS="$bus"} "$@"
  }
  bus=""
  read -r bus bus_pid < <(as_user dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
  expect "MATE: a session bus ($bus)" test -n "$bus"
  as_user mate-screensaver --no-daemon --debug > "$scratch/mate.log" 2>&1 &
  mate=$!
  wait_for 100 as_user mate-screensaver-command --query >/dev/null 2>&1
  as_user mate-screensaver-command --activate > /dev/null 2>&1
  expect "MATE: activation runs the installed program" wait_for 100 has_saver
  grep -o "Setting command for job: '[^']*'" "$scratch/mate.log" | sed 's/^/  /'
  expect "... with the entry's command" grep -q "Setting command for job: 'marvisto -root'" "$scratch/mate.log"
  pid=$(saver_pids | head -n1)
  pid=${pid:-none}
  names=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed 's/=.*//' | sort | tr '\n' ' ')
  echo "  the program's environment: $names"
  expect "... in its window (XSCREENSAVER_WINDOW)" sh -c "tr '\\0' '\\n' </proc/$pid/environ | grep -q '^XSCREENSAVER_WINDOW=.'"
  expect "... which shows the quotation" wait_for 100 shows_quotation
  expect "... of the settings in \$HOME/.config/marvisto, found with the variables MATE passes (Current Quote 2)" \
    wait_for 50 sh -c "[ \"\$(sed -n 's/^Current Quote=//p' '$home/.config/marvisto/control.ini' | tr -d '\r')\" = 2 ]"
  as_user mate-screensaver-command --deactivate > /dev/null 2>&1
  expect "MATE: deactivation ends the program" wait_for 50 no_saver
  kill "$mate" 2>/dev/null
  wait "$mate" 2>/dev/null
  kill "$bus_pid" 2>/dev/null
  bus_pid=
  stop_x
else
  echo "skipped - MATE's screen saver: needs mate-screensaver, Xvfb, dbus-daemon and setpriv"
fi

if command -v xsecurelock >/dev/null && command -v Xvfb >/dev/null; then
  # xsecurelock with the installed saver module; ended with SIGTERM as a
  # session ends it (unlocking needs a password this test has not got).
  start_x 800x600 || exit 1
  printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\nQuoteHost=http://localhost:%s/quotes.html\n' "$port" \
    > "$scratch/ini/control.ini"
  MARVISTO_WINDIR="$scratch/ini" XSECURELOCK_SAVER=/usr/libexec/marvisto/saver_marvisto xsecurelock \
    > "$scratch/xsecurelock.log" 2>&1 &
  locker=$!
  expect "xsecurelock: the saver module runs the installed program" wait_for 100 has_saver
  pid=$(saver_pids | head -n1)
  pid=${pid:-none}
  expect "... as marvisto -root in xsecurelock's window" \
    sh -c "tr '\\0' ' ' </proc/$pid/cmdline | grep -qx '/usr/bin/marvisto -root ' && tr '\\0' '\\n' </proc/$pid/environ | grep -q '^XSCREENSAVER_WINDOW=.'"
  expect "... which shows the quotation" wait_for 100 shows_quotation
  expect "... and the next one (Current Quote 2)" wait_for 50 sh -c "[ \"\$(sed -n 's/^Current Quote=//p' '$scratch/ini/control.ini' | tr -d '\r')\" = 2 ]"
  kill -TERM "$locker"
  wait "$locker" 2>/dev/null
  expect "xsecurelock's end ends the program" wait_for 50 no_saver
  stop_x
else
  echo "skipped - xsecurelock: needs xsecurelock and Xvfb"
fi

# ---- The site enabled, then the package purged --------------------------------------
if nginx -t > "$scratch/nginx-t.log" 2>&1; then
  ln -s ../sites-available/marvisto "$enabled_link" && made_link=1
  nginx -t > "$scratch/nginx-t.log" 2>&1; code=$?
  expect "nginx -t passes with the site enabled as README says (code $code)" test "$code" = 0
  [ "$code" = 0 ] || sed 's/^/  /' "$scratch/nginx-t.log"
  nginx_checked=1
else
  echo "skipped - nginx -t fails on this machine before the site is enabled:"
  sed 's/^/  /' "$scratch/nginx-t.log"
  nginx_checked=0
fi

# ---- Remove -----------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marvisto > "$scratch/apt.log" 2>&1; code=$?
[ "$code" = 0 ] && installed=0
expect "apt-get removes it (code $code)" test "$code" = 0
expect "and its files are gone" test ! -e /usr/bin/marvisto -a ! -e "$man_page" -a ! -e /usr/share/marvisto \
  -a ! -e /etc/nginx/sites-available/marvisto -a ! -e /usr/lib/mate-screensaver/mate-screensaver/marvisto
if [ "$nginx_checked" = 1 ]; then
  expect "the link to the site in sites-enabled went with it" test ! -L "$enabled_link"
  nginx -t > "$scratch/nginx-t.log" 2>&1; code=$?
  expect "nginx -t passes after the purge (code $code)" test "$code" = 0
  [ "$code" = 0 ] || sed 's/^/  /' "$scratch/nginx-t.log"
fi

report
