#!/usr/bin/env bash
# Starts the local sample service on loopback and the program pointed at it.
# Once the service listens, and just before the window opens (after all of the
# build's output), it prints how to get in: the sample token and where to
# paste it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PORT=${LYRVAN_LOCAL_PORT:-8787}

if [ -f tests/fake-service/main.mjs ]; then
  svc_out=$(mktemp)
  node tests/fake-service/main.mjs --port "$PORT" > "$svc_out" &
  svc=$!
  trap 'kill $svc 2>/dev/null || true; rm -f "$svc_out"' EXIT
  # The service prints its address and the token once it listens.
  for ((i = 0; i < 200; i++)); do
    grep -q '^sample access token: ' "$svc_out" && break
    if ! kill -0 "$svc" 2>/dev/null; then
      echo "the local service did not start (is port $PORT taken?)" >&2
      cat "$svc_out" >&2
      exit 1
    fi
    sleep 0.05
  done
  token_line=$(grep -m 1 '^sample access token: ' "$svc_out" || true)
  if [ -z "$token_line" ]; then
    echo "the local service did not say it was ready" >&2
    exit 1
  fi
  echo
  echo "$token_line"
  echo 'On the login screen choose "Connect with an access token", paste it, leave "API base (optional)" empty and press "Connect".'
  echo
fi
"$BUILD/lyrvan-desktop" "$@"
