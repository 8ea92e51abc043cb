#!/usr/bin/env bash
# Runs a command the way a user's desktop would: an X display (Xvfb), a D-Bus
# session bus and an unlocked gnome-keyring, with fresh HOME and XDG folders so
# nothing of the caller's own profile is read or written.
#   scripts/with-desktop-session.sh CMD [ARGS...]
set -euo pipefail

if [ -z "${LYRVAN_SESSION_INNER:-}" ]; then
  root=$(mktemp -d /tmp/lyrvan-session.XXXXXX)
  mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
    LYRVAN_SESSION_ROOT="$root" LYRVAN_SESSION_INNER=1
  set +e
  "$(dirname "$0")/with-display.sh" 1920x1200x24 dbus-run-session -- "$0" "$@"
  rc=$?
  set -e
  [ -n "${LYRVAN_KEEP_SESSION:-}" ] || rm -rf "$root"
  exit $rc
fi

# Inside the session: start the secret service unlocked. A non-empty password
# is required; an empty one makes the daemon prompt, which fails headless.
eval "$(printf 'lyrvan-test\n' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
exec "$@"
