#!/usr/bin/env bash
# Starts the local sample service on loopback and the program pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PORT=${LYRVAN_LOCAL_PORT:-8787}

if [ -f tests/fake-service/main.mjs ]; then
  node tests/fake-service/main.mjs --port "$PORT" &
  svc=$!
  trap 'kill $svc 2>/dev/null || true' EXIT
fi
"$BUILD/lyrvan-desktop" "$@"
