import { describe, expect, it } from 'vitest';
import {
  drawOrb,
  drawOrbSprites,
  fibonacciSphere,
  initialMotion,
  orbHue,
  paintSprites,
  pictureKey,
  spriteLayout,
  stepMotion,
  targetEnergy,
  type OrbContext,
  type OrbFrame,
  type OrbSpriteContext,
} from './orb';

/** A 2D context that records what the orb draws. */
function recorder() {
  const calls: Array<[string, ...unknown[]]> = [];
  const gradients: Array<{ args: number[]; stops: Array<[number, string]> }> = [];
  const ctx = {
    fillStyle: '' as unknown,
    strokeStyle: '' as unknown,
    lineWidth: 1,
    globalAlpha: 1,
    drawImage: (_img: unknown, ...a: number[]) => calls.push(['drawImage', ctx.globalAlpha, ...a]),
    setTransform: (...a: number[]) => calls.push(['setTransform', ...a]),
    clearRect: (...a: number[]) => calls.push(['clearRect', ...a]),
    beginPath: () => {},
    arc: (...a: number[]) => calls.push(['arc', ...a]),
    fill: () => calls.push(['fill', ctx.fillStyle]),
    stroke: () => calls.push(['stroke', ctx.strokeStyle, ctx.lineWidth]),
    createRadialGradient: (...args: number[]) => {
      const g = { args, stops: [] as Array<[number, string]>, addColorStop: (o: number, c: string) => g.stops.push([o, c]) };
      gradients.push(g);
      return g as unknown as CanvasGradient;
    },
  };
  return { ctx: ctx as unknown as OrbSpriteContext, calls, gradients };
}

const still = { value: 0, active: false };
const stillLevel = () => ({ ...still });

describe('presence orb', () => {
  it('spreads 150 points over the unit sphere from pole to pole', () => {
    const pts = fibonacciSphere(150);
    expect(pts).toHaveLength(150);
    expect(pts[0]).toEqual([0, 1, 0]);
    expect(pts[149][1]).toBeCloseTo(-1, 12);
    for (const [x, y, z] of pts) expect(Math.hypot(x, y, z)).toBeCloseTo(1, 12);
    // n = 1: y = 1 − 2/149, θ = the golden angle.
    const y = 1 - 2 / 149;
    const r = Math.sqrt(1 - y * y);
    const g = Math.PI * (3 - Math.sqrt(5));
    expect(pts[1][0]).toBeCloseTo(r * Math.cos(g), 12);
    expect(pts[1][2]).toBeCloseTo(r * Math.sin(g), 12);
  });

  it.each([
    ['idle', 0.5, still, 0.12 + 0.05 * Math.sin(0.65)],
    ['thinking', 0.5, still, 0.22 + 0.1 * Math.sin(1.5)],
    ['speaking', 0.5, still, 0.4 + 0.45 * Math.abs(Math.sin(3.65))],
    ['listening', 0.5, still, 0.35 + 0.4 * Math.abs(Math.sin(2.75)) + 0.12 * Math.sin(6.85)],
    ['listening', 0.5, { value: 0.5, active: true }, 0.16 + 0.46],
    ['speaking', 0.5, { value: 3, active: true }, 0.22 + 0.92],
    // The voice level only drives listening and speaking.
    ['thinking', 0.5, { value: 1, active: true }, 0.22 + 0.1 * Math.sin(1.5)],
  ] as const)('aims %s at t=%d with level %j at the target energy', (state, t, level, target) => {
    expect(targetEnergy(state, t, level)).toBeCloseTo(target, 12);
  });

  it('eases the energy faster while the voice level is live, and turns by state', () => {
    const slow = initialMotion();
    stepMotion(slow, 'thinking', 0, still);
    expect(slow.energy).toBeCloseTo(0.12 + (0.22 - 0.12) * 0.12, 12);
    const fast = initialMotion();
    stepMotion(fast, 'speaking', 0, { value: 0.5, active: true });
    expect(fast.energy).toBeCloseTo(0.12 + (0.22 + 0.46 - 0.12) * 0.28, 12);
    const turns = (['idle', 'listening', 'thinking', 'speaking'] as const).map((s) => {
      const m = initialMotion();
      stepMotion(m, s, 0, still);
      return m.angle;
    });
    expect(turns).toEqual([0.003, 0.007, 0.007, 0.011]);
    const held = initialMotion();
    stepMotion(held, 'speaking', 0, stillLevel(), true);
    expect(held.angle).toBe(0);
  });

  it('draws halo, ripples only while listening or speaking, 150 dots and the core', () => {
    const motion = { energy: 0.5, angle: 0 };
    const points = fibonacciSphere(150);
    const frame = (state: 'idle' | 'listening') => {
      const r = recorder();
      drawOrb(r.ctx, { size: 184, ratio: 2, state, t: 0.25, hue: 288, motion, points });
      return r;
    };
    const idle = frame('idle');
    const R = 184 * 0.29 * (1 + 0.16 * 0.5);
    expect(idle.calls.slice(0, 2)).toEqual([['setTransform', 2, 0, 0, 2, 0, 0], ['clearRect', 0, 0, 184, 184]]);
    expect(idle.gradients[0].args).toEqual([92, 92, 4, 92, 92, 1.7 * R]);
    expect(idle.gradients[0].stops).toEqual([[0, 'oklch(0.8 0.16 288 / 0.42000000000000004)'], [1, 'oklch(0.8 0.16 288 / 0)']]);
    expect(idle.calls.filter((c) => c[0] === 'stroke')).toEqual([]);
    expect(idle.calls.filter((c) => c[0] === 'fill')).toHaveLength(1 + 150 + 1);
    // The first point sits on the pole at the front-back middle (depth 0.5).
    expect(idle.calls.find((c) => c[0] === 'arc' && c[1] === 92 && c[2] === 92 + R)).toEqual(['arc', 92, 92 + R, 0.5 + 2.1 * 0.5, 0, Math.PI * 2]);
    const core = idle.calls.filter((c) => c[0] === 'arc').at(-1);
    expect(core).toEqual(['arc', 92, 92, 5, 0, Math.PI * 2]);
    expect(idle.calls.at(-1)).toEqual(['fill', 'oklch(0.92 0.08 288 / 0.75)']);

    const rings = frame('listening').calls.filter((c) => c[0] === 'stroke');
    const alpha = (k: number) => (1 - ((0.6 * 0.25 + 0.5 * k) % 1)) * 0.35;
    expect(rings).toEqual([
      ['stroke', `oklch(0.8 0.15 288 / ${alpha(0)})`, 1.2],
      ['stroke', `oklch(0.8 0.15 288 / ${alpha(1)})`, 1.2],
    ]);
    expect([alpha(0), alpha(1)].map((a) => +a.toFixed(4))).toEqual([0.2975, 0.1225]);
  });

  it('colours the dots by depth from a bounded set, the same text for the same depth on every frame', () => {
    const points = fibonacciSphere(150);
    const fills = new Set<unknown>();
    let last: unknown[] = [];
    for (let i = 0; i < 200; i++) {
      const r = recorder();
      drawOrb(r.ctx, { size: 184, ratio: 1, state: 'idle', t: i / 60, hue: 288, motion: { energy: 0.2, angle: i * 0.003 }, points });
      last = r.calls.filter((c) => c[0] === 'fill').slice(1, -1).map((c) => c[1]);
      for (const f of last) fills.add(f);
    }
    expect(fills.size).toBeLessThanOrEqual(65);
    // Nearest the viewer (depth 1) and farthest (depth 0) keep the exact colours.
    expect(fills).toContain('oklch(0.88 0.15 288 / 0.94)');
    expect(fills).toContain('oklch(0.72 0.15 288 / 0.12)');
    expect(last).toHaveLength(150);
  });

  it('takes the accent hue, and 205 for an accent without one', () => {
    const hues = { cyan: 205, violet: 288 };
    expect([orbHue('violet', hues), orbHue('mauve', hues), orbHue('toString', hues)]).toEqual([288, 205, 205]);
  });

  it('draws the same frame from the sprite sheet: each dot the cell of its depth at the same centre and size, the halo at its strength', () => {
    const points = fibonacciSphere(150);
    for (const [state, energy, angle, ratio] of [['idle', 0.12, 0.7, 2], ['speaking', 1.1, 4, 1]] as const) {
      const f: OrbFrame = { size: 184, ratio, state, t: 0.25, hue: 288, motion: { energy, angle }, points };
      const layout = spriteLayout(184, ratio, 288);
      const sheet = recorder();
      paintSprites(sheet.ctx, layout);
      const cells = sheet.calls.filter((c) => c[0] === 'arc').slice(0, 65) as Array<[string, number, number, number]>;
      const fills = sheet.calls.filter((c) => c[0] === 'fill').map((c) => c[1]);
      expect(fills[0]).toBe('oklch(0.72 0.15 288 / 0.12)');
      expect(fills[64]).toBe('oklch(0.88 0.15 288 / 0.94)');
      expect(sheet.gradients[0].stops).toEqual([[0, 'oklch(0.8 0.16 288 / 1)'], [1, 'oklch(0.8 0.16 288 / 0)']]);

      const paths = recorder();
      drawOrb(paths.ctx, f);
      const arcs = paths.calls.filter((c) => c[0] === 'arc') as Array<[string, number, number, number]>;
      const dots = arcs.slice(-151, -1);
      const sprites = recorder();
      drawOrbSprites(sprites.ctx, f, {} as CanvasImageSource, layout);
      const images = sprites.calls.filter((c) => c[0] === 'drawImage') as number[][];
      expect(sprites.calls.filter((c) => c[0] === 'fill')).toHaveLength(1);
      expect(images).toHaveLength(151);

      const R = 184 * 0.29 * (1 + 0.16 * energy);
      const [, alpha, , hy, hs, , hx, , hw] = images[0];
      expect(alpha).toBeCloseTo(0.22 + 0.4 * energy, 12);
      expect([hy, hs]).toEqual([layout.haloTop, layout.haloSide]);
      expect(hx + hw / 2).toBeCloseTo(92, 9);
      expect(hw / 2).toBeCloseTo(1.7 * R, 9);
      images.slice(1).forEach(([, a, sx, sy, sw, sh, dx, dy, dw, dh], i) => {
        expect([a, sy, sw, sh]).toEqual([1, 0, layout.cell, layout.cell]);
        expect([dw, dh]).toEqual([layout.cell / ratio, layout.cell / ratio]);
        expect(dx + dw / 2).toBeCloseTo(dots[i][1], 9);
        expect(dy + dh / 2).toBeCloseTo(dots[i][2], 9);
        // The cell holds the dot of the nearest depth step, fully inside it.
        const [, cx, cy, r] = cells[sx / layout.cell];
        expect(cx).toBe(sx + layout.cell / 2);
        expect(cy).toBe(layout.cell / 2);
        expect(Math.abs(r / ratio - dots[i][3])).toBeLessThanOrEqual(2.1 / 128 + 1e-9);
        expect(r + 1).toBeLessThanOrEqual(layout.cell / 2);
      });
      expect(sprites.calls.at(-1)).toEqual(paths.calls.at(-1));
    }
  });

  it('keys a frame by what it shows: the same picture, the same key', () => {
    const points = fibonacciSphere(150);
    const base: OrbFrame = { size: 184, ratio: 2, state: 'idle', t: 3, hue: 205, motion: { energy: 0.2, angle: 1 }, points };
    const key = (over: Partial<OrbFrame>, motion: Partial<OrbFrame['motion']> = {}) =>
      pictureKey({ ...base, ...over, motion: { ...base.motion, ...motion } });
    // A dot on the rim moves R·Δangle px: under a quarter device pixel is the same picture.
    const R = 184 * 0.29 * (1 + 0.16 * 0.2);
    expect(key({}, { angle: 1 + 0.05 / (R * 2) })).toBe(key({}));
    expect(key({ t: 9 })).toBe(key({}));
    expect(key({ state: 'thinking' })).toBe(key({}));
    for (const changed of [
      key({}, { angle: 1 + 0.3 / (R * 2) }),
      key({}, { energy: 0.21 }),
      key({ hue: 288 }),
      key({ ratio: 1 }),
      key({ size: 120 }),
      key({ state: 'listening' }),
    ])
      expect(changed).not.toBe(key({}));
    expect(key({ state: 'speaking', t: 0.5 })).not.toBe(key({ state: 'speaking', t: 0.6 }));
  });
});
