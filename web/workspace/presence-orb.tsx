// The presence orb on a canvas: drawn on every animation frame from mount to
// unmount. A new state takes effect on the next frame; a new size restarts it.
import { useEffect, useRef } from 'preact/hooks';
import { audioLevel } from './audio-level';
import { drawOrb, fibonacciSphere, initialMotion, orbHue, stepMotion, type PresenceState } from './orb';
import { accentHues, accentName } from './theme';

export interface PresenceOrbProps {
  size?: number;
  state?: PresenceState;
}

export function PresenceOrb({ size = 184, state = 'idle' }: PresenceOrbProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const stateRef = useRef<PresenceState>(state);
  stateRef.current = state;

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const points = fibonacciSphere(150);
    const motion = initialMotion();
    // With reduced motion asked for, the orb settles into one still picture
    // of its state instead of turning and breathing.
    const reduced = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
    let frame = 0;
    const tick = () => {
      frame = requestAnimationFrame(tick);
      const ratio = Math.min(2, (typeof devicePixelRatio === 'number' && devicePixelRatio) || 1);
      const px = Math.round(size * ratio);
      if (el.width !== px) {
        el.width = px;
        el.height = px;
      }
      const ctx = el.getContext('2d');
      if (!ctx) return;
      const still = !!reduced?.matches;
      const t = still ? 0 : performance.now() / 1000;
      const st = stateRef.current;
      stepMotion(motion, st, t, audioLevel, still);
      drawOrb(ctx, { size, ratio, state: st, t, hue: orbHue(accentName.peek(), accentHues), motion, points });
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [size]);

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
