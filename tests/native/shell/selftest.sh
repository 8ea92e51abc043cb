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
  data="$root/data/io.lyrvan.desktop"
  mkdir -p "$data/a/b/c" "$data/Downloads"
  printf 'inside\n' > "$data/inside.txt"
  ln -s "$root/outside.txt" "$data/link-out.txt"
  ln -s "$data/a/b/c" "$data/link"
  printf 'office document\n' > "$data/doc.docx"
  mkfifo "$data/pipe.docx"
  printf 'kept\n' > "$data/Downloads/report.txt"
  printf 'XDG_DOWNLOAD_DIR="%s"\n' "$data/Downloads" > "$root/config/user-dirs.dirs"
  # A stand-in LibreOffice: answers --version, "converts" by naming its source.
  cat > "$root/bin/soffice" <<'SH'
#!/bin/sh
[ "$1" = --version ] && exit 0
for a in "$@"; do prev=$cur; cur=$a; [ "$prev" = --outdir ] && out=$a; done
base=${cur##*/}
printf '%%PDF-stand-in %s' "$cur" > "$out/${base%.*}.pdf"
SH
  chmod +x "$root/bin/soffice"
  export LYRVAN_SELFTEST_PICKS="$root/files/picked.txt:$root/files/a*b" LYRVAN_SELFTEST_MODE=suite
  SELFTEST_INNER=1 timeout 110 xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$exe"
  exit $?
fi

# A loopback listener that no main-frame navigation may reach.
node "$here/loopback_listener.mjs" "$root/listener.log" > "$root/listener.port" &
listener=$!
wait_for "$root/listener.port" '[0-9]' 10
export LYRVAN_SELFTEST_PORT=$(head -n 1 "$root/listener.port")

timeout 90 "$exe" > "$root/out" 2> "$root/err" &
pid=$!
# The page asks for one real click (a _blank link); the user gives it.
if wait_for "$root/err" "CONSOLE LOG CLICK" 60; then
  read -r x y < <(grep -o "CONSOLE LOG CLICK [0-9]* [0-9]*" "$root/err" | head -n 1 | awk '{print $4, $5}')
  win=$(xdotool search --name '^Lyrvan Desktop$' | head -n 1)
  xdotool mousemove --window "$win" "$x" "$y" click 1
fi
wait $pid
rc=$?
kill "$listener" 2>/dev/null
grep -ohE '(PASS|FAIL|SELFTEST) .*' "$root/out" "$root/err"
expect "the program ends with exit code 0 when its page closes the window" '[ $rc -eq 0 ]'
expect "every page check passed" 'grep -qE "CONSOLE LOG SELFTEST [0-9]+ passed, 0 failed" "$root/err" && ! grep -q "CONSOLE LOG FAIL" "$root/err"'
expect "a keyless call is reported once, naming only the command" \
  '[ "$(grep -c "dropped a call of \`kv_get\` without the bridge key" "$root/err")" -eq 1 ] && ! grep -q "secret-arg" "$root/err"'
expect "the deep and the large keyless messages are reported by size, in short lines" \
  'grep -q "dropped a command bridge message of 400026 bytes without the bridge key" "$root/err" && grep -q "dropped a command bridge message of 1048576 bytes" "$root/err" && [ "$(awk "length > 400" "$root/err" | grep -vc "CONSOLE")" -eq 0 ]'
expected_opens=$(printf '%s\n' "1:https://example.com/from-selftest" "1:mailto:someone@example.com" \
  "1:https://example.com/" "1:https://example.com/tab" "1:https://a.example/file:///etc/passwd" \
  "1:https://example.com/blank-link" | sort)
expect "exactly the checked addresses reached xdg-open, one argument each" \
  '[ "$(sort "$root/open.log" 2>/dev/null)" = "$expected_opens" ]'
expect "the main-frame navigation sent nothing to the loopback listener" '[ ! -s "$root/listener.log" ]'
[ "$fails" -eq 0 ] || { echo "--- open.log"; cat "$root/open.log"; echo "--- listener.log"; cat "$root/listener.log"; echo "--- stderr"; grep -v -e dbus-daemon -e "CONSOLE LOG" "$root/err" | head -40; }
summary
