#!/usr/bin/env bash
# Every test suite, in order of cost. Called by `make test` after the build.
# The soak test spends most of its minutes waiting on an idle page, so it
# starts first, in the background, and the other suites run meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SOAK='^e2e_desktop\.soak$'

# Each suite's wall time, printed together at the end.
times=()
stage_start=$SECONDS
stage_name=
stage() {
  [ -z "$stage_name" ] || times+=("$(printf '%-24s %5d s' "$stage_name" $((SECONDS - stage_start)))")
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

echo "== soak test (ctest, in the background until the other suites are done)"
soak_log="$BUILD/soak-test.log"
setsid ctest --test-dir "$BUILD" --output-on-failure -R "$SOAK" > "$soak_log" 2>&1 &
soak=$!
# A suite that fails ends the run; the soak ends with it.
trap 'kill -- -"$soak" 2>/dev/null || true' EXIT

stage typecheck
npx tsc --noEmit -p tsconfig.json

stage "page unit tests"
npx vitest run

stage "native tests"  # ctest, under Xvfb, D-Bus and gnome-keyring
scripts/with-desktop-session.sh ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -E "$SOAK"

stage "browser tests"  # Chromium against the local service
scripts/with-desktop-session.sh npx vitest run --config vitest.browser.config.ts

stage "sanitiser lane"  # native tests and self-tests under ASan/UBSan, then the fuzz targets
BUILD="$BUILD" scripts/sanitizer-lane.sh

stage "soak test (waiting)"
rc=0
wait "$soak" || rc=$?
trap - EXIT
stage ""
cat "$soak_log"
echo "== time of each suite"
printf '%s\n' "${times[@]}"
exit "$rc"
