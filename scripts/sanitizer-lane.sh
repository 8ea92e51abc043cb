#!/usr/bin/env bash
# The native side once more, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own: the native tests and the
# shell self-tests run there (not the real LibreOffice run, nor the desktop
# sign-in), then each fuzz target briefly from its seeds. Any sanitizer
# report fails the run. Needs the main build's front-end (BUILD, default
# build), which it embeds instead of building the page again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
ASAN_BUILD=${ASAN_BUILD:-build-asan}
FUZZ_SECONDS=${FUZZ_SECONDS:-4}
[ -d "$BUILD/dist" ] || { echo "no $BUILD/dist: build the program first (make build)" >&2; exit 1; }

cmake -S . -B "$ASAN_BUILD" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DLYRVAN_SANITIZE=ON -DLYRVAN_BUILD_BENCH=OFF -DLYRVAN_LOOPBACK=ON \
  -DLYRVAN_PREBUILT_DIST="$(realpath "$BUILD/dist")" -DLYRVAN_BROTLI_QUALITY=1 > /dev/null
cmake --build "$ASAN_BUILD" -j "$(nproc)"

reports="$(realpath -m "$ASAN_BUILD")/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Reports go to files as well as failing the process, so that one a test
# swallows (a child's exit code, a program a script starts) still counts.
# Allocation stacks are taken in full: the system libraries have no frame
# pointers, and a leak is judged by who allocated it (tests/sanitizer).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export GTEST_FILTER="-RealLibreOffice.*"

status=0
# The soak test is an idle page for minutes: it runs once, in the main build.
scripts/with-desktop-session.sh ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$(nproc)" -E '^e2e_desktop\.soak$' || status=1
scripts/fuzz.sh "$FUZZ_SECONDS" || status=1

if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitizer reports:"
  for f in "$reports"/*; do echo "== $f"; head -n 60 "$f"; done
  status=1
fi
exit $status
