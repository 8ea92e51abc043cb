#!/usr/bin/env bash
# Runs the page unit tests and the browser tests on two CPUs while busy loops
# keep every core of the machine loaded, for a number of rounds, and prints
# each test that failed with its file and round. A test that fails here but
# passes alone depends on real time, on order or on state another test left.
#   scripts/stress-tests.sh [ROUNDS]      (default 3; not part of `make test`)
# Needs what `make test` needs first (scripts/install-deps.sh, a build is not
# required: the browser tests build the page themselves).
set -uo pipefail
cd "$(dirname "$0")/.."
export PATH="$PWD/.tools/node/bin:$PATH"

rounds=${1:-3}
case "$rounds" in '' | *[!0-9]*) echo "usage: $0 [ROUNDS]" >&2; exit 2 ;; esac
cpus=${STRESS_CPUS:-0,1}
out=$(mktemp -d /tmp/lyrvan-stress.XXXXXX)

loads=()
stop_loads() {
  [ ${#loads[@]} -eq 0 ] || kill "${loads[@]}" 2>/dev/null
  wait "${loads[@]}" 2>/dev/null
  loads=()
}
# The logs stay when a round fails, so the failure's message can be read.
status=0
trap 'stop_loads; if [ $status -eq 0 ]; then rm -rf "$out"; else echo "stress: logs in $out"; fi' EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  loads+=($!)
done
echo "stress: ${#loads[@]} busy loops, tests on CPUs $cpus, $rounds round(s)"

# Prints "round N: FILE > TEST" for each failure of a Vitest JSON report.
failures() {
  node -e '
    const [file, round, suite] = process.argv.slice(1);
    let report;
    try { report = JSON.parse(require("fs").readFileSync(file, "utf8")); }
    catch { console.log(`round ${round}: ${suite}: no report (the run ended early)`); process.exit(1); }
    let failed = 0;
    const total = report.numTotalTests ?? 0;
    console.log(`round ${round}: ${suite}: ${report.numPassedTests ?? 0} of ${total} passed`);
    for (const f of report.testResults ?? []) {
      const name = require("path").relative(process.cwd(), f.name);
      const bad = (f.assertionResults ?? []).filter((t) => t.status === "failed");
      if (bad.length === 0 && f.status === "failed") {
        console.log(`round ${round}: ${name}: ${(f.message || "failed to run").split("\n")[0]}`);
        failed++;
      }
      for (const t of bad) {
        console.log(`round ${round}: ${name} > ${t.fullName}`);
        failed++;
      }
    }
    process.exit(failed ? 1 : 0);
  ' "$@"
}

for round in $(seq "$rounds"); do
  echo "== round $round: page unit tests"
  taskset -c "$cpus" npx vitest run --reporter=dot --reporter=json --outputFile.json="$out/unit-$round.json" > "$out/unit-$round.log" 2>&1
  failures "$out/unit-$round.json" "$round" unit || status=1
  echo "== round $round: browser tests"
  taskset -c "$cpus" scripts/with-desktop-session.sh npx vitest run --config vitest.browser.config.ts \
    --reporter=dot --reporter=json --outputFile.json="$out/browser-$round.json" > "$out/browser-$round.log" 2>&1
  failures "$out/browser-$round.json" "$round" browser || status=1
done
[ $status -eq 0 ] && echo "stress: $rounds clean round(s)" || echo "stress: failures above"
exit $status
