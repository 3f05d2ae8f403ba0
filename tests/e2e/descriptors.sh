#!/usr/bin/env bash
# A run started with standard descriptors closed: what it writes on standard
# error (here the fetch trace) must not land in the run's lock files, which
# would otherwise take the free numbers. No display or server needed: the
# headless backend and a page address on which nothing answers.
#   tests/e2e/descriptors.sh <marvisto>
# Prints "N passed, M failed" and exits non-zero when anything failed.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$1

make_scratch
# A display name of this test's own, so that no other run on the machine
# shares its run lock; the lock file it leaves in /tmp/marvisto-UID goes too.
display=descriptors-$$
on_exit() { rm -f "/tmp/marvisto-$(id -u)"/display-*"$display"*.lock; }

# Runs the saver with the descriptors named in $1 closed ("2", "0 1 2", ...)
# until its lock files exist and the trace has had time to be written, then
# ends it. Leaves the lock folder in $scratch/$2 and, in $scratch/$2/fds,
# what each closed descriptor of the running program named.
run_closed() {
  local closed=$1 name=$2
  local dir="$scratch/$name"
  mkdir -p "$dir/windir" "$dir/run/marvisto"
  chmod 0700 "$dir/run" "$dir/run/marvisto"
  printf '[ScreenSaver.Marvisto]\nQuoteHost=http://127.0.0.1:9/\n' > "$dir/windir/control.ini"
  local redirs=""
  for fd in $closed; do redirs+=" $fd>&-"; done
  eval "env -i PATH=\"\$PATH\" HOME=\"$dir/home\" DISPLAY=$display MARVISTO_BACKEND=headless MARVISTO_TRACE=1 \
    MARVISTO_WINDIR=\"$dir/windir\" XDG_RUNTIME_DIR=\"$dir/run\" \"\$bin\" /s $redirs &"
  local pid=$!
  # The trace's first lines come as the saver window is made, right after
  # the lock is taken; give the run a moment beyond the lock file's creation.
  for _ in $(seq 100); do
    compgen -G "$dir/run/marvisto/display-*.lock" > /dev/null && break
    sleep 0.05
  done
  sleep 0.5
  for fd in $closed; do echo "$fd $(readlink "/proc/$pid/fd/$fd" || echo closed)"; done > "$dir/fds"
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
}

for closed in "2" "1 2" "0 1 2"; do
  name=closed-${closed// /-}
  rm -f "/tmp/marvisto-$(id -u)"/display-*"$display"*.lock
  run_closed "$closed" "$name"
  while read -r fd target; do
    expect "descriptors $closed closed: $fd is /dev/null in the run (is $target)" test "$target" = /dev/null
  done < "$scratch/$name/fds"
  locks=("$scratch/$name"/run/marvisto/display-*.lock "/tmp/marvisto-$(id -u)"/display-*"$display"*.lock)
  expect "descriptors $closed closed: the run took its lock file" test -e "${locks[0]}"
  for lock in "${locks[@]}"; do
    [ -e "$lock" ] || continue
    expect "descriptors $closed closed: ${lock#"$scratch"/} stays empty (holds $(wc -c < "$lock") bytes)" \
      test ! -s "$lock"
  done
done

report
