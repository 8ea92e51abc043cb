#!/usr/bin/env bash
# Runs the fuzz targets of the sanitiser build (scripts/sanitizer-lane.sh
# builds them): each for SECONDS from its committed seeds, new inputs kept in
# the build folder, a failing input saved there too.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     default: 5 seconds, every target
# A longer run of one target, keeping what it finds for the next run:
#   scripts/fuzz.sh 3600 fuzz_url
set -euo pipefail
cd "$(dirname "$0")/.."
ASAN_BUILD=${ASAN_BUILD:-build-asan}
seconds=${1:-5}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# Pure code: the quick unwinder is enough, and many more inputs get tried.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=1"
failed=0
for t in "${targets[@]}"; do
  exe="$ASAN_BUILD/tests/fuzz/$t"
  [ -x "$exe" ] || { echo "no $exe: run scripts/sanitizer-lane.sh first (it needs clang)" >&2; exit 1; }
  work="$ASAN_BUILD/fuzz/$t"
  mkdir -p "$work/corpus"
  # New inputs go to the first folder, the seeds stay as committed.
  if "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/" "$work/corpus" "tests/fuzz/corpus/${t#fuzz_}" > "$work/log" 2>&1; then
    echo "$t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs in ${seconds} s"
  else
    failed=1
    echo "$t FAILED (input and log in $work/):"
    tail -n 40 "$work/log"
  fi
done
exit $failed
