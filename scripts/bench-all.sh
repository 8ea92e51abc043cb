#!/usr/bin/env bash
# Runs every benchmark to its end: the native ones built under build/bench
# (`make bench` builds them), then every bench/**/*.bench.ts script (Node, some
# drive Chromium or the program). A bench that fails or runs past its time
# limit is reported as such and the others still run. Each bench writes its
# figures beside their floors to bench/results/figures/; one table of all of
# them is printed at the end. The exit status is 1 when any bench failed.
#   scripts/bench-all.sh [PATTERN]   only the benches whose path contains PATTERN
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
# Longest a single bench may take, in seconds (the idle-memory one idles for minutes).
LIMIT=${BENCH_TIME_LIMIT:-2400}
only=${1:-}
mkdir -p bench/results
rm -rf bench/results/figures
runs=bench/results/runs.tsv
: > "$runs"
shopt -s nullglob globstar

run() { # id label command...
  local id=$1 label=$2 start=$SECONDS rc
  shift 2
  echo "== $label"
  LYRVAN_BENCH_ID=$id timeout -k 60 "$LIMIT" "$@"
  rc=$?
  [ $rc -eq 0 ] || echo "== $label FAILED (exit $rc)"
  printf '%s\t%s\t%s\t%s\n' "$label" "$rc" $((SECONDS - start)) "$id" >> "$runs"
  return 0
}

for exe in "$BUILD"/bench/**/bench_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  [[ -z "$only" || "$exe" == *"$only"* ]] || continue
  name=$(basename "$exe")
  out="bench/results/$name.json"
  rm -f "$out" "${out%.json}-masked.json"
  run "$name" "$name" bash -c '
    scripts/with-desktop-session.sh "$1" --benchmark_out="$2" --benchmark_out_format=json || exit
    npx vite-node bench/native-figures.ts "$3" "$2"' _ "$exe" "$out" "$name"
done

# Every Chromium bench page imports its dependencies up front (see
# bench/chromium-rig.ts), so a bench folder opened for the first time does not
# re-optimise them under a page that is already open.
for script in bench/**/*.bench.ts; do
  [[ -z "$only" || "$script" == *"$only"* ]] || continue
  id=${script#bench/}
  id=${id%.bench.ts}
  run "${id//\//-}" "$script" scripts/with-desktop-session.sh npx vite-node "$script"
done

npx vite-node bench/summary.ts "$runs"
! cut -f2 "$runs" | grep -qv '^0$'
