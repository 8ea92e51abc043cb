# The desktop that the sign-in tests and benchmark run the program in, on top
# of scripts/with-desktop-session.sh (X display, D-Bus session, unlocked
# keyring, fresh HOME and XDG folders):
#   - the program installed the way README.md says: its .desktop file in
#     XDG_DATA_HOME/applications, the default handler of x-scheme-handler/lyrvan,
#     and a `lyrvan-desktop` command on PATH (a wrapper around the build that
#     records each start's exit code in $LYRVAN_LAUNCH_LOG);
#   - the stand-in browser as the default handler of http and https;
#   - the local service on the port the build's API base names.
# Source it, then call desktop_setup EXE SOURCE_DIR.

desktop_setup() {
  local exe=$1 src=$2
  [ -n "${LYRVAN_SESSION_ROOT:-}" ] || { echo "run inside scripts/with-desktop-session.sh" >&2; return 1; }
  export LYRVAN_EXE=$exe LYRVAN_SRC=$src
  export LYRVAN_E2E_DIR="$LYRVAN_SESSION_ROOT/e2e"
  export LYRVAN_BROWSER_DIR="$LYRVAN_E2E_DIR/browser"
  mkdir -p "$LYRVAN_E2E_DIR/bin" "$LYRVAN_BROWSER_DIR" "$XDG_DATA_HOME/applications"
  export LYRVAN_LAUNCH_LOG="$LYRVAN_E2E_DIR/launches.log"
  : > "$LYRVAN_LAUNCH_LOG"

  # xdg-open follows the freedesktop defaults (mimeapps.list) only outside a
  # named desktop environment; the caller's own desktop must not answer.
  unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
    KDE_FULL_SESSION MATE_DESKTOP_SESSION_ID BROWSER
  export PATH="$LYRVAN_E2E_DIR/bin:$PATH"

  cat > "$LYRVAN_E2E_DIR/bin/lyrvan-desktop" <<'SH'
#!/bin/sh
"$LYRVAN_EXE" "$@"
rc=$?
printf '%s %s\n' "$rc" "$#" >> "$LYRVAN_LAUNCH_LOG"
exit $rc
SH
  chmod +x "$LYRVAN_E2E_DIR/bin/lyrvan-desktop"

  # The program's own .desktop file, installed as README.md says.
  xdg-desktop-menu install --mode user --novendor "$src/packaging/lyrvan-desktop.desktop" || return 1
  xdg-mime default lyrvan-desktop.desktop x-scheme-handler/lyrvan || return 1

  cat > "$XDG_DATA_HOME/applications/lyrvan-standin-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=$src/tests/e2e-desktop/standin-browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
  xdg-mime default lyrvan-standin-browser.desktop x-scheme-handler/http x-scheme-handler/https || return 1
}

# service_start PORT: the local service with its control endpoints.
service_start() {
  LYRVAN_SVC_URL="http://127.0.0.1:$1"
  if curl -s -o /dev/null "$LYRVAN_SVC_URL/__control/log"; then
    echo "port $1 is taken (is \`make run\` running?); the program's API base needs it free" >&2
    return 1
  fi
  node "$LYRVAN_SRC/tests/fake-service/main.mjs" --port "$1" > "$LYRVAN_E2E_DIR/service.log" 2>&1 &
  LYRVAN_SVC_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    curl -s -o /dev/null "$LYRVAN_SVC_URL/__control/log" && return 0
    sleep 0.1
  done
  echo "the local service did not start" >&2
  cat "$LYRVAN_E2E_DIR/service.log" >&2
  return 1
}

service_stop() { [ -n "${LYRVAN_SVC_PID:-}" ] && kill "$LYRVAN_SVC_PID" 2>/dev/null; wait "$LYRVAN_SVC_PID" 2>/dev/null; }

# service_log: the request log as JSON.
service_log() { curl -s "$LYRVAN_SVC_URL/__control/log"; }

# main_window PID: waits (20 s) for the program's visible main window; prints its id.
main_window() {
  local i w
  for ((i = 0; i < 200; i++)); do
    kill -0 "$1" 2>/dev/null || return 1
    w=$(xdotool search --onlyvisible --name '^Lyrvan Desktop$' 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# no_window PID LOG: says why the program's window never appeared: whether the
# process still runs or how it ended, and the last lines it printed.
no_window() {
  local rc
  if kill -0 "$1" 2>/dev/null; then
    echo "  the program (pid $1) still runs without a visible main window"
  else
    wait "$1" 2>/dev/null
    rc=$?
    echo "  the program (pid $1) ended with exit code $rc$([ "$rc" -gt 128 ] && echo " (signal $((rc - 128)))")"
  fi
  [ -n "${2:-}" ] && [ -f "$2" ] && { echo "  its last output ($2):"; tail -n 30 "$2" | sed 's/^/    /'; }
  return 0
}

# web_processes_gone: waits (at most 10 s) until no WebKit helper process of
# this session is left; they outlive the program briefly, still writing into
# the session's folders.
web_processes_gone() {
  local i p exe found
  for ((i = 0; i < 100; i++)); do
    found=
    for p in /proc/[0-9]*; do
      exe=$(readlink "$p/exe" 2>/dev/null) || continue
      case $exe in */webkit2gtk-4.1/WebKit*) ;; *) continue ;; esac
      tr '\0' '\n' < "$p/environ" 2>/dev/null | grep -qxF "LYRVAN_SESSION_ROOT=$LYRVAN_SESSION_ROOT" && { found=1; break; }
    done
    [ -z "$found" ] && return 0
    sleep 0.1
  done
  return 1
}
