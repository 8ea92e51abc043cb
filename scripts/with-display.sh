#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb). The server picks a free
# display number itself and reports it (-displayfd), so any number of these
# start side by side without two of them taking one number; only holders of
# its cookie may connect, and nothing listens on TCP.
#   scripts/with-display.sh WIDTHxHEIGHTxDEPTH CMD [ARGS...]
set -euo pipefail
screen=$1
shift
dir=$(mktemp -d /tmp/lyrvan-display.XXXXXX)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cookie=$(mcookie)
: > "$dir/auth"
# The server takes every cookie of its file, whatever display the entry names;
# the entry for the real number, which clients look up, follows once known.
xauth -q -f "$dir/auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$dir/number"
# -noreset: the server keeps running as it is when its last client leaves, so a
# program that starts just then does not meet a server starting over.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$dir/auth" 3> "$dir/number" 2> "$dir/xvfb.log" &
xvfb=$!
number=
read -r -t 30 number < "$dir/number" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$dir/auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
# The command starts once a client holding the cookie has been let in.
for ((i = 0; i < 100; i++)); do
  DISPLAY=":$number" XAUTHORITY="$dir/auth" xdpyinfo > /dev/null 2>&1 && break
  sleep 0.05
done
if ((i == 100)); then
  echo "the display :$number does not let its own clients in:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi

set +e
DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@"
rc=$?
set -e
exit "$rc"
