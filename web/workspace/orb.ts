// The presence orb's drawing: a turning sphere of 150 dots with a halo, two
// ripples while listening or speaking, and a core, all breathing with an
// energy that follows the panel's state and the shared voice level.

export type PresenceState = 'idle' | 'listening' | 'thinking' | 'speaking';

export type Point3 = readonly [x: number, y: number, z: number];

const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));

/** The points of a Fibonacci sphere of `n` points (150 for the orb). */
export function fibonacciSphere(n = 150): Point3[] {
  const points: Point3[] = [];
  for (let i = 0; i < n; i++) {
    const y = 1 - (2 * i) / (n - 1);
    const r = Math.sqrt(Math.max(0, 1 - y * y));
    const theta = i * GOLDEN_ANGLE;
    points.push([r * Math.cos(theta), y, r * Math.sin(theta)]);
  }
  return points;
}

export interface LevelReading {
  value: number;
  active: boolean;
}

/** The energy the orb moves towards at time `t` (seconds). */
export function targetEnergy(state: PresenceState, t: number, level: LevelReading): number {
  if (level.active && (state === 'listening' || state === 'speaking')) {
    return (state === 'speaking' ? 0.22 : 0.16) + Math.min(1, level.value) * 0.92;
  }
  switch (state) {
    case 'listening':
      return 0.35 + 0.4 * Math.abs(Math.sin(5.5 * t)) + 0.12 * Math.sin(13.7 * t);
    case 'speaking':
      return 0.4 + 0.45 * Math.abs(Math.sin(7.3 * t));
    case 'thinking':
      return 0.22 + 0.1 * Math.sin(3 * t);
    default:
      return 0.12 + 0.05 * Math.sin(1.3 * t);
  }
}

export interface OrbMotion {
  energy: number;
  angle: number;
}

export const initialMotion = (): OrbMotion => ({ energy: 0.12, angle: 0 });

/**
 * One frame's step of the energy and the turning angle. A `still` orb (the
 * user asked for reduced motion) keeps its angle; its caller holds the time.
 */
export function stepMotion(m: OrbMotion, state: PresenceState, t: number, level: LevelReading, still = false): void {
  const target = targetEnergy(state, t, level);
  m.energy += (target - m.energy) * (level.active ? 0.28 : 0.12);
  if (!still) m.angle += state === 'idle' ? 0.003 : state === 'speaking' ? 0.011 : 0.007;
}

/** One step of the motion per this many milliseconds: the turning speed of a 60 Hz display. */
export const STEP_MS = 1000 / 60;

/** Motion steps for the time since the last drawn frame (an idle frame, late by a display frame, included): at least one, and no catching up after a long pause. */
export const stepsFor = (elapsedMs: number) => Math.max(1, Math.min(8, Math.round(elapsedMs / STEP_MS)));

/** The idle orb's frame interval: its front dots move about a pixel between frames at this rate, as slow a turn needs no more. */
export const IDLE_FRAME_MS = 100;

/**
 * When the orb draws next: on the next frame (0), after a pause (ms), or not
 * until something changes (null). The idle orb is decoration: it draws at a
 * lower rate while the window has focus and holds still otherwise; an orb
 * that shows the assistant at work follows every frame while it can be seen.
 * With reduced motion the orb is one still picture redrawn on a change.
 */
export function orbPace(state: PresenceState, seen: 'focused' | 'shown' | 'hidden', reduced: boolean): number | null {
  if (reduced || seen === 'hidden') return null;
  if (state !== 'idle') return 0;
  return seen === 'focused' ? IDLE_FRAME_MS : null;
}

export const DEFAULT_HUE = 205;

/** The accent's hue from the table, 205 for an accent the table has no hue for. */
export function orbHue(accent: string, hues: Readonly<Record<string, number | undefined>>): number {
  const h = Object.prototype.hasOwnProperty.call(hues, accent) ? hues[accent] : undefined;
  return typeof h === 'number' && Number.isFinite(h) ? h : DEFAULT_HUE;
}

export const oklch = (l: number, c: number, h: number, a: number) => `oklch(${l} ${c} ${h} / ${a})`;

/** The drawing calls the orb makes; a subset of the canvas 2D context. */
export interface OrbContext {
  fillStyle: string | CanvasGradient | CanvasPattern;
  strokeStyle: string | CanvasGradient | CanvasPattern;
  lineWidth: number;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  arc(x: number, y: number, r: number, start: number, end: number): void;
  fill(): void;
  stroke(): void;
  createRadialGradient(x0: number, y0: number, r0: number, x1: number, y1: number, r1: number): CanvasGradient;
}

/** What the orb needs to place ready-drawn sprites as well. */
export interface OrbSpriteContext extends OrbContext {
  globalAlpha: number;
  drawImage(image: CanvasImageSource, sx: number, sy: number, sw: number, sh: number, dx: number, dy: number, dw: number, dh: number): void;
}

export interface OrbFrame {
  size: number;
  ratio: number;
  state: PresenceState;
  t: number;
  hue: number;
  motion: OrbMotion;
  points: readonly Point3[];
}

const TAU = Math.PI * 2;

// The dots' colour follows their depth in this many steps: finer than the
// eye tells apart on a 3px dot, and few enough that each colour's text is
// made once per hue instead of 150 new strings on every frame.
const DEPTH_STEPS = 64;
const dotColours = new Map<number, string[]>();

const depthStep = (depth: number) => Math.round(Math.min(1, Math.max(0, depth)) * DEPTH_STEPS);

function stepColour(hue: number, k: number): string {
  let byStep = dotColours.get(hue);
  if (!byStep) dotColours.set(hue, (byStep = []));
  const d = k / DEPTH_STEPS;
  return (byStep[k] ??= oklch(0.72 + 0.16 * d, 0.15, hue, 0.12 + 0.82 * d));
}

const dotColour = (hue: number, depth: number) => stepColour(hue, depthStep(depth));
const dotRadius = (depth: number) => 0.5 + 2.1 * depth;
const orbRadius = (size: number, energy: number) => size * 0.29 * (1 + 0.16 * energy);
const haloColour = (hue: number, a: number) => oklch(0.8, 0.16, hue, a);
const haloAlpha = (energy: number) => 0.22 + 0.4 * energy;

function dot(ctx: OrbContext, x: number, y: number, r: number, fill: string | CanvasGradient): void {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.arc(x, y, r, 0, TAU);
  ctx.fill();
}

/** Draws one frame with the motion already stepped, each dot a path of its own. */
export function drawOrb(ctx: OrbContext, f: OrbFrame): void {
  const { size, hue: H, motion, points } = f;
  const e = motion.energy;
  ctx.setTransform(f.ratio, 0, 0, f.ratio, 0, 0);
  ctx.clearRect(0, 0, size, size);
  const c = size / 2;
  const R = orbRadius(size, e);

  const halo = ctx.createRadialGradient(c, c, 4, c, c, 1.7 * R);
  halo.addColorStop(0, haloColour(H, haloAlpha(e)));
  halo.addColorStop(1, haloColour(H, 0));
  dot(ctx, c, c, 1.7 * R, halo);

  ripples(ctx, f, R);
  const cos = Math.cos(motion.angle);
  const sin = Math.sin(motion.angle);
  for (const [x, y, z] of points) {
    const xr = x * cos - z * sin;
    const zr = x * sin + z * cos;
    const depth = (zr + 1) / 2;
    dot(ctx, c + xr * R, c + y * R, dotRadius(depth), dotColour(H, depth));
  }
  core(ctx, f);
}

function ripples(ctx: OrbContext, f: OrbFrame, R: number): void {
  if (f.state !== 'listening' && f.state !== 'speaking') return;
  const c = f.size / 2;
  ctx.lineWidth = 1.2;
  for (let k = 0; k < 2; k++) {
    const p = (0.6 * f.t + 0.5 * k) % 1;
    ctx.strokeStyle = oklch(0.8, 0.15, f.hue, (1 - p) * 0.35);
    ctx.beginPath();
    ctx.arc(c, c, R * (1 + 0.9 * p), 0, TAU);
    ctx.stroke();
  }
}

function core(ctx: OrbContext, f: OrbFrame): void {
  const e = f.motion.energy;
  dot(ctx, f.size / 2, f.size / 2, 3 + 4 * e, oklch(0.92, 0.08, f.hue, 0.5 + 0.5 * e));
}

/**
 * Where a sheet keeps the orb's sprites, in device pixels: one cell per depth
 * step along the top row (the dot of that depth, centred), and below it the
 * halo at full strength, drawn for the largest orb the energy makes.
 */
export interface SpriteLayout {
  ratio: number;
  hue: number;
  cell: number;
  haloTop: number;
  haloSide: number;
  width: number;
  height: number;
}

// The energy stays below this in every state, so the halo sprite is never enlarged much.
const HALO_ENERGY = 1.2;

export function spriteLayout(size: number, ratio: number, hue: number): SpriteLayout {
  // Room for the antialiased edge of the largest dot on every side.
  const cell = 2 * Math.ceil(dotRadius(1) * ratio + 1);
  const haloSide = 2 * Math.ceil(1.7 * orbRadius(size, HALO_ENERGY) * ratio);
  return { ratio, hue, cell, haloTop: cell, haloSide, width: Math.max(cell * (DEPTH_STEPS + 1), haloSide), height: cell + haloSide };
}

/** Draws the sprites of `layout` into an empty sheet of its width and height. */
export function paintSprites(ctx: OrbContext, layout: SpriteLayout): void {
  const { ratio, hue, cell, haloTop, haloSide } = layout;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  for (let k = 0; k <= DEPTH_STEPS; k++) {
    dot(ctx, k * cell + cell / 2, cell / 2, dotRadius(k / DEPTH_STEPS) * ratio, stepColour(hue, k));
  }
  const c = haloSide / 2;
  const halo = ctx.createRadialGradient(c, haloTop + c, 4 * ratio, c, haloTop + c, c);
  // Full strength here; each frame sets the halo's strength with globalAlpha,
  // which scales a gradient from one colour to transparent exactly as its stops would.
  halo.addColorStop(0, haloColour(hue, 1));
  halo.addColorStop(1, haloColour(hue, 0));
  dot(ctx, c, haloTop + c, c, halo);
}

/**
 * The same frame as drawOrb from a sheet painted by paintSprites for this
 * frame's hue and ratio: the halo and the 150 dots are copies of ready-made
 * pictures from one image, with no path or colour to set per dot.
 */
export function drawOrbSprites(ctx: OrbSpriteContext, f: OrbFrame, sheet: CanvasImageSource, layout: SpriteLayout): void {
  const { size, motion, points, ratio } = f;
  const e = motion.energy;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, size, size);
  const c = size / 2;
  const R = orbRadius(size, e);

  const { cell, haloTop, haloSide } = layout;
  const haloR = 1.7 * R;
  ctx.globalAlpha = haloAlpha(e);
  ctx.drawImage(sheet, 0, haloTop, haloSide, haloSide, c - haloR, c - haloR, 2 * haloR, 2 * haloR);
  ctx.globalAlpha = 1;

  ripples(ctx, f, R);
  const cos = Math.cos(motion.angle);
  const sin = Math.sin(motion.angle);
  const half = cell / ratio / 2;
  for (const [x, y, z] of points) {
    const xr = x * cos - z * sin;
    const zr = x * sin + z * cos;
    const k = depthStep((zr + 1) / 2);
    ctx.drawImage(sheet, k * cell, 0, cell, cell, c + xr * R - half, c + y * R - half, 2 * half, 2 * half);
  }
  core(ctx, f);
}

/**
 * A text that changes whenever the frame would look different: the dots
 * moving a quarter of a device pixel, the energy by a 512th, the ripples, the
 * hue or the size. The same key means the canvas already shows the picture.
 */
export function pictureKey(f: OrbFrame): string {
  const R = orbRadius(f.size, f.motion.energy);
  const turn = Math.round(f.motion.angle * R * f.ratio * 4);
  const energy = Math.round(f.motion.energy * 512);
  const ripple = f.state === 'listening' || f.state === 'speaking' ? Math.round(((0.6 * f.t) % 1) * 512) : -1;
  return `${f.size}/${f.ratio}/${f.hue}/${turn}/${energy}/${ripple}`;
}
