// The presence orb on a canvas. A new state takes effect on the next frame; a
// new size restarts it. It draws only while its picture changes for someone
// who can see it (orbPace): an idle orb in a window without focus, a hidden
// window or reduced motion ask for no frames at all, and a frame that would
// look like the last one is not drawn. Its dots and halo are copied from a
// sprite sheet drawn once per hue, size and pixel ratio.
import { useEffect, useRef } from 'preact/hooks';
import { attention, drawsWithoutCompositor, inTextField, reducedMotion, watchAttention } from './attention';
import { audioLevel } from './audio-level';
import {
  drawOrb,
  drawOrbSprites,
  fibonacciSphere,
  initialMotion,
  orbHue,
  orbPace,
  paintSprites,
  pictureKey,
  spriteLayout,
  stepMotion,
  stepsFor,
  type OrbFrame,
  type PresenceState,
  type SpriteLayout,
} from './orb';
import { accentHues, accentName } from './theme';

export interface PresenceOrbProps {
  size?: number;
  state?: PresenceState;
}

// Enough steps for a still orb to settle on its state's energy in one picture.
const SETTLE_STEPS = 60;

interface Sheet {
  image: HTMLCanvasElement;
  layout: SpriteLayout;
}

/** A sprite sheet for this size, ratio and hue, or null where no 2D canvas can be had (the orb then draws its dots as paths). */
function makeSheet(size: number, ratio: number, hue: number): Sheet | null {
  const layout = spriteLayout(size, ratio, hue);
  const image = document.createElement('canvas');
  image.width = layout.width;
  image.height = layout.height;
  const ctx = image.getContext('2d');
  if (!ctx) return null;
  paintSprites(ctx, layout);
  return { image, layout };
}

export function PresenceOrb({ size = 184, state = 'idle' }: PresenceOrbProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const stateRef = useRef<PresenceState>(state);
  stateRef.current = state;
  const wake = useRef(() => {});

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    watchAttention();
    const points = fibonacciSphere(150);
    const motion = initialMotion();
    const reduced = reducedMotion();
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let lastStep = -1;
    let sheet: Sheet | null | undefined;
    let shown = '';
    // Out of view (a hidden pane, a scrolled-away card) the orb is seen by
    // nobody; without a compositor an idle orb also holds while a text field
    // has the focus, as in a window without focus.
    const software = drawsWithoutCompositor();
    let inView = true;
    const seen = () => {
      const a = attention.peek();
      if (!inView) return 'hidden';
      return software && a === 'focused' && inTextField.peek() ? 'shown' : a;
    };

    const schedule = () => {
      if (frame || timer) return;
      const pace = orbPace(stateRef.current, seen(), reduced.matches);
      if (pace === null) {
        lastStep = -1;
        return;
      }
      if (pace === 0) frame = requestAnimationFrame(draw);
      else
        timer = setTimeout(() => {
          timer = null;
          frame = requestAnimationFrame(draw);
        }, pace);
    };
    const draw = () => {
      frame = 0;
      const ratio = Math.min(2, (typeof devicePixelRatio === 'number' && devicePixelRatio) || 1);
      const px = Math.round(size * ratio);
      if (el.width !== px) {
        el.width = px;
        el.height = px;
        shown = '';
      }
      const ctx = el.getContext('2d');
      if (!ctx) {
        // Try again on the next frame while anyone could see it.
        if (orbPace(stateRef.current, seen(), false) !== null) frame = requestAnimationFrame(draw);
        return;
      }
      const now = performance.now();
      const still = reduced.matches;
      const t = still ? 0 : now / 1000;
      const st = stateRef.current;
      const steps = still ? SETTLE_STEPS : lastStep < 0 ? 1 : stepsFor(now - lastStep);
      lastStep = now;
      for (let i = 0; i < steps; i++) stepMotion(motion, st, t, audioLevel, still);
      const f: OrbFrame = { size, ratio, state: st, t, hue: orbHue(accentName.peek(), accentHues), motion, points };
      const key = pictureKey(f);
      if (key !== shown) {
        if (sheet === undefined || (sheet && (sheet.layout.hue !== f.hue || sheet.layout.ratio !== ratio))) sheet = makeSheet(size, ratio, f.hue);
        if (sheet) drawOrbSprites(ctx, f, sheet.image, sheet.layout);
        else drawOrb(ctx, f);
        shown = key;
      }
      schedule();
    };
    // A change (state, focus, accent, the motion setting) draws at once and
    // lets the pace decide what follows.
    wake.current = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      if (!frame) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    const stopAttention = attention.subscribe(() => wake.current());
    const stopAccent = accentName.subscribe(() => wake.current());
    const stopReduced = reduced.onChange(() => wake.current());
    const stopField = software ? inTextField.subscribe(() => wake.current()) : () => {};
    const view =
      typeof IntersectionObserver === 'function'
        ? new IntersectionObserver((entries) => {
            inView = entries[entries.length - 1].isIntersecting;
            wake.current();
          })
        : null;
    view?.observe(el);
    return () => {
      view?.disconnect();
      stopField();
      cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
      frame = 0;
      timer = null;
      wake.current = () => {};
      stopAttention();
      stopAccent();
      stopReduced();
    };
  }, [size]);

  useEffect(() => wake.current(), [state]);

  return (
    <canvas
      ref={canvas}
      class="plx-orb"
      width={size}
      height={size}
      style={{ width: `${size}px`, height: `${size}px`, display: 'block' }}
      aria-hidden="true"
    />
  );
}
