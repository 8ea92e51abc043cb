#!/usr/bin/env bash
# The fixture page's bridge checks in the real program, under their own Xvfb.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
exe=$1
if [ -z "${SELFTEST_INNER:-}" ]; then
  make_root
  trap 'rm -rf "$root"' EXIT
  printf 'picked content\n' > "$root/files/picked.txt"
  printf 'star\n' > "$root/files/a*b"
  printf 'sibling\n' > "$root/files/aXb"
  printf 'outside\n' > "$root/outside.txt"
  mkdir -p "$root/data/io.lyrvan.desktop"
  printf 'inside\n' > "$root/data/io.lyrvan.desktop/inside.txt"
  ln -s "$root/outside.txt" "$root/data/io.lyrvan.desktop/link-out.txt"
  export LYRVAN_SELFTEST_PICKS="$root/files/picked.txt:$root/files/a*b" LYRVAN_SELFTEST_MODE=suite
  SELFTEST_INNER=1 timeout 100 xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$exe"
  exit $?
fi

timeout 80 "$exe" > "$root/out" 2> "$root/err"
rc=$?
grep -ohE '(PASS|FAIL|SELFTEST) .*' "$root/out" "$root/err"
expect "the program ends with exit code 0 when its page closes the window" '[ $rc -eq 0 ]'
expect "every page check passed" 'grep -qE "CONSOLE LOG SELFTEST [0-9]+ passed, 0 failed" "$root/err" && ! grep -q "CONSOLE LOG FAIL" "$root/err"'
expect "a keyless call is reported once, naming only the command" \
  '[ "$(grep -c "dropped a call of \`kv_get\` without the bridge key" "$root/err")" -eq 1 ] && ! grep -q "secret-arg" "$root/err"'
expect "only the admitted addresses reached xdg-open, one argument each" \
  '[ "$(cat "$root/open.log" 2>/dev/null)" = "$(printf "1:https://example.com/from-selftest\n1:mailto:someone@example.com")" ]'
[ "$fails" -eq 0 ] || { echo "--- stderr"; grep -v -e dbus-daemon -e "CONSOLE LOG" "$root/err" | head -40; }
summary
