// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attention } from './attention';
import { breathAt, BREATH_MS, BREATH_STEPS, easeInOut } from './breath';
import { BreathingGlow } from './breathing-glow';
import { orbPace } from './orb';
import { PresenceOrb } from './presence-orb';

// Frames drawn: every drawOrb clears the canvas first.
let drawn = 0;
let reduce = false;
const motionListeners = new Set<() => void>();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  drawn = 0;
  reduce = false;
  vi.spyOn(document, 'hasFocus').mockReturnValue(true);
  attention.value = 'focused';
  const ctx = new Proxy(
    { createRadialGradient: () => ({ addColorStop() {} }), clearRect: () => drawn++ },
    { get: (t, k) => (k in t ? t[k as keyof typeof t] : () => {}), set: () => true },
  );
  HTMLCanvasElement.prototype.getContext = (() => ctx) as never;
  vi.stubGlobal('matchMedia', () => ({
    get matches() {
      return reduce;
    },
    addEventListener: (_: string, cb: () => void) => motionListeners.add(cb),
    removeEventListener: (_: string, cb: () => void) => motionListeners.delete(cb),
  }));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function mount(node: preact.VNode) {
  const host = document.createElement('div');
  document.body.append(host);
  render(node, host);
  return { host, unmount: () => render(null, host) };
}

describe('presence orb pace', () => {
  it.each([
    ['idle', 'focused', false, 100],
    ['idle', 'shown', false, null],
    ['idle', 'hidden', false, null],
    ['thinking', 'shown', false, 0],
    ['speaking', 'focused', false, 0],
    ['listening', 'hidden', false, null],
    ['speaking', 'focused', true, null],
  ] as const)('%s in a %s window (reduced motion %s) draws after %s', (state, seen, reduced, pace) => {
    expect(orbPace(state, seen, reduced)).toBe(pace);
  });

  it('draws an idle orb at up to 10 frames a second, none once the window loses focus, and every frame while the assistant works', () => {
    const { host, unmount } = mount(<PresenceOrb state="idle" />);
    vi.advanceTimersByTime(1000);
    expect(drawn).toBeGreaterThanOrEqual(7);
    expect(drawn).toBeLessThanOrEqual(11);

    attention.value = 'shown';
    vi.advanceTimersByTime(100);
    const held = drawn;
    vi.advanceTimersByTime(10_000);
    expect(drawn).toBe(held);

    render(<PresenceOrb state="thinking" />, host);
    vi.advanceTimersByTime(1000);
    expect(drawn - held).toBeGreaterThanOrEqual(55);

    attention.value = 'hidden';
    vi.advanceTimersByTime(100);
    const hidden = drawn;
    vi.advanceTimersByTime(10_000);
    expect(drawn).toBe(hidden);

    unmount();
    attention.value = 'focused';
    vi.advanceTimersByTime(1000);
    expect(drawn).toBe(hidden);
  });

  it('holds an idle orb out of view, and while a text field has the focus only without a compositor; a working orb moves on', () => {
    const views: Array<(e: Array<{ isIntersecting: boolean }>) => void> = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(cb: (e: Array<{ isIntersecting: boolean }>) => void) {
          views.push(cb);
        }
        observe() {}
        disconnect() {}
      },
    );
    const field = document.createElement('textarea');
    document.body.append(field);
    const framesIn = (ms: number) => {
      const before = drawn;
      vi.advanceTimersByTime(ms);
      return drawn - before;
    };
    try {
      for (const software of [true, false]) {
        document.documentElement.classList.toggle('plx-no-compositing', software);
        const { host, unmount } = mount(<PresenceOrb state="idle" />);
        field.focus();
        framesIn(200);
        expect(framesIn(1000) === 0, `software ${software}`).toBe(software);
        render(<PresenceOrb state="thinking" />, host);
        expect(framesIn(1000)).toBeGreaterThanOrEqual(55);
        field.blur();
        render(<PresenceOrb state="idle" />, host);
        framesIn(200);
        expect(framesIn(1000)).toBeGreaterThanOrEqual(7);
        views.at(-1)!([{ isIntersecting: false }]);
        framesIn(200);
        expect(framesIn(1000)).toBe(0);
        views.at(-1)!([{ isIntersecting: true }]);
        expect(framesIn(1000)).toBeGreaterThanOrEqual(7);
        unmount();
      }
    } finally {
      document.documentElement.classList.remove('plx-no-compositing');
      document.body.replaceChildren();
    }
  });

  it('under reduced motion draws one still picture per change of state', () => {
    reduce = true;
    const { host, unmount } = mount(<PresenceOrb state="idle" />);
    vi.advanceTimersByTime(5000);
    expect(drawn).toBe(1);
    render(<PresenceOrb state="speaking" />, host);
    vi.advanceTimersByTime(5000);
    expect(drawn).toBe(2);
    // A wake that changes nothing on the canvas draws nothing.
    attention.value = 'shown';
    vi.advanceTimersByTime(100);
    attention.value = 'focused';
    vi.advanceTimersByTime(5000);
    expect(drawn).toBe(2);
    unmount();
  });
});

describe('breathing glow', () => {
  it('follows lyvdBreath: at rest at both ends, 1.08 and opacity 1 halfway, eased', () => {
    expect(easeInOut(0.5)).toBeCloseTo(0.5, 9);
    expect(easeInOut(0.25)).toBeCloseTo(0.1291, 3);
    const first = breathAt(0);
    const half = breathAt(BREATH_MS / 2 - 1);
    expect(first.scale).toBeCloseTo(1, 2);
    expect(first.opacity).toBeCloseTo(0.85, 2);
    expect(half.scale).toBeCloseTo(1.08, 2);
    expect(half.opacity).toBeCloseTo(1, 2);
    expect(breathAt(BREATH_MS + 1)).toEqual(breathAt(1));
    // The way out mirrors the way in, step for step.
    const step = BREATH_MS / (2 * BREATH_STEPS);
    expect(breathAt(3.5 * step).scale).toBeCloseTo(breathAt((2 * BREATH_STEPS - 3.5) * step).scale, 9);
    // Each step is held until the next one starts.
    expect(first.next).toBeCloseTo(BREATH_MS / (2 * BREATH_STEPS), 9);
  });

  it('changes its style once per step while focused, holds where it was without focus, and rests under reduced motion', async () => {
    const { host, unmount } = mount(<BreathingGlow />);
    const glow = host.firstElementChild as HTMLElement;
    const writes: string[] = [];
    const observer = new MutationObserver(() => writes.push(glow.style.transform));
    observer.observe(glow, { attributes: true, attributeFilter: ['style'] });
    const looks: string[] = [];
    vi.advanceTimersByTime(50);
    for (let i = 0; i < BREATH_STEPS * 2; i++) {
      looks.push(glow.style.transform);
      vi.advanceTimersByTime(BREATH_MS / (2 * BREATH_STEPS));
    }
    await Promise.resolve();
    // The way in and out pass the same looks, one style change per step.
    expect(new Set(looks).size).toBe(BREATH_STEPS);
    expect(writes.length).toBeLessThanOrEqual(2 * 2 * BREATH_STEPS + 2);
    expect(glow.style.transform).toBe(looks[0]);

    vi.advanceTimersByTime(BREATH_MS / 4);
    const held = glow.style.transform;
    attention.value = 'shown';
    vi.advanceTimersByTime(BREATH_MS * 3);
    expect(glow.style.transform).toBe(held);
    attention.value = 'focused';
    vi.advanceTimersByTime(BREATH_MS / (2 * BREATH_STEPS));
    expect(glow.style.transform).not.toBe(held);

    reduce = true;
    for (const cb of motionListeners) cb();
    expect(glow.style.transform).toBe(`scale(${breathAt(0).scale.toFixed(4)})`);
    observer.disconnect();
    unmount();
  });

  it('holds while a text field has the focus only where the page draws without a compositor', () => {
    const step = BREATH_MS / (2 * BREATH_STEPS);
    const field = document.createElement('textarea');
    const box = Object.assign(document.createElement('input'), { type: 'checkbox' });
    document.body.append(field, box);
    try {
      for (const software of [true, false]) {
        document.documentElement.classList.toggle('plx-no-compositing', software);
        const { host, unmount } = mount(<BreathingGlow />);
        const glow = host.firstElementChild as HTMLElement;
        vi.advanceTimersByTime(step * 1.5);
        field.focus();
        const held = glow.style.transform;
        vi.advanceTimersByTime(BREATH_MS / 2);
        expect(glow.style.transform === held, `software ${software}`).toBe(software);
        // A control that takes no text lets it breathe on.
        box.focus();
        vi.advanceTimersByTime(step);
        expect(glow.style.transform).not.toBe(held);
        unmount();
      }
    } finally {
      document.documentElement.classList.remove('plx-no-compositing');
      document.body.replaceChildren();
    }
  });

  it('breathes by its opacity with a compositor and by its colour without one', () => {
    try {
      for (const software of [true, false]) {
        document.documentElement.classList.toggle('plx-no-compositing', software);
        const { host, unmount } = mount(<BreathingGlow />);
        const glow = host.firstElementChild as HTMLElement;
        const looks = new Set<string>();
        for (let i = 0; i < BREATH_STEPS; i++) {
          looks.add(software ? glow.style.getPropertyValue('--breath') : glow.style.opacity);
          vi.advanceTimersByTime(BREATH_MS / (2 * BREATH_STEPS));
        }
        // Without a compositor an opacity below 1 is a group drawn under every repaint above the glow.
        const written = { software, opacity: glow.style.opacity !== '', breath: glow.style.getPropertyValue('--breath') !== '', steps: looks.size };
        expect(written).toEqual({ software, opacity: !software, breath: software, steps: BREATH_STEPS });
        unmount();
      }
    } finally {
      document.documentElement.classList.remove('plx-no-compositing');
    }
  });
});
