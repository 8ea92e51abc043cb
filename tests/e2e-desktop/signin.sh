#!/usr/bin/env bash
# Sign-in through the real program on a desktop session: the login screen,
# "Sign in" opening the system browser (the stand-in), the provider's redirect
# to lyrvan://auth/callback starting a second copy that hands the link to the
# running one, the code exchange, the tokens in the Secret Service, and the
# workspace. Then the restarts: with the stored token, cold by the callback
# link alone, and again with an already used link.
#   signin.sh EXE PORT CLOSER
# EXE is a build whose API base is http://127.0.0.1:PORT; CLOSER closes a
# window the way a window manager does. Screenshots go to tests/e2e-desktop/out/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
exe=$1
port=$2
closer=$3
if [ -z "${LYRVAN_SIGNIN_INNER:-}" ]; then
  # A session of its own: its own display, bus, keyring and folders.
  unset LYRVAN_SESSION_INNER
  LYRVAN_SIGNIN_INNER=1 exec timeout 280 "$src/scripts/with-desktop-session.sh" "$0" "$@"
fi

. "$src/tests/native/shell/common.sh"
. "$here/desktop-env.sh"
out="$here/out"
mkdir -p "$out"
rm -f "$out"/[0-9]-*.png  # its own: the soak test writes here meanwhile

expect "the shipped .desktop file is valid and declares the lyrvan scheme with a %u argument" \
  'desktop-file-validate "$src/packaging/lyrvan-desktop.desktop" && grep -qx "MimeType=x-scheme-handler/lyrvan;" "$src/packaging/lyrvan-desktop.desktop" && grep -qx "Exec=lyrvan-desktop %u" "$src/packaging/lyrvan-desktop.desktop"'
desktop_setup "$exe" "$src" || { echo "FAILED: the desktop set-up"; exit 1; }
expect "installed as README.md says, it handles lyrvan: links" '[ "$(xdg-mime query default x-scheme-handler/lyrvan)" = lyrvan-desktop.desktop ]'
service_start "$port" || exit 1
trap 'service_stop; [ -n "${held_pid:-}" ] && kill "$held_pid" 2>/dev/null' EXIT

q() { service_log | node "$here/log-query.mjs" "$@"; }
stored() { secret-tool lookup service io.lyrvan.desktop user "$1" 2>/dev/null; }
launches() { cat "$LYRVAN_LAUNCH_LOG"; }

# wait_until SECONDS COMMAND...: polls every 0.1 s.
wait_until() {
  local n=$(($1 * 10)) i
  shift
  for ((i = 0; i < n; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
focus_on_main() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ]; }
# api_with TOKEN: the service's requests, beyond the sign-in check, with that bearer.
api_with() { q api-with "$1"; }
more_api_with() { [ "$(api_with "$1")" -gt "$2" ]; }
signed_in() { [ -n "$(q me-bearer)" ] && [ "$(q me-bearer)" = "$(stored lyrvan.tok.access)" ]; }

# settle WIN FILE: a screenshot once two in a row are the same (the page has
# finished drawing), at most 10 s.
settle() {
  local i prev="$LYRVAN_E2E_DIR/prev.png"
  [ -n "$1" ] || return 1
  rm -f "$prev"
  for ((i = 0; i < 40; i++)); do
    sleep 0.25
    import -window "$1" "$2" 2>/dev/null || continue
    if [ -f "$prev" ] && [ "$(colours "$2")" -gt 20 ] && [ "$(compare -metric AE "$prev" "$2" null: 2>&1)" = 0 ]; then
      return 0
    fi
    cp "$2" "$prev"
  done
  return 1
}
# shot_after WIN FILE SECONDS: a screenshot of a page that may keep moving.
shot_after() { sleep "$3"; [ -n "$1" ] && import -window "$1" "$2"; }
colours() { convert "$1" -format %k info: 2>/dev/null || echo 0; }
# Share of pixels that differ by more than 10 %, in per cent.
differs() {
  local n
  [ -f "$1" ] && [ -f "$2" ] || { echo 0; return; }
  compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 * 100 / (1360 * 900) }'
}
# The same in per mille, for screens that share most of their dark background.
differs_permille() {
  [ -f "$1" ] && [ -f "$2" ] || { echo 0; return; }
  compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 * 1000 / (1360 * 900) }'
}

# press_sign_in WIN: the user tabs to the first control of the login screen,
# "Sign in with Lyrvan", and presses Return.
press_sign_in() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
  xdotool key Tab
  sleep 0.2
  xdotool key Return
}

# start [ARGS...]: starts the program the way the desktop does (the command on
# PATH); sets $pid and $win.
start() {
  lyrvan-desktop "$@" > "$LYRVAN_E2E_DIR/app.out" 2>> "$LYRVAN_E2E_DIR/app.err" &
  pid=$!
  win=$(main_window "$pid") || {
    bad "the main window appeared"
    no_window "$pid" "$LYRVAN_E2E_DIR/app.err"
    echo "  starts so far (exit code, arguments): $(tr '\n' ';' < "$LYRVAN_LAUNCH_LOG")"
    return 1
  }
}
# stop: closes the main window; $rc is the program's exit code.
stop() {
  close_window "$pid" "$closer"
  rc=$(tail -n 1 "$LYRVAN_LAUNCH_LOG" | cut -d' ' -f1)
}

# ---- 1. sign-in with the program running ----------------------------------------

start || exit 1
settle "$win" "$out/1-login.png"
expect "the program starts on a painted screen, not a blank one ($out/1-login.png)" \
  '[ "$(colours "$out/1-login.png")" -gt 20 ]'
expect "without a stored token the page asks nothing of the service" '[ "$(q count GET "/api/*")" = 0 ]'
# A page painted by the CPU (no GPU here) leaves the toolkit's GL, and GLX, unloaded.
expect "the program drawing without compositing never loads GLX" \
  '! grep -q "drawn without accelerated compositing" "$LYRVAN_E2E_DIR/app.err" ||
   { app=$(pgrep -P "$pid" | head -n 1) && [ -n "$app" ] && ! grep -q libGLX_mesa "/proc/$app/maps"; }'

touch "$LYRVAN_BROWSER_DIR/focus"
press_sign_in "$win"
wait_until 15 signed_in
held_pid=$(cat "$LYRVAN_BROWSER_DIR/window.pid" 2>/dev/null)
rm -f "$LYRVAN_BROWSER_DIR/focus"

expect "\"Sign in\" on the login screen opened the provider's authorisation page in the browser" \
  '[ "$(grep -c "^open $LYRVAN_SVC_URL/oauth2/authorize?" "$LYRVAN_BROWSER_DIR/log")" = 1 ]'
expect "one authorisation request and exactly one token request" \
  '[ "$(q count GET /oauth2/authorize)" = 1 ] && [ "$(q count POST /oauth2/token)" = 1 ]'
expect "the token request carries the verifier of the challenge ($(q exchange))" '[ "$(q exchange)" = ok ]'
token=$(stored lyrvan.tok.access)
expect "the Secret Service holds the issued access token under io.lyrvan.desktop" \
  '[ -n "$token" ] && secret-tool lookup target "lyrvan.tok.access.io.lyrvan.desktop" | grep -qx "$token"'
expect "then GET /api/mobile/me with that token as the bearer" '[ "$(q me-bearer)" = "$token" ]'
expect "the refresh token and expiry are stored, the one-time PKCE values are gone" \
  '[ -n "$(stored lyrvan.tok.refresh)" ] && [ -n "$(stored lyrvan.tok.expires_at)" ] && [ -z "$(stored lyrvan.pkce.verifier)" ] && [ -z "$(stored lyrvan.pkce.state)" ]'
expect "the second copy got the callback as its only argument and exited 0" '[ "$(launches)" = "0 1" ]'
expect "the first copy still runs" 'kill -0 "$pid"'
expect "the browser had taken the input focus" \
  'grep -q "^focused " "$LYRVAN_BROWSER_DIR/log" && ! grep -q "^focused $win\$" "$LYRVAN_BROWSER_DIR/log"'
expect "the hand-over gave the main window the input focus back" \
  'wait_until 5 focus_on_main'
expect "the workspace loads its data with the new token" 'wait_until 10 more_api_with "$token" 0'
shot_after "$win" "$out/2-workspace.png" 2
expect "the first copy shows the signed-in workspace ($out/2-workspace.png)" \
  '[ "$(differs "$out/1-login.png" "$out/2-workspace.png")" -gt 20 ] && [ "$(colours "$out/2-workspace.png")" -gt 200 ]'
[ -n "${held_pid:-}" ] && kill "$held_pid" 2>/dev/null

stop
expect "closing the window ends the program with exit code 0" '[ "$rc" = 0 ]'
# Page storage is written to disk by the time the program has ended.
storage=$(grep -rl --binary-files=text "lyrvan\." "$XDG_DATA_HOME/io.lyrvan.desktop/webview" 2>/dev/null | head -n 1)
tok16=$(printf 'lyrvan.tok' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
expect "the web view's local storage was written ($storage)" '[ -n "$storage" ]'
expect "and holds no \"lyrvan.tok\" key, in any encoding" \
  '! grep -rq --binary-files=text "lyrvan\.tok" "$XDG_DATA_HOME/io.lyrvan.desktop/webview" && ! find "$XDG_DATA_HOME/io.lyrvan.desktop/webview" -type f -exec od -An -tx1 -v {} + | tr -d " \n" | grep -q "$tok16"'

# ---- 2. restart with the stored token ------------------------------------------

# The service holds the sign-in check's answer: until it comes, a page that
# goes straight to the workspace shows its splash, never the login screen.
: > "$LYRVAN_LAUNCH_LOG"
me_before=$(q count GET /api/mobile/me)
hold_id=$(curl -s -X POST -H 'Content-Type: application/json' \
  -d '{"method":"GET","path":"/api/mobile/me","times":1}' "$LYRVAN_SVC_URL/__control/holds" | node -pe 'JSON.parse(require("fs").readFileSync(0, "utf8")).id')
me_asked() { [ "$(q count GET /api/mobile/me)" -gt "$me_before" ]; }
start || exit 1
before=$(api_with "$token")
wait_until 15 me_asked
settle "$win" "$out/3-restart-held.png" || true
curl -s -X POST -H 'Content-Type: application/json' -d '{"index":0}' "$LYRVAN_SVC_URL/__control/holds/$hold_id/release"
wait_until 15 more_api_with "$token" "$before"
shot_after "$win" "$out/3-restart.png" 2
expect "while the sign-in check waits, the restarted program shows no login screen ($out/3-restart-held.png)" \
  'me_asked && [ "$(differs_permille "$out/1-login.png" "$out/3-restart-held.png")" -gt 5 ]'
expect "a restart with the stored token goes straight to the workspace ($out/3-restart.png)" \
  '[ "$(differs "$out/1-login.png" "$out/3-restart.png")" -gt 20 ] && [ "$(q me-bearer)" = "$token" ] && [ "$(q count GET /oauth2/authorize)" = 1 ] && [ "$(q count POST /oauth2/token)" = 1 ]'
stop

# ---- 3. cold start by the callback link ------------------------------------------

# A new sign-in that the user finishes in the browser after quitting the program.
for key in access refresh expires_at identity; do secret-tool clear service io.lyrvan.desktop user "lyrvan.tok.$key"; done
: > "$LYRVAN_LAUNCH_LOG"
start || exit 1
settle "$win" "$out/4-login-again.png"
touch "$LYRVAN_BROWSER_DIR/hold"
press_sign_in "$win"
wait_until 10 test -s "$LYRVAN_BROWSER_DIR/callback"
rm -f "$LYRVAN_BROWSER_DIR/hold"
callback=$(cat "$LYRVAN_BROWSER_DIR/callback" 2>/dev/null)
expect "without a token the program showed the login screen again and its \"Sign in\" stored the PKCE values" \
  '[ -n "$callback" ] && [ -n "$(stored lyrvan.pkce.verifier)" ] && [ -n "$(stored lyrvan.pkce.state)" ]'
stop
expect "no copy runs any more" '! kill -0 "$pid" 2>/dev/null && [ "$rc" = 0 ]'
[ -n "$callback" ] || { summary; exit 1; }

: > "$LYRVAN_LAUNCH_LOG"
xdg-open "$callback" 2>> "$LYRVAN_E2E_DIR/app.err" &
opener=$!
pid=$opener
win=$(main_window "$opener")
wait_until 15 signed_in
token2=$(stored lyrvan.tok.access)
expect "the desktop started the program by the link, which signed in through the current deep link" \
  '[ "$(q count POST /oauth2/token)" = 2 ] && [ "$(q exchange)" = ok ] && [ -n "$token2" ] && [ "$token2" != "$token" ] && [ "$(q me-bearer)" = "$token2" ]'
wait_until 10 more_api_with "$token2" 0
shot_after "$win" "$out/5-cold-start.png" 2
expect "and shows the workspace ($out/5-cold-start.png)" '[ "$(differs "$out/1-login.png" "$out/5-cold-start.png")" -gt 20 ]'
stop
expect "that copy, too, ends with exit code 0" '[ "$rc" = 0 ]'

# ---- 4. restart with the same, used, callback link -------------------------------

: > "$LYRVAN_LAUNCH_LOG"
before=$(api_with "$token2")
start "$callback" || exit 1
wait_until 15 more_api_with "$token2" "$before"
sleep 1
shot_after "$win" "$out/6-same-link.png" 1
expect "a restart with the same callback argument sends no second token request" '[ "$(q count POST /oauth2/token)" = 2 ]'
expect "and keeps the stored token, showing the workspace ($out/6-same-link.png)" \
  '[ "$(stored lyrvan.tok.access)" = "$token2" ] && [ "$(differs "$out/1-login.png" "$out/6-same-link.png")" -gt 20 ]'
stop

expect "nothing of the callback (code, state) reached the program's error output" \
  '! grep -q "code=" "$LYRVAN_E2E_DIR/app.err"'
expect "no web process of the program outlives it" web_processes_gone
summary
