// The real program drawn without a compositor, where backdrop filters draw
// nothing: the shell marks the page's root before the first paint, and the
// drawer, the popovers and the palette are opaque, so nothing of the page
// shows through the open drawer.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();
const had = process.env.LYRVAN_GPU;
beforeAll(() => {
  process.env.LYRVAN_GPU = 'off';
});
afterAll(() => {
  if (had === undefined) delete process.env.LYRVAN_GPU;
  else process.env.LYRVAN_GPU = had;
});

/** The alpha of a computed colour ("rgb(…)" is opaque). */
const alpha = (colour: string) => {
  const m = /^rgba?\(([^)]*)\)$/.exec(colour.trim());
  if (!m) return Number.NaN;
  const parts = m[1].split(/[\s,/]+/).filter(Boolean);
  return parts.length > 3 ? Number(parts[3]) : 1;
};

/** How many pixels of the box X, Y, W, H differ between two PNGs. */
function differing(a: string, b: string, [x, y, w, h]: number[]): number {
  const crop = `${Math.round(w)}x${Math.round(h)}+${Math.round(x)}+${Math.round(y)}`;
  try {
    execFileSync('compare', ['-metric', 'AE', '-fuzz', '3%', `${a}[${crop}]`, `${b}[${crop}]`, 'null:'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 20_000 });
    return 0;
  } catch (e) {
    return Number(String((e as { stderr?: string }).stderr ?? '').trim().split(/\s/)[0]);
  }
}

const settled = (sel: string) => {
  const el = document.querySelector(sel);
  return !!el && el.getAnimations().every((a) => a.playState !== 'running');
};

it('marks the root, keeps the drawer, popovers and palette opaque, and hides the page behind the open drawer', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.find('.plx-shell .plx-topbar');
  expect(await app.evaluate(() => document.documentElement.classList.contains('plx-no-compositing'))).toBe(true);
  await app.waitFor('Home to load', () => !!document.querySelector('.hm-headline') && !document.querySelector('.hm-root')?.textContent?.includes('Loading'), []);

  await app.click('button[title="Situation panel"]');
  await app.find('.plx-situ');
  await app.waitFor('the drawer to stop sliding', settled, ['.plx-situ']);
  const drawer = await app.evaluate(() => {
    const el = document.querySelector('.plx-situ')!;
    const r = el.getBoundingClientRect();
    return { bg: getComputedStyle(el).backgroundColor, box: [r.left, r.top, r.width - 1, r.height] };
  });
  expect(alpha(drawer.bg)).toBe(1);

  const withPage = await app.screenshot('drawer-open');
  await app.evaluate(() => {
    const hide = document.createElement('style');
    hide.id = 'hide-page';
    hide.textContent = '.plx-mainrow { visibility: hidden !important; }';
    document.head.append(hide);
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(null))));
  });
  const withoutPage = await app.screenshot('drawer-open-page-hidden');
  // Hiding the page changes the window beside the drawer, and inside it no
  // more than a stray edge pixel (the page's text behind it would be thousands).
  const [x, y, w, h] = drawer.box as number[];
  expect(differing(withPage, withoutPage, [x + w + 20, y, 400, h])).toBeGreaterThan(1000);
  expect(differing(withPage, withoutPage, [x, y, w, h])).toBeLessThan(20);
  await app.evaluate(() => document.getElementById('hide-page')!.remove());
  await app.click('.plx-scrim');
  await app.gone('.plx-situ');

  await app.click('.plx-tb-theme');
  await app.find('.plx-pop');
  expect(alpha(await app.evaluate(() => getComputedStyle(document.querySelector('.plx-pop')!).backgroundColor))).toBe(1);
  await app.press('Escape');

  await app.press('Control+k');
  await app.find('.cmdk-input:focus');
  expect(alpha(await app.evaluate(() => getComputedStyle(document.querySelector('.cmdk')!).backgroundColor))).toBe(1);
});
