import { describe, expect, it } from 'vitest';
import {
  bumpEnvelope,
  canvasSize,
  energy,
  frameStep,
  orbEdges,
  orbNodes,
  parseAccent,
  smoothLevel,
  spectrumLevel,
  targetLevel,
  VoiceOrb,
  type FrameSource,
} from './voice-orb';

describe('the sphere', () => {
  it('has 108 nodes on the unit sphere with bins i mod 64', () => {
    const nodes = orbNodes();
    expect(nodes).toHaveLength(108);
    expect(nodes.map((n) => n.bin)).toEqual(Array.from({ length: 108 }, (_, i) => i % 64));
    for (const n of nodes) expect(n.x * n.x + n.y * n.y + n.z * n.z).toBeCloseTo(1, 9);
    expect(nodes[0].y).toBe(1);
    expect(nodes[107].y).toBe(-1);
  });

  it('joins every pair no further apart than 0.46, as counted from the golden-angle formula', () => {
    const g = Math.PI * (3 - Math.sqrt(5));
    const pts = Array.from({ length: 108 }, (_, i) => {
      const y = 1 - (2 * i) / 107;
      const r = Math.sqrt(Math.max(0, 1 - y * y));
      return [r * Math.cos(i * g), y, r * Math.sin(i * g)];
    });
    let count = 0;
    for (let i = 0; i < 108; i++) for (let j = i + 1; j < 108; j++) if (Math.hypot(pts[i][0] - pts[j][0], pts[i][1] - pts[j][1], pts[i][2] - pts[j][2]) <= 0.46) count++;
    expect(count).toBeGreaterThan(100);
    expect(orbEdges(orbNodes())).toHaveLength(count);
  });
});

describe('numbers of a frame', () => {
  it.each([
    ['#0af', [0, 170, 255]],
    ['#00ebff', [0, 235, 255]],
    ['#12345678', [0x12, 0x34, 0x56]],
    [' #FFF ', [255, 255, 255]],
    ['rgb(1, 2, 3)', [1, 2, 3]],
    ['rgba(10,20,30,.5)', [10, 20, 30]],
    ['rgb(1 2 3 / 50%)', [1, 2, 3]],
    ['hsl(10 50% 50%)', [0, 235, 255]],
    ['#12', [0, 235, 255]],
    ['', [0, 235, 255]],
  ])('reads the accent %j as %j', (text, rgb) => {
    expect(parseAccent(text)).toEqual(rgb);
  });

  it('steps 0.016 first, then the elapsed time up to 0.05', () => {
    expect(frameStep(1000, null)).toBe(0.016);
    expect(frameStep(1020, 1000)).toBeCloseTo(0.02, 10);
    expect(frameStep(1200, 1000)).toBe(0.05);
  });

  it('moves the level up by 0.35 and down by 0.12 of the difference; bumps cap at 1', () => {
    expect(smoothLevel(0, 1)).toBeCloseTo(0.35);
    expect(smoothLevel(1, 0)).toBeCloseTo(0.88);
    expect(bumpEnvelope(bumpEnvelope(0))).toBe(1);
    expect(bumpEnvelope(0.2, 0.5)).toBeCloseTo(0.45);
  });

  it.each([
    // mode, analyser, t, dt, env -> target, env after
    ['idle', false, 1, 0.02, 0, 0, 0],
    ['thinking', false, 1, 0.02, 0, 0.38 + 0.24 * Math.sin(5.5), 0],
    ['listening', false, 1, 0.02, 0, 0.22 + 0.14 * Math.sin(3.2), 0],
    ['speaking', false, 1, 0.05, 0.5, (0.5 - 0.08) * (0.7 + 0.3 * Math.sin(14)), 0.42],
    ['speaking', false, 1, 0.05, 0.01, 0, 0],
  ] as const)('%s (analyser %s) at t=%s aims at the right level', (mode, analyser, t, dt, env, target, after) => {
    const st = { level: 0, speakEnv: env };
    expect(targetLevel(mode, analyser, new Uint8Array(64), st, t, dt)).toBeCloseTo(target, 10);
    expect(st.speakEnv).toBeCloseTo(after, 10);
  });

  it('follows the spectrum with an analyser: the mean of the first 220 bytes / 255 × 2.2, at most 1', () => {
    const quiet = new Uint8Array(1024).fill(51);
    expect(spectrumLevel(quiet)).toBeCloseTo(0.44);
    const loudTail = new Uint8Array(1024);
    loudTail.fill(255, 220);
    expect(spectrumLevel(loudTail)).toBe(0);
    expect(spectrumLevel(new Uint8Array(16).fill(200))).toBe(1);
    expect(targetLevel('speaking', true, quiet, { level: 0, speakEnv: 1 }, 0, 0.02)).toBeCloseTo(0.44);
  });

  it('takes energy and size from the mode, the level and the canvas', () => {
    expect(energy('idle', 0.9, 1)).toBeCloseTo(0.22);
    expect(energy('thinking', 0.5, 0)).toBeCloseTo(0.5);
    expect(energy('speaking', 0.5, 0)).toBeCloseTo(0.63);
    expect(canvasSize(200, 200, 3)).toEqual({ w: 200, h: 200, ratio: 2, pw: 400, ph: 400 });
    expect(canvasSize(0, 0, 1.25)).toEqual({ w: 300, h: 300, ratio: 1.25, pw: 375, ph: 375 });
  });
});

/** A canvas with a 2D context that records what is drawn, and frames the test runs. */
function rig(context = true) {
  const calls: string[] = [];
  const ctx = new Proxy({} as Record<string, unknown>, {
    get: (target, key: string) => {
      if (key in target) return target[key];
      if (key === 'createRadialGradient') return () => ({ addColorStop() {} });
      return (..._args: unknown[]) => calls.push(key);
    },
    set: (target, key: string, v) => ((target[key] = v), true),
  });
  const canvas = { clientWidth: 200, clientHeight: 200, width: 0, height: 0, getContext: () => (context ? ctx : null) } as unknown as HTMLCanvasElement;
  const queue = new Map<number, (now: number) => void>();
  let id = 0;
  const frames: FrameSource = {
    request: (cb) => (queue.set(++id, cb), id),
    cancel: (i) => void queue.delete(i),
  };
  const runFrame = (now: number) => {
    const due = [...queue.values()];
    queue.clear();
    for (const cb of due) cb(now);
  };
  return { canvas, calls, frames, runFrame, queued: () => queue.size };
}

describe('VoiceOrb', () => {
  it('fails plainly without a 2D context', () => {
    const r = rig(false);
    expect(() => new VoiceOrb(r.canvas, r.frames)).toThrow('2d canvas unavailable');
  });

  it('asks for a frame on every frame but draws at most every 20 ms, and stop cancels', () => {
    const r = rig();
    const orb = new VoiceOrb(r.canvas, r.frames);
    orb.start();
    orb.start();
    expect(r.queued()).toBe(1);
    for (let now = 0; now <= 200; now += 10) r.runFrame(now);
    expect(r.calls.filter((c) => c === 'clearRect')).toHaveLength(11);
    expect([r.canvas.width, r.canvas.height]).toEqual([200, 200]);
    expect(r.queued()).toBe(1);
    orb.stop();
    expect(r.queued()).toBe(0);
  });

  it('bumps the speech envelope up to 1 and reads a set analyser', () => {
    const r = rig();
    const orb = new VoiceOrb(r.canvas, r.frames);
    orb.bump(1);
    orb.bump(1);
    expect(orb.speakEnv).toBe(1);
    let reads = 0;
    orb.setAnalyser({ frequencyBinCount: 1024, getByteFrequencyData: (a) => ((reads += 1), a.fill(255)) });
    orb.setMode('listening');
    orb.draw(0.02);
    expect(reads).toBe(1);
    expect(orb.level).toBeCloseTo(0.35);
    orb.setMode('thinking');
    orb.draw(0.02);
    expect(reads).toBe(1);
  });
});
