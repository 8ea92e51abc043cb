// The top bar at every text size and window width: each control is on
// screen, is what a pointer at its centre hits, and does its job when clicked
// there; the palette button keeps its 220 px; labels give way before any
// control, and at the default size the organisation and project read whole.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { withProbe } from './harness';
import { openWorkspace, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();

type Check = (page: Page) => Promise<void>;

const closes = (box: string): Check => async (page) => {
  await page.waitForSelector(box);
  await page.keyboard.press('Escape');
  await page.waitForSelector(box, { state: 'detached' });
};
const pressed = (label: string): Check => async (page) => {
  expect(await page.$eval(`button[aria-label="${label}"]`, (b) => b.getAttribute('aria-pressed'))).toBe('true');
};
const zoomNow = (page: Page) => page.evaluate(() => Number(document.documentElement.style.zoom));
// The bar refits in the frame after a change of size; measure after it.
const settled = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const setZoom = async (page: Page, z: number) => {
  await withProbe(page, (p, v) => p.workspace.setTextSize(v), z);
  await settled(page);
};

// Every control of the bar, and what a click on it does (then undone).
const controls: Array<{ name: string; sel: string; acts: Check }> = [
  {
    name: 'situation panel',
    sel: 'button[title="Situation panel"]',
    acts: async (page) => {
      await page.waitForSelector('.plx-situ');
      await page.click('.plx-situ button[title="Close"]');
      await page.waitForSelector('.plx-situ', { state: 'detached' });
    },
  },
  { name: 'organisation', sel: '.plx-tb-org', acts: closes('.plx-pop-org') },
  { name: 'project focus', sel: '.plx-tb-proj', acts: closes('.plx-pop-proj') },
  { name: 'just me', sel: 'button[aria-label="Just me"]', acts: pressed('Just me') },
  { name: 'everyone', sel: 'button[aria-label="Everyone"]', acts: pressed('Everyone') },
  { name: 'palette', sel: '.plx-tb-search', acts: closes('.cmdk') },
  { name: 'new', sel: '.plx-tb-new', acts: closes('.plx-pop-new') },
  {
    name: 'text size reset',
    sel: '.plx-zoom',
    acts: async (page) => {
      expect(await zoomNow(page)).toBe(1);
    },
  },
  { name: 'smaller text', sel: 'button[title="Smaller text"]', acts: async () => {} },
  { name: 'appearance', sel: '.plx-tb-theme', acts: closes('.plx-pop-theme') },
  { name: 'larger text', sel: 'button[title="Larger text"]', acts: async () => {} },
];

interface Place {
  x: number;
  y: number;
  hits: boolean;
  inside: boolean;
  cssWidth: number;
  disabled: boolean;
}

/** Where a control is and whether a pointer at its centre reaches it. */
function place(page: Page, sel: string): Promise<Place> {
  return page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const hit = document.elementFromPoint(x, y);
    const zoom = Number(document.documentElement.style.zoom) || 1;
    return {
      x,
      y,
      hits: !!hit && (hit === el || el.contains(hit)),
      inside: r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
      cssWidth: r.width / zoom,
      disabled: (el as HTMLButtonElement).disabled === true,
    };
  });
}

/** The control's place once the bar has stopped refitting: the same over two frames. */
async function steadyPlace(page: Page, sel: string): Promise<Place> {
  let at = await place(page, sel);
  for (let i = 0; i < 20; i++) {
    await settled(page);
    const again = await place(page, sel);
    if (again.x === at.x && again.y === at.y) return again;
    at = again;
  }
  return at;
}

const whole = (page: Page, sel: string) => page.$eval(sel, (e) => e.scrollWidth <= e.clientWidth);

describe('top bar reach', () => {
  for (const width of [900, 1100, 1360]) {
    it(`at ${width} px wide, from 100 % to 160 %, every control is visible, on top and working`, async () => {
      const page = await openWorkspace(rig);
      await page.setViewportSize({ width, height: 600 });
      // A focused project, so both labels are long.
      await page.click('.plx-tb-proj');
      await page.click('.plx-pop-proj .plx-pop-row:has-text("Atlas launch")');
      await waitForText(page, '.plx-tb-org', 'Northwind Studio');
      await settled(page);
      expect([await whole(page, '.plx-tb-org .plx-tb-text'), await whole(page, '.plx-tb-proj .plx-tb-text')]).toEqual([true, true]);

      for (let step = 0; step <= 6; step++) {
        const zoom = Math.round((1 + step / 10) * 100) / 100;
        expect(await zoomNow(page)).toBe(zoom);
        for (const c of controls) {
          const at = await steadyPlace(page, c.sel);
          expect({ control: c.name, zoom, hits: at.hits, inside: at.inside }).toEqual({ control: c.name, zoom, hits: true, inside: true });
          if (c.name === 'palette') expect(at.cssWidth, `palette at ${zoom}`).toBeGreaterThanOrEqual(219.5);
          if (c.name === 'larger text') {
            if (zoom < 1.6) {
              await page.mouse.click(at.x, at.y);
              expect(await zoomNow(page)).toBe(Math.round((zoom + 0.1) * 100) / 100);
              await settled(page);
            } else expect(at.disabled).toBe(true);
            continue;
          }
          await page.mouse.click(at.x, at.y);
          await c.acts(page);
          if (c.name === 'text size reset') await setZoom(page, zoom);
          if (c.name === 'smaller text') {
            expect(await zoomNow(page)).toBe(Math.round((zoom - 0.1) * 100) / 100);
            await setZoom(page, zoom);
          }
        }
        // The presence panel never reaches over the bar.
        const [barRight, panelLeft] = await page.evaluate(() => [
          document.querySelector('.plx-topbar')!.getBoundingClientRect().right,
          document.querySelector('.plx-presence')!.getBoundingClientRect().left,
        ]);
        expect(barRight).toBeLessThanOrEqual(panelLeft + 0.5);
      }
      await page.close();
    });
  }
});
