// Work that a module starts on its own, outside any component: retry timers,
// probes, walks, clocks and the window listeners they install. Each such
// module registers one reset that stops what it started and forgets that it
// did, so the next use starts it afresh; what a module wires once when it is
// loaded (a listener of its own signals, a registration with a neighbour)
// stays. The page never calls the resets: the unit tests' shared set-up runs
// them after every test, so no test receives another test's timer or request.
//
// The list lives on the global object rather than in this module, because a
// test that re-imports the modules (`vi.resetModules`) gets fresh copies of
// them while the timers of the old copies are still pending.

type Reset = () => void;

const KEY = Symbol.for('lyrvan.module-resets');

function resets(): Set<Reset> {
  const g = globalThis as unknown as Record<symbol, Set<Reset> | undefined>;
  let set = g[KEY];
  if (!set) {
    set = new Set();
    g[KEY] = set;
  }
  return set;
}

/** Registers the function that stops what this module started by itself. */
export function registerModuleReset(reset: Reset): void {
  resets().add(reset);
}

/** Runs every registered reset, of every loaded copy of every module; one that throws does not stop the others. */
export function resetModuleState(): void {
  for (const reset of [...resets()]) {
    try {
      reset();
    } catch {
      // Each reset stands alone.
    }
  }
}
