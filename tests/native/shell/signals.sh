#!/usr/bin/env bash
# The real program under Xvfb, ended from a terminal: SIGTERM and SIGINT close
# its window the way the user does and end it with exit code 0, and no socket
# of the single-instance handover is left, so the next start is a first copy.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
exe=$1
if [ -z "${SELFTEST_INNER:-}" ]; then
  make_root
  trap 'rm -rf "$root"' EXIT
  SELFTEST_INNER=1 timeout 100 xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$exe"
  exit $?
fi

sock="$XDG_RUNTIME_DIR/io.lyrvan.desktop/instance.sock"

# start_program: starts the program in the background and waits (at most 20 s) for its window.
start_program() {
  "$exe" > /dev/null 2>> "$root/err" &
  pid=$!
  local i
  for ((i = 0; i < 200; i++)); do
    xwininfo -name "Lyrvan Desktop" > /dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# end_with SIGNAL: sends it and waits (at most 15 s) for the program; sets $rc.
end_with() {
  kill "-$1" "$pid"
  local i
  for ((i = 0; i < 150; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    rc=124
  else
    wait "$pid"
    rc=$?
  fi
}

expect "the program starts and shows its window" 'start_program'
expect "it listens for a second start" '[ -S "$sock" ]'
end_with TERM
expect "SIGTERM ends it with exit code 0" '[ $rc -eq 0 ]'
expect "and leaves no socket behind" '[ ! -e "$sock" ]'

# With nothing left over, the next start is a first copy of its own, not a handover.
expect "a start after it is a new first copy with a window" 'start_program'
expect "which listens in turn" '[ -S "$sock" ]'
end_with INT
expect "SIGINT ends it with exit code 0 too" '[ $rc -eq 0 ]'
expect "again leaving no socket" '[ ! -e "$sock" ]'
[ "$fails" -eq 0 ] || { echo "--- stderr"; grep -v dbus-daemon "$root/err" | head -40; }
summary
