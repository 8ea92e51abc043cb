// The workspace's breathing glow: a new step only when its look changes, held
// while the window has no focus or is hidden, still under reduced motion.
// Where the page draws without a compositor it also holds while a text field
// has the focus: there every step repaints the glow's whole disc, some 700 px
// square, in both processes, which costs many times what the caret's own
// repaints do, for a change of a few colour levels.
import { useEffect, useRef } from 'preact/hooks';
import { attention, drawsWithoutCompositor, inTextField, reducedMotion, watchAttention } from './attention';
import { breathAt } from './breath';

export function BreathingGlow() {
  const el = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const glow = el.current;
    if (!glow) return;
    watchAttention();
    const reduced = reducedMotion();
    const software = drawsWithoutCompositor();
    // The breathing's own clock runs only while it moves, so a pause resumes
    // where it stopped.
    let elapsed = 0;
    let since: number | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let shown = -1;

    const paint = (ms: number) => {
      const b = breathAt(ms);
      if (b.step !== shown) {
        shown = b.step;
        glow.style.transform = `scale(${b.scale.toFixed(4)})`;
        // Without a compositor the opacity goes into the glow's colour (see the style sheet).
        if (software) glow.style.setProperty('--breath', b.opacity.toFixed(4));
        else glow.style.opacity = b.opacity.toFixed(4);
      }
      return b.next;
    };
    const tick = () => {
      timer = null;
      const now = performance.now();
      timer = setTimeout(tick, Math.max(16, paint(elapsed + (now - (since ?? now)))));
    };
    const update = () => {
      const moving = attention.peek() === 'focused' && !reduced.matches && !(software && inTextField.peek());
      const now = performance.now();
      if (since !== null) elapsed += now - since;
      since = moving ? now : null;
      if (timer) clearTimeout(timer);
      timer = null;
      if (reduced.matches) {
        elapsed = 0;
        paint(0);
      } else if (moving) tick();
    };
    update();
    const stopAttention = attention.subscribe(update);
    const stopReduced = reduced.onChange(update);
    const stopField = software ? inTextField.subscribe(update) : () => {};
    return () => {
      if (timer) clearTimeout(timer);
      stopAttention();
      stopField();
      stopReduced();
    };
  }, []);

  return <div ref={el} class="plx-bg-breath" />;
}
