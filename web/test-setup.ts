// Property tests draw the same cases on every run, so any red run can be
// repeated exactly. FC_SEED=<number> draws another fixed set, FC_SEED=random a
// fresh one each time (for hunting faults, not for CI).
import fc from 'fast-check';
import { afterEach } from 'vitest';
import { resetModuleState } from './foundation/module-reset';

const seed = process.env.FC_SEED;
if (seed !== 'random') fc.configureGlobal({ seed: seed ? Number(seed) : 20261215 });

// Whatever a module started by itself during a test (a reach probe, a retry
// timer, a walk, window listeners) ends with the test, so no later test of
// the same file receives its requests or its timers.
afterEach(() => {
  resetModuleState();
});
