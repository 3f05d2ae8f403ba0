#!/usr/bin/env bash
# Pages from https:// and file:/// addresses, under an X server of its own:
# an nginx of the test's own serves them over TLS on loopback with
# certificates the test makes, trusted through the CA file it names
# (CURL_CA_BUNDLE). The right quotation, a redirect, a 404, certificates that
# are not trusted or name another host, a server that never answers; "Current
# Quote" moves on only when a page was read to its end.
#   tests/e2e/https.sh <marvisto> [sanitized]
# Prints one line per check and exits non-zero when anything failed.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
skip_sanitized "${2:-0}"
need_tools nginx openssl Xvfb import convert xdotool python3
here=$e2e_here

make_scratch
chmod 755 "$scratch"  # nginx's workers read it as another user
on_exit() { [ -f "$scratch/nginx.pid" ] && kill "$(cat "$scratch/nginx.pid")" 2>/dev/null; }

# Four free ports: the good server, a certificate for another name, one
# nobody vouches for, and a listener that never says a word.
read -r good wrong_name untrusted silent < <(python3 -c '
import socket
s = [socket.socket() for _ in range(4)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

# The certificates: a CA of the test's own, the server's for 127.0.0.1, one
# of that CA for another name, and one that signs itself.
cd "$scratch" || exit 1
mkcert() {  # name subject-alt-name [ca]
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 -subj "/CN=$1" \
    -addext "subjectAltName=$2" ${3:+-CA "$3.pem" -CAkey "$3.key"} 2>/dev/null
}
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Marvisto test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
mkcert server "IP:127.0.0.1" ca
mkcert elsewhere "DNS:elsewhere.invalid" ca
mkcert self "IP:127.0.0.1"

mkdir -p www tmp
cp "$here/pages/rotation.html" www/quotes.html
cp "$here/pages/rotation.html" www/404.html
tls() {  # port cert
  echo "server { listen 127.0.0.1:$1 ssl; ssl_certificate $scratch/$2.pem; ssl_certificate_key $scratch/$2.key;
    root $scratch/www; error_page 404 /404.html;
    location = /moved { return 301 https://127.0.0.1:$good/quotes.html; }
    location /slow/ { alias $scratch/www/; limit_rate 50; } }"
}
cat > nginx.conf <<CONF
worker_processes 1; error_log error.log; pid nginx.pid; events { worker_connections 64; }
http { access_log access.log; client_body_temp_path tmp; proxy_temp_path tmp; fastcgi_temp_path tmp;
  uwsgi_temp_path tmp; scgi_temp_path tmp; types { text/html html; }
  $(tls "$good" server) $(tls "$wrong_name" elsewhere) $(tls "$untrusted" self) }
CONF
nginx -p "$scratch" -c "$scratch/nginx.conf" || { echo "e2e https: nginx did not start"; exit 1; }
# A listener that never says a word (a background job: the clean-up ends it).
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $silent)); s.listen(8); time.sleep(600)" &
start_x 640x480 || exit 1
export CURL_CA_BUNDLE=$scratch/ca.pem MARVISTO_WINDIR=$scratch/ini MARVISTO_TRACE=1
mkdir -p ini

stored() { key_value "Current Quote"; }
# A run of address $1 from item 1; waits up to $2 tenths of a second for
# "Current Quote" to become $3 or for the trace to have $4, then looks.
run() {
  printf '[ScreenSaver.Marvisto]\nSpeed=1\nCurrent Quote=1\nQuoteHost=%s\n' "$1" > ini/control.ini
  "$bin" /s 2> trace.txt &
  run_pid=$!
  local n=$2
  while [ "$n" -gt 0 ]; do
    [ "$(stored)" = "$3" ] && break
    [ -n "$4" ] && grep -qF -- "$4" trace.txt && break
    sleep 0.1; n=$((n - 1))
  done
  sleep 1.5  # two redraws
  # Fraction of the screen that is lit: the long item lights far more than
  # "*" or the one-letter items.
  shown=$(lit "$scratch/shot.png")
}
stop() { kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null; }
traced() { grep -qF -- "$1" trace.txt; }
quote=0.002  # the long item lights 0.011 to 0.014 of a 640x480 screen, item 0 and "*" under 0.0002

run "https://127.0.0.1:$good/quotes.html" 100 2 ""
expect "https: item 1 is stored as shown, 2 next (got $(stored))" test "$(stored)" = 2
expect "https: the long item 1 shows (lit $shown)" more_than "$shown" "$quote"
expect "https: the trace has the status line" traced 'the answer'"'"'s status line: "HTTP/1.1 200 OK"'
stop

run "https://127.0.0.1:$good/moved" 100 2 ""
expect "redirect: followed, and 2 stored (got $(stored))" test "$(stored)" = 2
expect "redirect: the long item shows (lit $shown)" more_than "$shown" "$quote"
expect "redirect: the trace says where to" traced "redirected to \"https://127.0.0.1:$good/quotes.html\""
stop

# A page that cannot be had: nothing stored, no quotation shown, and the
# trace says why (its words $3, which the run waits for).
refused() {  # what address why
  run "$2" 50 x "$3"
  expect "$1: nothing stored (got $(stored))" test "$(stored)" = 1
  expect "$1: no quotation shows (lit $shown)" more_than "$quote" "$shown"
  expect "$1: the trace says why" traced "$3"
  stop
}
# The 404 page looks like a quote page: a run that took it would move on.
refused "404" "https://127.0.0.1:$good/missing.html" 'status line: "HTTP/1.1 404 Not Found"'
refused "untrusted certificate" "https://127.0.0.1:$untrusted/quotes.html" \
  "could not fetch the page: certificate problem"
refused "certificate of another name" "https://127.0.0.1:$wrong_name/quotes.html" \
  "could not fetch the page: certificate problem"

# A server that never answers holds up neither the redraws nor the input: a
# mouse movement ends the run while the fetch waits, and the time limit
# ends the fetch when the run is let be.
run "https://127.0.0.1:$silent/quotes.html" 20 x ""
xdotool mousemove 100 100; sleep 0.3; xdotool mousemove 300 300
n=20; while [ "$n" -gt 0 ] && kill -0 "$run_pid" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
expect "silent server: input ends the run while the fetch waits" test "$n" -gt 0
stop
expect "silent server: no page fetcher outlives the run" test -z "$(pgrep -f "marvisto-fetch https://127.0.0.1:$silent/")"
run "https://127.0.0.1:$silent/quotes.html" 150 x "could not fetch"
expect "silent server: the time limit ends the fetch" traced "could not fetch the page: no answer in time"
expect "silent server: nothing stored (got $(stored))" test "$(stored)" = 1
stop

# A page cut off before its end moves nothing on; read whole, it does.
run "https://127.0.0.1:$good/slow/quotes.html" 10 x ""
expect "a page still coming: nothing stored yet (got $(stored))" test "$(stored)" = 1
n=150; while [ "$n" -gt 0 ] && [ "$(stored)" != 2 ]; do sleep 0.1; n=$((n - 1)); done
expect "the same page read to its end: 2 stored (got $(stored))" test "$(stored)" = 2
stop

cp "$here/pages/rotation.html" "$scratch/page.html"
run "file://$scratch/page.html" 50 2 ""
expect "file: item 1 shows (lit $shown)" more_than "$shown" "$quote"
expect "file: 2 is stored (got $(stored))" test "$(stored)" = 2
stop
refused "file missing" "file://$scratch/gone.html" "could not fetch the page: cannot read the file"

report
