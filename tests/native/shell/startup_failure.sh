#!/usr/bin/env bash
# A program whose application context cannot be built (its version text is
# malformed) ends with exit code 101 and exactly one line on standard error,
# and makes no window, no data folder and no single-instance socket.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
exe=$1
if [ -z "${SELFTEST_INNER:-}" ]; then
  make_root
  trap 'rm -rf "$root"' EXIT
  SELFTEST_INNER=1 timeout 50 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$exe"
  exit $?
fi

"$exe" > "$root/out" 2> "$root/err" &
pid=$!
windows=0
while kill -0 $pid 2>/dev/null; do
  n=$(xdotool search --name 'Lyrvan Desktop' 2>/dev/null | wc -l)
  [ "$n" -gt "$windows" ] && windows=$n
done
wait $pid
rc=$?
expect "the start fails with exit code 101" '[ $rc -eq 101 ]'
expect "with exactly one line on standard error, naming the version ($(head -c 200 "$root/err"))" \
  '[ "$(wc -l < "$root/err")" -eq 1 ] && grep -q "2.20.x" "$root/err"'
expect "and nothing on standard output" '[ ! -s "$root/out" ]'
expect "no window appeared" '[ "$windows" -eq 0 ]'
expect "no data, cache or runtime folder of the program was made" \
  '[ ! -e "$XDG_DATA_HOME/io.lyrvan.desktop" ] && [ ! -e "$XDG_CACHE_HOME/io.lyrvan.desktop" ] && [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ]'
summary
