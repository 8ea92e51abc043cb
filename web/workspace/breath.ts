// The glow behind the workspace breathes as `lyvdBreath` does (scale 1 and
// opacity 0.85 at both ends, 1.08 and 1 halfway, 7 s, ease-in-out), driven
// here in steps instead of by the style engine. The glow is a faint gradient:
// a whole half breath changes its pixels by four or five colour levels at
// most (an accent of 16 % at 70 % opacity), so frames between the steps would
// draw the same pixels, and without a compositor each step repaints
// everything above the glow.
export const BREATH_MS = 7000;
/** Steps per half breath: each changes the glow by under one colour level. */
export const BREATH_STEPS = 6;

/** CSS `ease-in-out` (cubic-bezier(.42, 0, .58, 1)) at progress x. */
export function easeInOut(x: number): number {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Solve bezierX(u) = x by bisection; the curve is monotonic.
  const bx = (u: number) => 3 * (1 - u) * (1 - u) * u * 0.42 + 3 * (1 - u) * u * u * 0.58 + u * u * u;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 40; i++) {
    const mid = (lo + hi) / 2;
    if (bx(mid) < x) lo = mid;
    else hi = mid;
  }
  const u = (lo + hi) / 2;
  return 3 * (1 - u) * u * u + u * u * u;
}

export interface BreathStep {
  /** Which step of the breath, 0 to 2·BREATH_STEPS − 1. */
  step: number;
  scale: number;
  opacity: number;
  /** Milliseconds until the next step. */
  next: number;
}

/** The glow's look `ms` into the breathing, held for the length of a step. */
export function breathAt(ms: number): BreathStep {
  const n = 2 * BREATH_STEPS;
  const within = ((ms % BREATH_MS) + BREATH_MS) % BREATH_MS;
  const step = Math.min(n - 1, Math.floor((within / BREATH_MS) * n));
  const mid = (step + 0.5) / n;
  const y = easeInOut(mid < 0.5 ? 2 * mid : 2 * (1 - mid));
  return { step, scale: 1 + 0.08 * y, opacity: 0.85 + 0.15 * y, next: ((step + 1) / n) * BREATH_MS - within };
}
