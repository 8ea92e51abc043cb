#!/usr/bin/env bash
# One file of the WebKit lane in a desktop session of its own (Xvfb, D-Bus,
# an unlocked gnome-keyring, fresh HOME and XDG folders), within a time limit
# that ends everything it started.
#   tests/e2e-webkit/run.sh EXE FILE
# EXE is a build that accepts --automation (`make build`).
set -euo pipefail
# Physical paths throughout: the runner takes its root from the process's
# working folder, which the system reports with links resolved, so a file
# named through a linked path would match nothing.
here=$(cd "$(dirname "$0")" && pwd -P)
src=$(cd "$here/../.." && pwd -P)
if [ -z "${LYRVAN_WEBKIT_INNER:-}" ]; then
  command -v WebKitWebDriver >/dev/null || { echo "WebKitWebDriver is missing: scripts/install-deps.sh installs webkit2gtk-driver" >&2; exit 1; }
  unset LYRVAN_SESSION_INNER
  LYRVAN_WEBKIT_INNER=1 exec timeout -k 10 "${LYRVAN_WEBKIT_TIMEOUT:-240}" "$src/scripts/with-desktop-session.sh" "$0" "$@"
fi
cd "$src"
export LYRVAN_EXE=$1
exec node_modules/.bin/vitest run --config vitest.webkit.config.ts "$(realpath "$2")"
