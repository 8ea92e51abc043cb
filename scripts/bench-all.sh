#!/usr/bin/env bash
# Runs every benchmark: the native ones built under build/bench (Google
# Benchmark), then every bench/**/*.bench.ts script (Node, some drive Chromium).
# Results go to the terminal and to bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
mkdir -p bench/results
shopt -s nullglob globstar

for exe in "$BUILD"/bench/**/bench_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  echo "== $name"
  scripts/with-desktop-session.sh "$exe" --benchmark_out="bench/results/$name.json" --benchmark_out_format=json
done

for script in bench/**/*.bench.ts; do
  echo "== $script"
  scripts/with-desktop-session.sh npx vite-node "$script"
done
