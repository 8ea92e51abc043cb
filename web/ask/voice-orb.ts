// The voice orb of Ask's voice mode: a turning sphere of 108 points and the
// lines between near neighbours, drawn on a canvas. It breathes when idle,
// pulses while the assistant thinks, and follows the microphone's spectrum
// (or the spoken words) while listening and speaking. Every number of the
// drawing is a pure function here; `VoiceOrb` only runs the frames.

import { fibonacciSphere } from '../workspace/orb';

export type OrbMode = 'idle' | 'listening' | 'thinking' | 'speaking';

export interface OrbNode {
  x: number;
  y: number;
  z: number;
  bin: number;
}

export const NODE_COUNT = 108;
export const EDGE_REACH = 0.46;
/** Draws at most every 20 ms (50 a second). */
export const MIN_FRAME_MS = 20;
export const FIRST_STEP = 0.016;
export const MAX_STEP = 0.05;
export const ACCENT_EVERY = 45;

export function orbNodes(): OrbNode[] {
  return fibonacciSphere(NODE_COUNT).map(([x, y, z], i) => ({ x, y, z, bin: i % 64 }));
}

/** Every pair of nodes no further apart than the reach (squared distances compared). */
export function orbEdges(nodes: readonly OrbNode[]): Array<[number, number]> {
  const reach = EDGE_REACH * EDGE_REACH;
  const edges: Array<[number, number]> = [];
  for (let i = 0; i < nodes.length; i++) {
    for (let j = i + 1; j < nodes.length; j++) {
      const dx = nodes[i].x - nodes[j].x;
      const dy = nodes[i].y - nodes[j].y;
      const dz = nodes[i].z - nodes[j].z;
      if (dx * dx + dy * dy + dz * dz <= reach) edges.push([i, j]);
    }
  }
  return edges;
}

export type Rgb = readonly [number, number, number];
export const FALLBACK_ACCENT: Rgb = [0, 235, 255];

/** The accent as red, green and blue: hexadecimal or rgb()/rgba() text; anything else the fallback. */
export function parseAccent(text: string | null | undefined): Rgb {
  const t = (text ?? '').trim();
  const hex = /^#([0-9a-f]+)$/i.exec(t);
  if (hex) {
    let digits = hex[1];
    if (digits.length === 3) digits = digits.replace(/./g, (d) => d + d);
    if (digits.length >= 6) {
      const n = parseInt(digits.slice(0, 6), 16);
      return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
    }
    return FALLBACK_ACCENT;
  }
  const fn = /^rgba?\(\s*([-+\d.eE]+)[\s,]+([-+\d.eE]+)[\s,]+([-+\d.eE]+)/i.exec(t);
  if (fn) {
    const [r, g, b] = [fn[1], fn[2], fn[3]].map(Number);
    if ([r, g, b].every(Number.isFinite)) return [r, g, b];
  }
  return FALLBACK_ACCENT;
}

/** The time step of a drawn frame, in seconds: 0.016 for the first, else the elapsed time up to 0.05. */
export function frameStep(now: number, lastDrawn: number | null): number {
  if (lastDrawn === null) return FIRST_STEP;
  return Math.min(MAX_STEP, Math.max(0, (now - lastDrawn) / 1000));
}

export function shouldDraw(now: number, lastDrawn: number | null): boolean {
  return lastDrawn === null || now - lastDrawn >= MIN_FRAME_MS;
}

/** Mean of the first min(n, 220) frequency bytes, scaled to a level of at most 1. */
export function spectrumLevel(freq: ArrayLike<number>): number {
  const n = Math.min(freq.length, 220);
  if (n === 0) return 0;
  let sum = 0;
  for (let i = 0; i < n; i++) sum += freq[i];
  return Math.min(1, (sum / n / 255) * 2.2);
}

export interface LevelState {
  level: number;
  speakEnv: number;
}

/**
 * The level a frame moves towards. Speaking without an analyser follows the
 * speech envelope, which this lowers by 1.6 × dt first.
 */
export function targetLevel(mode: OrbMode, hasAnalyser: boolean, freq: ArrayLike<number>, st: LevelState, t: number, dt: number): number {
  if ((mode === 'listening' || mode === 'speaking') && hasAnalyser) return spectrumLevel(freq);
  if (mode === 'speaking') {
    st.speakEnv = Math.max(0, st.speakEnv - 1.6 * dt);
    return st.speakEnv * (0.7 + 0.3 * Math.sin(14 * t));
  }
  if (mode === 'thinking') return 0.38 + 0.24 * Math.sin(5.5 * t);
  if (mode === 'listening') return 0.22 + 0.14 * Math.sin(3.2 * t);
  return 0;
}

/** Up by 0.35 of the difference, down by 0.12. */
export function smoothLevel(level: number, target: number): number {
  return level + (target - level) * (target > level ? 0.35 : 0.12);
}

/** The speech envelope after a word: raised by 0.5 × strength, up to 1. */
export function bumpEnvelope(env: number, strength = 1): number {
  return Math.min(1, env + 0.5 * strength);
}

export function breath(t: number): number {
  return 0.5 + 0.5 * Math.sin(0.9 * t);
}

export function energy(mode: OrbMode, s: number, o: number): number {
  if (mode === 'idle') return 0.12 + 0.1 * o;
  if (mode === 'thinking') return 0.3 + 0.4 * s;
  return 0.18 + 0.9 * s;
}

/** Animation time after a frame of `dt` seconds at energy `c`. */
export function advanceTime(t: number, dt: number, c: number, mode: OrbMode): number {
  return t + dt * (0.28 + c * (mode === 'thinking' ? 0.95 : 0.5));
}

export interface Projected {
  sx: number;
  sy: number;
  /** (z + 1) / 2 of the turned point. */
  depth: number;
  /** Perspective factor. */
  p: number;
}

/** A node turned about the vertical axis by t, tilted by 0.42 + 0.12 sin(0.3t), and projected. */
export function project(n: OrbNode, t: number, cx: number, cy: number, sphereR: number): Projected {
  const ct = Math.cos(t);
  const st = Math.sin(t);
  const x1 = n.x * ct - n.z * st;
  const z1 = n.x * st + n.z * ct;
  const a = 0.42 + 0.12 * Math.sin(0.3 * t);
  const ca = Math.cos(a);
  const sa = Math.sin(a);
  const y2 = n.y * ca - z1 * sa;
  const z2 = n.y * sa + z1 * ca;
  const p = 3.2 / (3.2 + z2);
  return { sx: cx + x1 * p * sphereR, sy: cy + y2 * p * sphereR, depth: (z2 + 1) / 2, p };
}

export function edgeAlpha(depthA: number, depthB: number, c: number): number {
  return Math.min(0.5, (0.04 + 0.16 * ((depthA + depthB) / 2)) * (0.5 + 0.9 * c));
}

/** A node's amplitude: its spectrum byte, a wave while thinking or idle, else the level. */
export function nodeAmplitude(mode: OrbMode, hasAnalyser: boolean, byte: number, i: number, t: number, s: number): number {
  if (hasAnalyser && (mode === 'listening' || mode === 'speaking')) return byte / 255;
  if (mode === 'thinking') return 0.45 + 0.35 * Math.sin(3 * t + 0.55 * i);
  if (mode === 'idle') return 0.35 + 0.35 * Math.sin(1.3 * t + 0.4 * i);
  return s;
}

export function dotRadius(depth: number, a: number, c: number, p: number): number {
  return Math.max(0.5, (0.9 + 1.6 * depth + 2.6 * a + 1.4 * c) * p);
}

export function dotAlpha(depth: number, a: number): number {
  return Math.min(1, 0.25 + 0.55 * depth + 0.2 * a);
}

export function glowBlur(a: number, ratio: number): number {
  return (4 + 10 * a) * ratio;
}

export function centreGlowRadius(R: number, s: number, o: number, mode: OrbMode): number {
  return Math.max(1, R * (0.16 + 0.5 * s + (mode === 'idle' ? 0.08 * o : 0)));
}

export function centreGlowAlpha(s: number): number {
  return 0.35 + 0.35 * s;
}

/** Device pixels of the canvas: the CSS size (300 × 300 without one) times the ratio (at most 2), rounded. */
export function canvasSize(clientW: number, clientH: number, dpr: number): { w: number; h: number; ratio: number; pw: number; ph: number } {
  const ratio = Math.min(2, dpr > 0 ? dpr : 1);
  const w = clientW > 0 ? clientW : 300;
  const h = clientH > 0 ? clientH : 300;
  return { w, h, ratio, pw: Math.round(w * ratio), ph: Math.round(h * ratio) };
}

const rgba = ([r, g, b]: Rgb, a: number) => `rgba(${r}, ${g}, ${b}, ${a})`;

/** Edge opacities are drawn in steps of 1/200 (at most 0.5, so 100 steps at most). */
const ALPHA_STEPS = 200;

/** A Gaussian fall-off of the glow from the centre (0) to the rim (1). */
const GLOW_FALLOFF: ReadonlyArray<readonly [number, number]> = [0, 0.2, 0.35, 0.5, 0.65, 0.8, 1].map((x) => [x, Math.exp(-4.5 * x * x) * (1 - x)] as const);

export interface FrameSource {
  request(cb: (now: number) => void): number;
  cancel(id: number): void;
}

const windowFrames: FrameSource = {
  request: (cb) => requestAnimationFrame(cb),
  cancel: (id) => cancelAnimationFrame(id),
};

/** The analyser as the orb reads it (a Web Audio AnalyserNode). */
export interface OrbAnalyser {
  readonly frequencyBinCount: number;
  getByteFrequencyData(array: Uint8Array): void;
}

export class VoiceOrb {
  readonly canvas: HTMLCanvasElement;
  private readonly ctx: CanvasRenderingContext2D;
  readonly nodes: OrbNode[];
  readonly edges: Array<[number, number]>;
  mode: OrbMode = 'idle';
  private analyser: OrbAnalyser | null = null;
  private freq: Uint8Array = new Uint8Array(64);
  private t = 0;
  private readonly st: LevelState = { level: 0, speakEnv: 0 };
  private accent: Rgb = FALLBACK_ACCENT;
  private drawn = 0;
  private size = { w: 0, h: 0, ratio: 0 };
  private running = false;
  private pending: number | null = null;
  private lastDrawn: number | null = null;
  private readonly frames: FrameSource;
  private readonly points: Projected[];
  private readonly edgeBuckets: number[][] = Array.from({ length: ALPHA_STEPS + 1 }, () => []);

  constructor(canvas: HTMLCanvasElement, frames: FrameSource = windowFrames) {
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('2d canvas unavailable');
    this.canvas = canvas;
    this.ctx = ctx;
    this.frames = frames;
    this.nodes = orbNodes();
    this.edges = orbEdges(this.nodes);
    this.points = this.nodes.map(() => ({ sx: 0, sy: 0, depth: 0, p: 1 }));
    this.readAccent();
  }

  setMode(mode: OrbMode): void {
    this.mode = mode;
  }

  setAnalyser(analyser: OrbAnalyser | null): void {
    this.analyser = analyser;
    this.freq = new Uint8Array(analyser ? analyser.frequencyBinCount : 64);
  }

  bump(strength = 1): void {
    this.st.speakEnv = bumpEnvelope(this.st.speakEnv, strength);
  }

  get level(): number {
    return this.st.level;
  }

  get speakEnv(): number {
    return this.st.speakEnv;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.lastDrawn = null;
    this.pending = this.frames.request(this.tick);
  }

  stop(): void {
    this.running = false;
    if (this.pending !== null) this.frames.cancel(this.pending);
    this.pending = null;
  }

  private readonly tick = (now: number): void => {
    this.pending = null;
    if (!this.running) return;
    this.pending = this.frames.request(this.tick);
    if (!shouldDraw(now, this.lastDrawn)) return;
    const dt = frameStep(now, this.lastDrawn);
    this.lastDrawn = now;
    this.draw(dt);
  };

  private sprite: { canvas: HTMLCanvasElement | OffscreenCanvas; accent: Rgb } | null = null;

  /**
   * A dot's glow in the accent at 0.9 opacity, falling off like a blur:
   * drawn over a square whose half side is the dot's radius plus its blur.
   */
  private glowSprite(): CanvasImageSource | null {
    const a = this.accent;
    const had = this.sprite?.accent;
    if (this.sprite && had && had[0] === a[0] && had[1] === a[1] && had[2] === a[2]) return this.sprite.canvas as CanvasImageSource;
    const size = 64;
    let canvas: HTMLCanvasElement | OffscreenCanvas;
    try {
      canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(size, size) : Object.assign(document.createElement('canvas'), { width: size, height: size });
    } catch {
      return null;
    }
    const g = canvas.getContext('2d') as CanvasRenderingContext2D | null;
    if (!g) return null;
    const half = size / 2;
    const grad = g.createRadialGradient(half, half, 0, half, half, half);
    for (const [at, a] of GLOW_FALLOFF) grad.addColorStop(at, rgba(this.accent, 0.9 * a));
    g.fillStyle = grad;
    g.fillRect(0, 0, size, size);
    this.sprite = { canvas, accent: this.accent };
    return canvas as CanvasImageSource;
  }

  private readAccent(): void {
    try {
      this.accent = parseAccent(getComputedStyle(document.documentElement).getPropertyValue('--accent'));
    } catch {
      this.accent = FALLBACK_ACCENT;
    }
  }

  /** One frame of `dt` seconds. */
  draw(dt: number): void {
    if (this.drawn > 0 && this.drawn % ACCENT_EVERY === 0) this.readAccent();
    this.drawn++;
    const listensOrSpeaks = this.mode === 'listening' || this.mode === 'speaking';
    const hasAnalyser = this.analyser !== null;
    if (this.analyser && listensOrSpeaks) this.analyser.getByteFrequencyData(this.freq);
    const target = targetLevel(this.mode, hasAnalyser, this.freq, this.st, this.t, dt);
    this.st.level = smoothLevel(this.st.level, target);

    const { ctx, canvas } = this;
    const dpr = typeof window !== 'undefined' ? window.devicePixelRatio || 1 : 1;
    const size = canvasSize(canvas.clientWidth, canvas.clientHeight, dpr);
    if (size.w !== this.size.w || size.h !== this.size.h || size.ratio !== this.size.ratio) {
      canvas.width = size.pw;
      canvas.height = size.ph;
      this.size = { w: size.w, h: size.h, ratio: size.ratio };
    }
    const { w, h, ratio } = size;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, w, h);

    const s = this.st.level;
    const o = breath(this.t);
    const c = energy(this.mode, s, o);
    this.t = advanceTime(this.t, dt, c, this.mode);
    const t = this.t;
    const R = 0.41 * Math.min(w, h);
    const sphereR = R * (0.9 + 0.16 * c);
    const cx = w / 2;
    const cy = h / 2;
    for (let i = 0; i < this.nodes.length; i++) this.points[i] = project(this.nodes[i], t, cx, cy, sphereR);

    const accent = this.accent;
    // Edges of (nearly) one opacity go into one path: a stroke, and a colour
    // text to parse, per edge would cost more than the whole sphere.
    ctx.lineWidth = 1;
    ctx.strokeStyle = rgba(accent, 1);
    const buckets = this.edgeBuckets;
    for (const b of buckets) b.length = 0;
    for (let e = 0; e < this.edges.length; e++) {
      const [a, b] = this.edges[e];
      const level = Math.round(edgeAlpha(this.points[a].depth, this.points[b].depth, c) * ALPHA_STEPS);
      buckets[level].push(e);
    }
    for (let level = 1; level < buckets.length; level++) {
      const list = buckets[level];
      if (list.length === 0) continue;
      ctx.globalAlpha = level / ALPHA_STEPS;
      ctx.beginPath();
      for (const e of list) {
        const pa = this.points[this.edges[e][0]];
        const pb = this.points[this.edges[e][1]];
        ctx.moveTo(pa.sx, pa.sy);
        ctx.lineTo(pb.sx, pb.sy);
      }
      ctx.stroke();
    }
    ctx.globalAlpha = 1;

    // The glow is a blurred copy of the dot drawn once into a sprite and
    // scaled per node: a canvas shadow blur on each of 108 dots costs several
    // times the rest of the frame in software rendering.
    const sprite = this.glowSprite();
    ctx.fillStyle = rgba(accent, 1);
    for (let i = 0; i < this.nodes.length; i++) {
      const pt = this.points[i];
      const amp = nodeAmplitude(this.mode, hasAnalyser, this.freq[this.nodes[i].bin] ?? 0, i, t, s);
      const r = dotRadius(pt.depth, amp, c, pt.p);
      ctx.globalAlpha = dotAlpha(pt.depth, amp);
      if (sprite) {
        // The blur is in device pixels, the drawing in CSS pixels.
        const reach = r + glowBlur(amp, ratio) / ratio;
        ctx.drawImage(sprite, pt.sx - reach, pt.sy - reach, reach * 2, reach * 2);
      }
      ctx.beginPath();
      ctx.arc(pt.sx, pt.sy, r, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.globalAlpha = 1;

    const gr = centreGlowRadius(R, s, o, this.mode);
    const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, gr);
    g.addColorStop(0, rgba(accent, centreGlowAlpha(s)));
    g.addColorStop(0.6, rgba(accent, 0.08));
    g.addColorStop(1, rgba(accent, 0));
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(cx, cy, gr, 0, Math.PI * 2);
    ctx.fill();
  }
}
