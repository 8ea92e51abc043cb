#!/usr/bin/env bash
# Second starts hand their arguments to the running copy: deep links, the
# argument event and the current link, in order.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
exe=$1
prepare_root() {
  export LYRVAN_SELFTEST_MODE=deeplink
}
under_xvfb 280 1920x1200 "$exe"

url='lyrvan://auth/callback?code=c&state=s'
raw="$root/raw"
out="$root/out"
# The page's console lines, without WebKit's prefix.
page() { while kill -0 "$1" 2>/dev/null; do grep -o "CONSOLE LOG .*" "$raw" | sed 's/^CONSOLE LOG //' > "$out.tmp" && mv -f "$out.tmp" "$out"; sleep 0.05; done 2>/dev/null; }
"$exe" > /dev/null 2> "$raw" &
pid=$!
page $pid &
follower=$!
wait_for "$out" '^READY' 60 || { cat "$raw"; exit 1; }
expect "no deep link before any second start" 'grep -qx "CURRENT null" "$out"'
sleep 1  # let the page finish loading before timing the hand-over
expect "the socket folder is private (0700)" '[ "$(stat -c %a "$XDG_RUNTIME_DIR/io.lyrvan.desktop")" = 700 ]'

start=$(date +%s%N)
# The hand-over time is printed, not asserted (it depends on the machine's
# load); a copy that never hands over is caught by the time limit.
timeout 30 "$exe" "$url" > /dev/null 2> "$root/second.err"
rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect "a second start with the sign-in link hands over and exits 0 (${ms} ms)" '[ $rc -eq 0 ]'
wait_for "$out" "CURRENT \[\"lyrvan" 5
expected=$(printf '%s\n' \
  "EVENT deep-link://new-url [\"$url\"]" \
  "EVENT deep-link-args [\"$exe\",\"$url\"]" \
  "CURRENT [\"$url\"]")
expect "new-url, then deep-link-args with the whole list, then the current link" \
  '[ "$(grep -E "^(EVENT|CURRENT)" "$out" | tail -n 3)" = "$expected" ]'

for args in "https://x" "lyrvan://one lyrvan://two" ""; do
  before=$(grep -c '^EVENT deep-link://new-url' "$out")
  n_args=$(grep -c '^EVENT deep-link-args' "$out")
  # shellcheck disable=SC2086
  "$exe" $args > /dev/null 2>&1
  rc=$?
  wait_for "$out" "" 1 >/dev/null
  for ((i = 0; i < 50; i++)); do
    [ "$(grep -c '^EVENT deep-link-args' "$out")" -gt "$n_args" ] && break
    sleep 0.1
  done
  sleep 0.3
  expect "second start with '${args}' exits 0 and raises only deep-link-args, the link unchanged" \
    '[ $rc -eq 0 ] && [ "$(grep -c "^EVENT deep-link://new-url" "$out")" -eq "$before" ] && [ "$(grep -c "^EVENT deep-link-args" "$out")" -eq $((n_args + 1)) ] && [ "$(grep "^CURRENT" "$out" | tail -n 1)" = "CURRENT [\"$url\"]" ]'
done
expect "the arguments never reach the log" '! grep -v "CONSOLE LOG" "$raw" | grep -q "code=c" && ! grep -q "code=c" "$root/second.err"'

close_window $pid "$(dirname "$exe")/x11-close-window"
expect "closing the window ends the running copy with exit code 0" '[ $rc -eq 0 ]'

# A first start by a link has it as the current deep link before the page asks.
# The first copy's follower may still be writing its last copy of the lines.
wait "$follower" 2>/dev/null
rm -f "$out" "$raw"
"$exe" "$url" > /dev/null 2> "$raw" &
pid=$!
page $pid &
wait_for "$out" '^READY' 60
expect "a first start with the link makes get_current return it" '[ "$(grep -m 1 "^CURRENT" "$out")" = "CURRENT [\"$url\"]" ]'
close_window $pid "$(dirname "$exe")/x11-close-window"
expect "and that copy, too, ends with exit code 0 ($rc)" '[ $rc -eq 0 ]'
summary
