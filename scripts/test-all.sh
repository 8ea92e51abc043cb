#!/usr/bin/env bash
# Every test suite, in order of cost. Called by `make test` after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

echo "== typecheck"
npx tsc --noEmit -p tsconfig.json

echo "== page unit tests (vitest)"
npx vitest run

echo "== native tests (ctest, under Xvfb, D-Bus and gnome-keyring)"
scripts/with-desktop-session.sh ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

echo "== browser tests (Chromium against the local service)"
scripts/with-desktop-session.sh npx vitest run --config vitest.browser.config.ts

echo "== sanitiser lane (native tests and self-tests under ASan/UBSan, then the fuzz targets)"
BUILD="$BUILD" scripts/sanitizer-lane.sh
