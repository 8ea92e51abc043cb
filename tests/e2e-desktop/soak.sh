#!/usr/bin/env bash
# The signed-in program left on Home with its animations, then driven through
# the top bar's popovers and the surface tabs by real clicks; its web process
# must live through all of it without a page error. Then the recovery: a web
# process ended through the API comes back reloaded with a toast, so does a
# page that stops answering the native ping, and the third end within a
# minute stops the reloads and offers to quit.
#   soak.sh EXE [IDLE_SECONDS]
# EXE is lyrvan-desktop-soak (the program with the test's seams, see
# soak_app.cpp). The local service runs on a free port of its own and the
# Secret Service holds a stored token, so the test shares nothing with the
# others and runs alongside them. Screenshots go to tests/e2e-desktop/out/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
exe=$1
idle=${2:-180}
if [ -z "${LYRVAN_SOAK_INNER:-}" ]; then
  unset LYRVAN_SESSION_INNER
  LYRVAN_SOAK_INNER=1 exec timeout $((idle + 480)) "$src/scripts/with-desktop-session.sh" "$0" "$@"
fi

. "$src/tests/native/shell/common.sh"
. "$here/desktop-env.sh"
export LYRVAN_SRC=$src LYRVAN_E2E_DIR="$LYRVAN_SESSION_ROOT/e2e"
mkdir -p "$LYRVAN_E2E_DIR"
out="$here/out"
mkdir -p "$out"
rm -f "$out"/soak-*.png
log="$LYRVAN_E2E_DIR/app.log"

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
service_start "$port" || exit 1
trap 'service_stop; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT

# A token of the sample user, stored the way the program stores it.
store() { printf '%s' "$2" | secret-tool store --label="$1" target "$1.io.lyrvan.desktop" service io.lyrvan.desktop user "$1"; }
store lyrvan.tok.access plx_local_sample_token_mira
store lyrvan.tok.expires_at $(( ($(date +%s) + 86400) * 1000 ))

mkfifo "$LYRVAN_E2E_DIR/in"
LYRVAN_SOAK_API="$LYRVAN_SVC_URL" LYRVAN_SOAK_PING_MS=10000 LYRVAN_SOAK_ANSWER=Quit \
  "$exe" < "$LYRVAN_E2E_DIR/in" > "$log" 2>&1 &
pid=$!
exec 3> "$LYRVAN_E2E_DIR/in"
send() { printf '%s\n' "$*" >&3; }
count() { grep -c -- "$1" "$log"; }
wait_count() {  # wait_count PATTERN N SECONDS: until PATTERN is in the log N times
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
web_pid() { pgrep -P "$pid" -f WebKitWebProcess | head -n 1; }
peak=0
sample() {
  local w hwm
  w=$(web_pid)
  [ -n "$w" ] || return 0
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$w/status" 2>/dev/null)
  if [ "${hwm:-0}" -gt "$peak" ]; then peak=$hwm; fi
}
terminations() { count "the web process of window"; }
page_errors() { count "LYRVAN-SOAK PAGE-ERROR"; }

win=$(main_window "$pid") || { bad "the main window appeared"; no_window "$pid" "$log"; summary; exit 1; }
expect "the program signs in with the stored token and shows the workspace" 'wait_count "LYRVAN-SOAK WORKSPACE" 1 30'
first=$(web_pid)

# ---- 1. idle on Home -------------------------------------------------------------

# The pointer moves a little every 5 s, as someone looking at the window
# would move it: the decorations rest in a window left untouched for a minute.
for ((t = 0; t < idle; t += 5)); do
  sleep 5
  xdotool mousemove --window "$win" $((600 + (t / 5) % 2)) 400 2>/dev/null || true
  sample
  [ "$(web_pid)" = "$first" ] || break
done
import -window "$win" "$out/soak-1-home.png" 2>/dev/null
frames=$(grep -o 'LYRVAN-SOAK FRAMES [0-9]*' "$log" | awk '{ n += $3 } END { print n + 0 }')
echo "idle on Home for ${idle} s: $frames frames drawn"
expect "the web process lives through ${idle} s on Home ($out/soak-1-home.png)" \
  '[ -n "$first" ] && [ "$(web_pid)" = "$first" ] && [ "$(terminations)" = 0 ]'

# ---- 2. popovers and tabs, by real clicks ----------------------------------------

echo "-- at ${SECONDS} s: popovers and tabs"

# click SELECTOR: a left click in the middle of the first visible match.
clicks=0
click() {
  local n at
  n=$(count "LYRVAN-SOAK AT ")
  send "js window.__lyrvanSoakWhere($(node -e 'console.log(JSON.stringify(process.argv[1]))' "$1"))"
  wait_count "LYRVAN-SOAK AT " $((n + 1)) 20 || { echo "the page did not answer where $1 is"; return 1; }
  at=$(grep "LYRVAN-SOAK AT " "$log" | tail -n 1 | sed 's/.*LYRVAN-SOAK AT //')
  [ "$at" != none ] || { echo "nothing visible matches $1"; return 1; }
  xdotool mousemove --window "$win" ${at% *} ${at#* } click 1
  clicks=$((clicks + 1))
  sleep 1
  sample
  return 0
}
key() { xdotool key --window "$win" "$@"; sleep 1; }
route() {
  local n
  n=$(count "LYRVAN-SOAK ROUTE ")
  send "js console.log('LYRVAN-SOAK ROUTE ' + location.hash)"
  wait_count "LYRVAN-SOAK ROUTE " $((n + 1)) 10 && grep "LYRVAN-SOAK ROUTE " "$log" | tail -n 1 | sed 's/.*LYRVAN-SOAK ROUTE //'
}

timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null
drove=1
# A step is a selector to click, or "key:" and a key to press.
for step in ".plx-tb-org" "key:Escape" ".plx-tb-proj" ".plx-pop-proj .plx-pop-row:nth-of-type(2)" \
  ".plx-tb-theme" ".plx-theme:nth-of-type(2)" ".plx-theme:nth-of-type(1)" "key:Escape" \
  ".plx-tb-new" ".plx-pop-new .plx-pop-row:last-of-type" \
  "button[aria-label='Situation panel']" ".plx-situ-nav:nth-of-type(3)" \
  "button[aria-label='Situation panel']" ".plx-situ-nav:nth-of-type(5)" \
  ".plx-tab[data-key='projects'] .plx-tab-main" ".plx-tab:last-of-type .plx-tab-close" \
  ".plx-tb-proj" ".plx-pop-proj .plx-pop-row:nth-of-type(1)"; do
  case $step in
    key:*) key "${step#key:}" ;;
    *) click "$step" || { drove=; echo "could not click $step"; } ;;
  esac
done
import -window "$win" "$out/soak-2-projects.png" 2>/dev/null
expect "the clicks reached the page and ended on the Projects tab ($out/soak-2-projects.png)" \
  '[ -n "$drove" ] && [ "$(route)" = "#/projects" ]'
expect "the same web process lives through $clicks clicks on popovers and tabs" \
  '[ "$(web_pid)" = "$first" ] && [ "$(terminations)" = 0 ]'
expect "no page error was reported" '[ "$(page_errors)" = 0 ]' \
  || grep "LYRVAN-SOAK PAGE-ERROR" "$log" | head -n 5
echo "web process peak memory (VmHWM): $((peak / 1024)) MiB"

# ---- 3. recovery -------------------------------------------------------------------

echo "-- at ${SECONDS} s: recovery"

toasts() { count "LYRVAN-SOAK TOAST The page stopped unexpectedly and was reloaded."; }

send kill
wait_count "LYRVAN-SOAK START" 2 30 && wait_count "LYRVAN-SOAK TOAST The page stopped" 1 30
sleep 1
import -window "$win" "$out/soak-3-reloaded.png" 2>/dev/null
expect "a web process ended through the API is logged in one line with its reason" \
  '[ "$(terminations)" = 1 ] && grep -q "the web process of window \`main\` was ended by the program; reloading its page" "$log"'
expect "the page is reloaded once, on the route it showed, and says so in a toast ($out/soak-3-reloaded.png)" \
  '[ "$(count "LYRVAN-SOAK START")" = 2 ] && [ "$(toasts)" = 1 ] && [ "$(route)" = "#/projects" ]'
expect "a new web process serves it" '[ -n "$(web_pid)" ] && [ "$(web_pid)" != "$first" ]'

second=$(web_pid)
send hang
wait_count "did not answer" 1 30 && wait_count "LYRVAN-SOAK START" 3 30 && wait_count "LYRVAN-SOAK TOAST The page stopped" 2 30
expect "a page that stops answering the ping is noticed, its web process ended and the page reloaded" \
  'grep -q "the page of window \`main\` did not answer for 10 s; ending its web process" "$log" && [ "$(terminations)" = 2 ] && [ "$(toasts)" = 2 ] && [ "$(web_pid)" != "$second" ]'

send kill
wait_count "LYRVAN-SOAK DIALOG" 1 30
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" 2>/dev/null
rc=$?
pid=
expect "the third end within a minute is logged, and no reload follows" \
  'grep -q "the web process of window \`main\` was ended by the program; it ended 3 times within a minute, so its page is not reloaded again" "$log" && [ "$(count "LYRVAN-SOAK START")" = 3 ]'
expect "a native dialog says what happened and offers to quit; Quit ends the program with exit code 0" \
  'grep -q "LYRVAN-SOAK DIALOG The page stopped unexpectedly three times within a minute." "$log" && [ "$rc" = 0 ]'
expect "still no page error" '[ "$(page_errors)" = 0 ]'
expect "no web process of the program outlives it" web_processes_gone
echo "-- done at ${SECONDS} s"
summary
