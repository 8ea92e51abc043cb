#!/usr/bin/env bash
# Every test suite, in order of cost. Called by `make test` after the build.
# The soak test spends most of its minutes waiting on an idle page, so it
# starts first, in the background, and the other suites run meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SOAK='^e2e_desktop\.soak$'

echo "== soak test (ctest, in the background until the other suites are done)"
soak_log="$BUILD/soak-test.log"
setsid ctest --test-dir "$BUILD" --output-on-failure -R "$SOAK" > "$soak_log" 2>&1 &
soak=$!
# A suite that fails ends the run; the soak ends with it.
trap 'kill -- -"$soak" 2>/dev/null || true' EXIT

echo "== typecheck"
npx tsc --noEmit -p tsconfig.json

echo "== page unit tests (vitest)"
npx vitest run

echo "== native tests (ctest, under Xvfb, D-Bus and gnome-keyring)"
scripts/with-desktop-session.sh ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -E "$SOAK"

echo "== browser tests (Chromium against the local service)"
scripts/with-desktop-session.sh npx vitest run --config vitest.browser.config.ts

echo "== sanitiser lane (native tests and self-tests under ASan/UBSan, then the fuzz targets)"
BUILD="$BUILD" scripts/sanitizer-lane.sh

echo "== soak test (its result)"
rc=0
wait "$soak" || rc=$?
trap - EXIT
cat "$soak_log"
exit "$rc"
