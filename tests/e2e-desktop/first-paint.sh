#!/usr/bin/env bash
# The real program's first frames on a desktop session of its own: dark from
# the first 100 ms in the dark theme (not the toolkit's light grey), the
# start-up splash with its logo in its first frame, and the background the
# page reported kept for the next start.
#   first-paint.sh EXE PORT
# EXE is a build whose API base is http://127.0.0.1:PORT. Screenshots go to
# tests/e2e-desktop/out/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
exe=$1
port=$2
if [ -z "${LYRVAN_FIRSTPAINT_INNER:-}" ]; then
  unset LYRVAN_SESSION_INNER
  LYRVAN_FIRSTPAINT_INNER=1 exec timeout 200 "$src/scripts/with-desktop-session.sh" "$0" "$@"
fi

. "$src/tests/native/shell/common.sh"
. "$here/desktop-env.sh"
export LYRVAN_SRC=$src LYRVAN_E2E_DIR="$LYRVAN_SESSION_ROOT/e2e"
mkdir -p "$LYRVAN_E2E_DIR"
out="$here/out"
mkdir -p "$out"
rm -f "$out"/first-*.png
service_start "$port" || exit 1
trap 'service_stop' EXIT

# A signed-in user: the sample token in the Secret Service, as the program keeps it.
store_secret() {
  printf '%s' "$2" | secret-tool store --label="$1" target "$1.io.lyrvan.desktop" service io.lyrvan.desktop user "$1"
}
store_secret lyrvan.tok.access plx_local_sample_token_mira
store_secret lyrvan.tok.expires_at "$(( ($(date +%s) + 86400) * 1000 ))"
# The service holds the sign-in check, so the splash stays on screen.
curl -s -X POST -H 'Content-Type: application/json' -d '{"method":"GET","path":"/api/mobile/me"}' \
  "$LYRVAN_SVC_URL/__control/holds" > /dev/null

mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null || echo 1; }
colours() { convert "$1" -format %k info: 2>/dev/null || echo 0; }
# Pixels of the logo's white monogram (nothing else on the splash is white).
white_pixels() { convert "$1" -fuzz 8% -fill black +opaque white -format '%[fx:int(mean*w*h)]' info: 2>/dev/null || echo 0; }
is_dark() { awk -v m="$1" 'BEGIN { exit !(m < 0.12) }'; }
# The colour in the middle of a screenshot, as #rrggbb.
middle() { convert "$1" -gravity center -crop 1x1+0+0 +repage -format '#%[hex:p{0,0}]' info: 2>/dev/null | tr 'A-F' 'a-f' | cut -c1-7; }

# first_frames NAME: starts the program, takes a screenshot 100 ms after its
# window maps (NAME-100ms.png), then one every 0.1 s until the page has drawn
# (NAME-page.png); sets $pid, $win, $early and $page_ok.
first_frames() {
  local i state
  "$exe" > /dev/null 2>> "$LYRVAN_E2E_DIR/app.err" &
  pid=$!
  win=
  for ((i = 0; i < 2000; i++)); do
    win=$(xdotool search --name '^Lyrvan Desktop$' 2>/dev/null | head -n 1)
    if [ -n "$win" ]; then
      state=$(xwininfo -id "$win" 2>/dev/null | awk '/Map State:/ {print $3}')
      [ "$state" = IsViewable ] && break
    fi
    sleep 0.01
  done
  sleep 0.1
  early="$out/first-$1-100ms.png"
  import -window "$win" "$early" 2>/dev/null
  page_ok=
  for ((i = 0; i < 150; i++)); do
    import -window "$win" "$out/first-$1-page.png" 2>/dev/null
    [ "$(colours "$out/first-$1-page.png")" -gt 20 ] && { page_ok=1; break; }
    sleep 0.1
  done
}
end_program() { kill -TERM "$pid"; wait "$pid"; }

first_frames dark
m=$(mean "$early")
expect "100 ms after the window maps it is dark, in the dark theme (mean $m, $early)" 'is_dark "$m"'
expect "the page's first frame is the splash with its logo ($(white_pixels "$out/first-dark-page.png") white pixels, $out/first-dark-page.png)" \
  '[ -n "$page_ok" ] && [ "$(white_pixels "$out/first-dark-page.png")" -gt 25 ]'
end_program
stored=$(cat "$XDG_DATA_HOME/io.lyrvan.desktop/window-background" 2>/dev/null)
expect "the page's background is kept for the next start ($stored)" '[ "$stored" = "#08080d" ]'

# A page that last showed the light theme: the next start's first frame is light.
printf '#f2f3f7\n' > "$XDG_DATA_HOME/io.lyrvan.desktop/window-background"
first_frames light
c=$(middle "$early")
expect "with the light theme's canvas kept, the first 100 ms show it, not the toolkit's grey ($c, $early)" '[ "$c" = "#f2f3f7" ]'
end_program
summary
