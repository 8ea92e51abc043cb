// Property tests draw the same cases on every run, so any red run can be
// repeated exactly. FC_SEED=<number> draws another fixed set, FC_SEED=random a
// fresh one each time (for hunting faults, not for CI).
import fc from 'fast-check';

const seed = process.env.FC_SEED;
if (seed !== 'random') fc.configureGlobal({ seed: seed ? Number(seed) : 20261215 });
