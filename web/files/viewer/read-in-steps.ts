// Work done a step at a time between the page's other tasks (input, frames),
// so that reading a long file never holds the main thread for long.

import { registerModuleReset } from '../../foundation/module-reset';

export interface Steps {
  readonly done: boolean;
  /** Runs every step left now. */
  finish(): void;
  /** Runs no further step. */
  cancel(): void;
}

/** A task's share of the thread: steps run on until it is used, then the page has its turn. */
const BUDGET_MS = 8;
/** The longest the first step waits for a frame: a page that draws none (hidden) reads on too. */
const FIRST_STEP_WAIT_MS = 100;

const parked = new Set<() => void>();
let held = false;
// A hold left by one test does not stop the readings of the next.
registerModuleReset(() => {
  held = false;
  parked.clear();
});

/**
 * Stops every reading in steps before its next step until the answer is
 * called (then each goes on): lets a test look at a document whose rows are
 * still being read.
 */
export function holdSteps(): () => void {
  held = true;
  return () => {
    held = false;
    const waiting = [...parked];
    parked.clear();
    for (const go of waiting) go();
  };
}

/**
 * Runs `step` until it answers false: a few steps a task, each task queued
 * behind the page's own. The first step comes after the next frame, so what
 * the page has drawn before is painted first.
 */
export function inSteps(step: () => boolean, budgetMs = BUDGET_MS): Steps {
  let done = false;
  // A message comes back as a task of its own with no timer's clamp, so a frame due meanwhile is drawn first.
  const channel = new MessageChannel();
  const next = () => channel.port2.postMessage(null);
  let started = false;
  const start = () => {
    if (started || done) return;
    started = true;
    next();
  };
  const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(start) : 0;
  const timer = setTimeout(start, FIRST_STEP_WAIT_MS);
  const stop = () => {
    done = true;
    if (frame) cancelAnimationFrame(frame);
    clearTimeout(timer);
    parked.delete(next);
    channel.port1.onmessage = null;
    channel.port1.close();
    channel.port2.close();
  };
  const run = () => {
    if (done) return;
    if (held) {
      parked.add(next);
      return;
    }
    const until = performance.now() + budgetMs;
    do {
      if (!step()) {
        stop();
        return;
      }
    } while (performance.now() < until);
    next();
  };
  channel.port1.onmessage = run;
  return {
    get done() {
      return done;
    },
    finish() {
      if (done) return;
      while (step());
      stop();
    },
    cancel: stop,
  };
}
