#!/usr/bin/env bash
# `make run`'s last words before the window: scripts/run-local.sh starts the
# local service, then prints the sample token and where to paste it, once each,
# as the last lines before the program starts. A stand-in program takes the
# real one's place, so no display is needed.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/build"
cat > "$work/build/lyrvan-desktop" <<'SH'
#!/bin/sh
# What the service answers shows it is up by the time the window opens.
curl -s -o /dev/null -w 'the program starts; the service answers %{http_code}\n' "http://127.0.0.1:$LYRVAN_LOCAL_PORT/__control/log"
SH
chmod +x "$work/build/lyrvan-desktop"

port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
out="$work/out.txt"
BUILD="$work/build" LYRVAN_LOCAL_PORT=$port "$src/scripts/run-local.sh" > "$out" 2>&1 || { cat "$out"; echo "run-local.sh failed"; exit 1; }

token='sample access token: plx_local_sample_token_mira'
paste='On the login screen choose "Connect with an access token", paste it, leave "API base (optional)" empty and press "Connect".'
started='the program starts; the service answers 200'
mapfile -t lines < <(grep -v '^$' "$out")
fail() { echo "$1"; echo "--- output:"; cat "$out"; exit 1; }
[ "$(grep -cxF "$token" "$out")" = 1 ] || fail "the token line is not printed exactly once"
[ "$(grep -cxF "$paste" "$out")" = 1 ] || fail "the paste line is not printed exactly once"
n=${#lines[@]}
[ "$n" -ge 3 ] || fail "too few lines"
[ "${lines[n-3]}" = "$token" ] && [ "${lines[n-2]}" = "$paste" ] && [ "${lines[n-1]}" = "$started" ] ||
  fail "the two lines do not come last before the program"
echo "run-local prints how to get in just before the program starts"
