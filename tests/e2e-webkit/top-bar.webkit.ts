// The top bar in the real program at the smallest window and a wide one,
// from 100 % to 160 % text: every control is on screen, is what a pointer at
// its centre reaches, and the palette keeps its 220 px; the presence panel
// never covers the bar. Voice input, which WebKitGTK cannot recognise, says
// so when the orb or the microphone is pressed.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

const CONTROLS = [
  'button[title="Situation panel"]',
  '.plx-tb-org',
  '.plx-tb-proj',
  'button[aria-label="Just me"]',
  'button[aria-label="Everyone"]',
  '.plx-tb-search',
  '.plx-tb-new',
  '.plx-zoom',
  'button[title="Smaller text"]',
  '.plx-tb-theme',
  'button[title="Larger text"]',
];

/** Per control: on screen and reached by a pointer at its centre; the palette's width; the panel's overlap. */
function reach(sels: string[]) {
  const zoom = Number(document.documentElement.style.zoom) || 1;
  const out: Record<string, unknown> = {};
  for (const sel of sels) {
    const el = document.querySelector(sel) as HTMLElement | null;
    if (!el) {
      out[sel] = 'missing';
      continue;
    }
    // WebKit reports the boxes of a zoomed page in unzoomed units; the hit
    // test works on the screen's.
    const r = el.getBoundingClientRect();
    const [x, y] = [(r.left + r.width / 2) * zoom, (r.top + r.height / 2) * zoom];
    const hit = document.elementFromPoint(x, y);
    const onScreen = r.width > 0 && r.left >= 0 && r.top >= 0 && r.right * zoom <= innerWidth + 0.5 && r.bottom * zoom <= innerHeight + 0.5;
    out[sel] = onScreen && !!hit && (hit === el || el.contains(hit)) ? 'reached' : `not reached (${hit?.className ?? 'nothing'} at ${Math.round(x)},${Math.round(y)})`;
  }
  const bar = document.querySelector('.plx-topbar')!.getBoundingClientRect();
  const panel = document.querySelector('.plx-presence')!.getBoundingClientRect();
  return {
    zoom,
    controls: out,
    paletteWidth: (document.querySelector('.plx-tb-search') as HTMLElement).offsetWidth,
    barClear: bar.right <= panel.left + 0.5,
  };
}

it('keeps every top-bar control reachable from 100 % to 160 % text at 900 and 1360 px wide', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  // A focused project, so both labels are long.
  await app.click('.plx-tb-proj');
  await app.click({ text: 'Atlas launch', within: '.plx-pop-proj' });
  await app.waitFor('the focused project', () => document.querySelector('.plx-tb-proj')?.textContent?.includes('Atlas launch'), []);
  const reached = Object.fromEntries(CONTROLS.map((c) => [c, 'reached']));
  for (const width of [900, 1360]) {
    await app.session.command('POST', '/window/rect', { width, height: 700 });
    await app.waitFor(`a window ${width} px wide`, (w: number) => Math.abs(innerWidth - w) < 40, [width]);
    for (let step = 0; step <= 6; step++) {
      const zoom = Math.round((1 + step / 10) * 100) / 100;
      if (step > 0) await app.activate('button[title="Larger text"]');
      await app.waitFor(`${zoom * 100} % text`, (z: number) => Number(document.documentElement.style.zoom || 1) === z, [zoom]);
      // The bar refits in the frame after a change of size.
      await app.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const seen = await app.evaluate(reach, CONTROLS);
      expect({ width, ...seen, paletteWidth: seen.paletteWidth >= 220 }).toEqual({ width, zoom, controls: reached, paletteWidth: true, barClear: true });
    }
    await app.activate('.plx-zoom');
    await app.waitFor('100 % text', () => !document.documentElement.style.zoom || document.documentElement.style.zoom === '1', []);
  }
  // At the default size on the smallest window the labels read whole.
  await app.session.command('POST', '/window/rect', { width: 900, height: 700 });
  await app.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  expect(
    await app.evaluate(() => ['.plx-tb-org .plx-tb-text', '.plx-tb-proj .plx-tb-text'].map((s) => {
      const e = document.querySelector(s)!;
      return e.scrollWidth <= e.clientWidth;
    })),
  ).toEqual([true, true]);
});

it('says that voice input is not available when the orb or the microphone is pressed', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  expect(await app.evaluate(() => 'SpeechRecognition' in window || 'webkitSpeechRecognition' in window)).toBe(false);
  // Every toast the page shows is kept: one lasts 2.4 s, which a loaded machine's driver may miss.
  await app.evaluate(() => {
    const seen: string[] = ((window as unknown as { __toasts: string[] }).__toasts = []);
    new MutationObserver((changes) => {
      for (const c of changes) {
        for (const n of Array.from(c.addedNodes)) {
          if (n instanceof HTMLElement && n.classList.contains('plx-toast-lane')) seen.push(n.textContent?.trim() ?? '');
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  const said = "Voice input isn't available here — this web view has no speech recognition. Type instead.";
  for (const [i, control] of ['.plx-pr-orb', '.plx-pr-mic'].entries()) {
    await app.click(control);
    await app.waitFor(`the toast after ${control}`, (n: number) => (window as unknown as { __toasts: string[] }).__toasts.length > n, [i]);
    await app.gone('.plx-toast');
  }
  expect(await app.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts)).toEqual([said, said]);
  expect(await app.text('.plx-pr-status')).toBe('Ready · grounded in your vault');
});
