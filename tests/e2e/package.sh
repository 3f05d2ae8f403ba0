#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package (which fails
# on any lintian error or warning), installed with apt, its files checked
# where they were installed, the installed program run on the installed demo
# page served by the installed nginx server block, and removed again.
#   tests/e2e/package.sh <source dir> <version> <sanitized: 0|1>
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
src=$1
version=$2
if [ "${3:-0}" = 1 ]; then
  echo "e2e package: the sanitized build does not build the package; skipped"
  exit 77
fi
for tool in dpkg-buildpackage lintian apt-get desktop-file-validate man nginx; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e package: $tool is not installed (scripts/setup installs it); skipped"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "e2e package: installing the package needs root; skipped"
  exit 77
fi
if dpkg-query -W -f='${Status}' marvisto 2>/dev/null | grep -q "install ok installed"; then
  echo "e2e package: a marvisto package is installed already; not touching it; skipped"
  exit 77
fi
# shellcheck source=tests/e2e/checks.sh
source "$(dirname "$0")/checks.sh"

scratch=$(mktemp -d /tmp/marvisto-package-test.XXXXXX)
installed=0
cleanup() {
  [ -f "$scratch/nginx/nginx.pid" ] && kill "$(cat "$scratch/nginx/nginx.pid")" 2>/dev/null
  [ -n "${run_pid:-}" ] && kill "$run_pid" 2>/dev/null
  [ "$installed" = 1 ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marvisto >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

# ---- Build and lintian --------------------------------------------------------
start=$(date +%s)
"$src/scripts/package" "$scratch/out" > "$scratch/package.log" 2>&1; code=$?
sed -n '/^package: lintian /,$p' "$scratch/package.log"
expect "scripts/package builds the package and lintian reports no error or warning (code $code, $(($(date +%s) - start)) s)" test "$code" = 0
if [ "$code" != 0 ]; then
  tail -n 30 "$scratch/package.log"
  echo "$passed passed, $failed failed"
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
for section in NAME SYNOPSIS DESCRIPTION MODES SETTINGS "THE QUOTE PAGE" SERVERS ENVIRONMENT FILES "EXIT STATUS"; do
  expect "the man page has the section $section" grep -q "^$section\$" "$scratch/man.txt"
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
# The installed server block, on a free port in place of 8080 (which the test
# run's own nginx holds); nothing else of it is changed.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$scratch/nginx/tmp" "$scratch/ini" "$scratch/run"
chmod 700 "$scratch/run"
sed "s/127\.0\.0\.1:8080;/127.0.0.1:$port;/" /usr/share/marvisto/nginx-site.conf > "$scratch/nginx/site.conf"
expect "the server block listens on the default page address's port" grep -q 'listen 127.0.0.1:8080;' /usr/share/marvisto/nginx-site.conf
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
expect "nginx starts with the installed server block (code $code)" test "$code" = 0
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
printf '[ScreenSaver.Marvisto]\nSpeed=1\nQuoteHost=http://localhost:%s/quotes.html\n' "$port" > "$scratch/ini/control.ini"
MARVISTO_BACKEND=headless MARVISTO_TRACE=1 MARVISTO_WINDIR="$scratch/ini" XDG_RUNTIME_DIR="$scratch/run" \
  /usr/bin/marvisto /s 2> "$scratch/trace" &
run_pid=$!
stored() { sed -n 's/^Current Quote=//p' "$scratch/ini/control.ini" | tr -d '\r'; }
for _ in $(seq 100); do [ "$(stored)" = 1 ] && break; sleep 0.05; done
items=$(grep -c '^<li>' /usr/share/marvisto/www/quotes.html)
expect "the installed program shows the installed demo page and stores Current Quote 1 (got $(stored))" test "$(stored)" = 1
expect "its trace saw the body end after the page's $items items" \
  grep -q "^marvisto trace: body end seen: .* after $items list items\$" "$scratch/trace"
kill "$run_pid" 2>/dev/null
wait "$run_pid" 2>/dev/null
run_pid=

# ---- Remove -----------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marvisto > "$scratch/apt.log" 2>&1; code=$?
[ "$code" = 0 ] && installed=0
expect "apt-get removes it (code $code)" test "$code" = 0
expect "and its files are gone" test ! -e /usr/bin/marvisto -a ! -e "$man_page" -a ! -e /usr/share/marvisto

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
