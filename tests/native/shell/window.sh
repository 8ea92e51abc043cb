#!/usr/bin/env bash
# The real program under Xvfb: main window geometry, the embedded page on
# screen, exit codes of a normal close and of a start without a display.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
exe=$1
closer=$2
under_xvfb 100 1920x1200 "$exe" "$closer"

env -u DISPLAY -u WAYLAND_DISPLAY "$exe" > /dev/null 2> "$root/nodisplay.err"
rc=$?
expect "a start without a display fails with 101 and the build message" \
  '[ $rc -eq 101 ] && head -n 1 "$root/nodisplay.err" | grep -q "^error while running Lyrvan Desktop: "'

"$exe" > /dev/null 2> "$root/err" &
pid=$!
for ((i = 0; i < 100; i++)); do
  xwininfo -name "Lyrvan Desktop" > "$root/wininfo" 2>/dev/null && break
  sleep 0.1
done
expect "the main window is 1360 by 900" \
  'grep -q "Width: 1360" "$root/wininfo" && grep -q "Height: 900" "$root/wininfo"'
win=$(awk '/Window id:/ {print $4}' "$root/wininfo")
expect "its minimum size is 900 by 600" 'xprop -id "$win" WM_NORMAL_HINTS | grep -q "minimum size: 900 by 600"'

# The page paints: many colours on screen, not one blank fill.
shot_dir="$here/out"
mkdir -p "$shot_dir"
colours=0
for ((i = 0; i < 40; i++)); do
  sleep 0.25
  import -window "$win" "$shot_dir/main-window.png" 2>/dev/null || continue
  colours=$(convert "$shot_dir/main-window.png" -format %k info: 2>/dev/null || echo 0)
  [ "$colours" -gt 50 ] && break
done
expect "the window shows the embedded page (${colours} colours, $shot_dir/main-window.png)" '[ "$colours" -gt 50 ]'
expect "the page's files were all found" '! grep -q "not found; fallback" "$root/err"'

"$exe" > /dev/null 2>&1
expect "a second start without arguments hands over and exits 0" '[ $? -eq 0 ]'

"$closer" "$win"
wait $pid
rc=$?
expect "closing the main window ends the program with exit code 0" '[ $rc -eq 0 ]'
summary
