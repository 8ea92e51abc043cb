// Room for every surface, in the built page against the local service: at
// each window size and text size the surface's main content keeps 420 CSS
// pixels (or has the column to itself), nothing scrolls sideways as a page,
// every control a user can see is what a pointer at its centre hits, and typed
// text stays in view; folded panes open over the content from their toggle and
// close again; a document that cannot sit beside the surface lies over it and
// gives the surface back as it was; text-size steps keep their button under
// the pointer; tabs keep their names readable and the active one in view.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { groundedAnswer } from '../fake-service/fixtures/ask-streams.mjs';
import { writePdf } from '../fake-service/pdf-writer.mjs';
import * as fx from '../fake-service/viewer-fixtures.mjs';
import { waitFor, withProbe } from './harness';
import { readRoom, roomFaults, type Reading, type RoomQuery } from './room-reading';
import { openWorkspace, text, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const SHOTS = process.env.LYRVAN_ROOM_SHOTS ?? '';

const QUESTION = 'And who signs off the desktop date?';
const NOTE_WORDS = ' before Friday';
const RESEARCH_WORDS = 'Compare that with last quarter';

/**
 * Waits until the watched boxes stay the same over two frames after a change
 * (the room rule applies a measurement in the frame after it was taken).
 */
async function settled(page: Page, watch: string): Promise<void> {
  let last = '';
  for (let i = 0; i < 30; i++) {
    const now = await page.evaluate(
      (sel) =>
        new Promise<string>((done) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() =>
              done([...document.querySelectorAll(sel)].map((e) => JSON.stringify(e.getBoundingClientRect())).join()),
            ),
          ),
        ),
      watch,
    );
    if (now === last && i >= 2) return;
    last = now;
  }
}

async function ask(page: Page): Promise<void> {
  rig.svc.chat.scripts.push(groundedAnswer());
  await page.fill('.ask-input', 'What did we decide about the launch?');
  await page.press('.ask-input', 'Enter');
  await waitFor(async () => (await text(page, '.ask-live')) === 'Answer ready.', 10_000, 'the answer');
  await page.waitForSelector('aside.viewer-canvas .viewer-host.is-ready');
  await page.fill('.ask-input', QUESTION);
}

interface Case extends RoomQuery {
  name: string;
  route: string;
  arrange?: (page: Page) => Promise<void>;
}

const planView = (label: string, main: string): Case => ({
  name: `Plan's ${label}`,
  route: '/plan',
  main: '.ps-root',
  arrange: async (p) => {
    // The drawer of the case before lies over the view switch.
    if (await p.$('.pd-root')) await p.keyboard.press('Escape');
    await p.waitForSelector('.pd-root', { state: 'detached' });
    await p.click(`.ps-view[title="${label}"]`);
    await p.waitForSelector(main);
  },
});

// The cases share one page, each reached through the address; the ones that
// open a document come last, and the document is closed before the next.
const cases: Case[] = [
  { name: 'Home', route: '/home', main: '.hm-root', arrange: (p) => waitForText(p, '.hm-headline', /^Good /) },
  {
    name: 'Files with a preview',
    route: '/files',
    main: '.fl3-main',
    arrange: async (p) => {
      await p.click('[data-folder="files"] .fl3-nodebtn');
      await p.click('tr[data-fpath="files/config.yaml"]');
      await p.waitForSelector('.fl3-previewpane .fl3-preview-text');
    },
  },
  {
    name: 'Notes with a note open',
    route: '/notes?path=notes/welcome.md',
    main: '.nt3-right',
    arrange: async (p) => {
      const last = p.locator('.np-body .bn-editable', { hasText: 'Review the launch risks' });
      await last.click();
      await p.keyboard.press('End');
      await p.keyboard.type(NOTE_WORDS);
    },
    typed: { within: '.np-body', text: `Review the launch risks #launch${NOTE_WORDS}` },
  },
  { name: 'a list', route: '/lists?id=reading', main: '.ls3-surface', arrange: (p) => p.locator('.ls3-title-in').waitFor() },
  {
    name: "Plan's List with the drawer",
    route: '/plan',
    main: '.ps-root',
    arrange: async (p) => {
      await p.click('.pl-row >> nth=0');
      await p.waitForSelector('.pd-root');
    },
    covers: ['.pd-root', '.pd-shade'],
  },
  planView('Board', '.pb-board'),
  planView('Table', '.pt-root'),
  planView('Gantt', '.pg-ruler'),
  {
    name: 'Research with a cited session',
    route: '/research?new=1',
    main: '.rs-main',
    arrange: async (p) => {
      rig.svc.chat.scripts.push(groundedAnswer());
      await p.fill('.rs-ask-input', 'What did we decide about the launch?');
      await p.press('.rs-ask-input', 'Enter');
      await p.waitForSelector('.rs-src');
      await p.waitForSelector('.rs-followup');
      await p.fill('.rs-composer-input', RESEARCH_WORDS);
    },
    typed: { field: '.rs-composer-input', value: RESEARCH_WORDS },
  },
  { name: 'the meetings library', route: '/meetings', main: '.ml-root', arrange: (p) => p.waitForSelector('.ml-row').then(() => {}) },
  {
    name: 'a meeting with its rail',
    route: '/meetings?id=mtg_atlas_weekly',
    main: '.mv-content',
    arrange: (p) => waitForText(p, '.mv-title', 'Atlas weekly'),
  },
  { name: 'Documents with the wizard', route: '/documents?new=1', main: '.doc-main', arrange: (p) => p.waitForSelector('.doc-wz-card').then(() => {}) },
  { name: 'Search with results', route: '/search?q=checklist', main: '.sr-main', chrome: 64, arrange: (p) => p.waitForSelector('.sr-item').then(() => {}) },
  { name: 'Memory with a session', route: '/sessions', main: '.w3-ses__detail', chrome: 64, arrange: (p) => p.waitForSelector('.w3-msg .w3md').then(() => {}) },
  { name: 'Reports', route: '/reports', main: '.w3-rep__scroll', chrome: 64, arrange: (p) => waitForText(p, '.w3-rep__pill', /^(active|quiet)$/) },
  {
    name: 'Ask with a cited answer and its document',
    route: '/ask',
    main: '.ask-center',
    arrange: async (p) => {
      await waitForText(p, '.ask-model-name', 'Pallix Large');
      await ask(p);
    },
    typed: { field: '.ask-input', value: QUESTION },
  },
  {
    name: 'Files with a preview and a document',
    route: '/files?path=files/budget.csv',
    main: '.fl3-main',
    arrange: async (p) => {
      await p.waitForSelector('aside.viewer-canvas .viewer-host.is-ready');
      await p.waitForSelector('.fl3-previewpane .fl3-preview-text', { state: 'attached' });
    },
  },
];

const windows = [
  [900, 600],
  [1100, 800],
  [1360, 900],
  [1920, 1080],
] as const;
const zooms = [1, 1.3, 1.6];

/**
 * One case in one round trip: the text size set, the boxes left to settle
 * (the room rule applies a measurement in the frame after it was taken),
 * then the reading, by the `readRoom` the page was given.
 */
function readCase(page: Page, zoom: number, c: Case): Promise<Reading> {
  const q: RoomQuery = { main: c.main, chrome: c.chrome, covers: c.covers, typed: c.typed ?? null };
  return withProbe(
    page,
    async (p, a) => {
      p.workspace.setTextSize(a.zoom);
      const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));
      let last = '';
      for (let i = 0; i < 60; i++) {
        await frame();
        const now = [...document.querySelectorAll(a.watch)].map((e) => JSON.stringify(e.getBoundingClientRect())).join();
        if (now === last && i >= 3) break;
        last = now;
      }
      return (window as unknown as { readRoom: (q: RoomQuery) => Reading }).readRoom(a.q);
    },
    { zoom, q, watch: `${c.main}, aside.viewer-canvas, .plx-topbar` },
  );
}

describe('room at every window and text size', () => {
  let page: Page;
  beforeAll(async () => {
    page = await openWorkspace(rig, { clock: false });
    await page.evaluate(`window.readRoom = ${readRoom.toString()}`);
  });
  afterAll(() => page?.close());

  it.each(cases)('$name', async (c) => {
    const close = page.locator('button[title="Close canvas"]');
    if (await close.count()) await close.click();
    await page.waitForSelector('aside.viewer-canvas', { state: 'detached' });
    await page.setViewportSize({ width: 1360, height: 900 });
    await withProbe(page, (p) => p.workspace.setTextSize(1));
    await page.evaluate((r) => (location.hash = '#' + r), c.route);
    await page.waitForSelector(c.main);
    await c.arrange?.(page);
    const faults: string[] = [];
    for (const [width, height] of windows) {
      for (const zoom of zooms) {
        await page.setViewportSize({ width, height });
        const r = await readCase(page, zoom, c);
        faults.push(...roomFaults(`${width}×${height} at ${zoom * 100} %`, r));
        if (SHOTS) await page.screenshot({ path: `${SHOTS}/${c.name.replace(/\W+/g, '-')}-${width}-${zoom * 100}.png` });
      }
    }
    expect(faults, `${c.name}:\n${faults.join('\n')}`).toEqual([]);
  });
});

/** The boxes of two elements overlap. */
const overlapping = (page: Page, a: string, b: string) =>
  page.evaluate(([x, y]) => {
    const p = document.querySelector(x)!.getBoundingClientRect();
    const q = document.querySelector(y)!.getBoundingClientRect();
    return p.width > 0 && q.width > 0 && p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
  }, [a, b] as const);
/** What a pointer at the element's centre hits lies inside `within`. */
const hitsWithin = (page: Page, sel: string, within: string) =>
  page.$eval(
    sel,
    (el, w) => {
      const r = el.getBoundingClientRect();
      return !!document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest(w);
    },
    within,
  );

describe('folding', () => {
  const folds = [
    {
      name: 'the Notes folders beside an open note, closed with Escape',
      route: '/notes?path=notes/welcome.md',
      size: { width: 1100, height: 800 },
      ready: '.np-body .bn-editable',
      toggle: 'Folders and notes',
      pane: '[data-room-pane="tree"]',
      main: '.nt3-right',
      inPane: '.nt3-left .w3-node',
      close: (page: Page) => page.keyboard.press('Escape'),
    },
    {
      name: 'the Files tree beside a document, closed by a press on the table',
      route: '/files?path=files/budget.csv',
      size: { width: 1200, height: 800 },
      ready: 'aside.viewer-canvas .viewer-host.is-ready',
      toggle: 'Folder tree',
      pane: '[data-room-pane="tree"]',
      main: '.fl3-main',
      inPane: '.fl3-treepane .fl3-nodebtn',
      // A press on the table beside the pane.
      close: async (page: Page) => {
        const box = (await page.locator('.fl3-main .fl3-list').boundingBox())!;
        await page.mouse.click(box.x + box.width - 16, box.y + 20);
      },
    },
  ];
  it.each(folds)('$name: the toggle opens it over the main content, in working order', async (f) => {
    const page = await openWorkspace(rig, { route: f.route, clock: false });
    await page.setViewportSize(f.size);
    await page.waitForSelector(f.ready);
    await settled(page, f.main);
    const toggle = page.getByRole('button', { name: f.toggle });
    await toggle.waitFor();
    expect(await page.isVisible(f.inPane)).toBe(false);
    await toggle.click();
    expect(await toggle.getAttribute('aria-expanded')).toBe('true');
    await page.waitForSelector(f.inPane);
    expect(await overlapping(page, f.pane + ' > *', f.main)).toBe(true);
    expect(await hitsWithin(page, f.inPane, f.pane)).toBe(true);
    // A press inside the pane keeps it open.
    await page.click(f.inPane);
    expect(await page.isVisible(f.inPane)).toBe(true);
    await f.close(page);
    await page.waitForSelector(f.inPane, { state: 'hidden' });
    expect(await toggle.getAttribute('aria-expanded')).toBe('false');
    // Room enough again: the pane is back in the row and the toggle goes.
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForSelector(f.inPane);
    await toggle.waitFor({ state: 'detached' });
    expect(await overlapping(page, f.pane + ' > *', f.main)).toBe(false);
    await page.close();
  });

  it('a document opened at 900 px lies over the surface; closing it shows the surface as it was', async () => {
    const page = await openWorkspace(rig, { route: '/ask', clock: false });
    await page.setViewportSize({ width: 900, height: 600 });
    await waitForText(page, '.ask-model-name', 'Pallix Large');
    await ask(page);
    await page.click('button[title="Close canvas"]');
    await page.waitForSelector('aside.viewer-canvas', { state: 'detached' });
    await page.fill('.ask-input', QUESTION);
    await page.$eval('.ask-root', (el) => ((el as unknown as { mark: number }).mark = 7));

    await withProbe(page, (p) => p.viewer.openDocument('notes/welcome.md'));
    await page.waitForSelector('aside.viewer-canvas .viewer-host.is-ready');
    const [canvas, center] = await page.evaluate(() =>
      ['aside.viewer-canvas', '.plx-center'].map((s) => {
        const r = document.querySelector(s)!.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height].map(Math.round);
      }),
    );
    expect(canvas).toEqual(center);
    expect(await hitsWithin(page, '.ask-input', 'aside.viewer-canvas')).toBe(true);
    expect(await page.$('.resizer-canvas')).toBe(null);

    await page.click('button[title="Close canvas"]');
    await page.waitForSelector('aside.viewer-canvas', { state: 'detached' });
    expect(await hitsWithin(page, '.ask-input', '.ask-composer')).toBe(true);
    expect(await page.inputValue('.ask-input')).toBe(QUESTION);
    expect(await page.$$eval('.ask-turn', (t) => t.length)).toBe(2);
    expect(await page.$eval('.ask-root', (el) => (el as unknown as { mark?: number }).mark)).toBe(7);
    await page.close();
  });
});

describe('the canvas handle', () => {
  it('widens the canvas only as far as the surface keeps 420 px, and narrows it from where it is drawn', async () => {
    const page = await openWorkspace(rig, { clock: false });
    await withProbe(page, (p) => p.viewer.openDocument('notes/welcome.md'));
    await page.waitForSelector('aside.viewer-canvas .viewer-host.is-ready');
    const width = (sel: string) => page.$eval(sel, (e) => (e as HTMLElement).offsetWidth);
    const handle = (await page.locator('.resizer-canvas').boundingBox())!;
    const y = handle.y + 200;
    await page.mouse.move(handle.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(handle.x - 700, y, { steps: 4 });
    await page.mouse.up();
    // 1016 px of column at 1360: Home keeps 420, the handle 4.
    await waitFor(async () => (await width('aside.viewer-canvas')) === 592, 5_000, 'the canvas at 592 px');
    expect(await width('.hm-root')).toBe(420);
    // Dragged back from there, it follows the pointer at once.
    const again = (await page.locator('.resizer-canvas').boundingBox())!;
    await page.mouse.move(again.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(again.x + 102, y, { steps: 4 });
    await page.mouse.up();
    await waitFor(async () => (await width('aside.viewer-canvas')) === 492, 5_000, 'the canvas at 492 px');
    await page.close();
  });
});

describe('documents in the canvas', () => {
  const docs = [
    { name: 'a Word file', path: 'docs/room-report.docx', body: () => fx.wordDocument(), page: '.viewer-doc.docx-wrapper > section.docx', scroller: '.viewer-doc-scroll' },
    { name: 'a PDF page', path: 'docs/room-report.pdf', body: async () => writePdf({ pages: [['Room report']] }), page: '.viewer-pdf-page', scroller: '.viewer-pdf' },
  ];
  it.each(docs)('$name scrolls from its left edge when wider than the canvas and is centred when narrower', async (d) => {
    rig.svc.data.vault.org_northwind[d.path] = { content: await d.body(), modified: new Date().toISOString() };
    const page = await openWorkspace(rig, { clock: false });
    await withProbe(page, (p, path) => p.viewer.openDocument(path), d.path);
    await page.waitForSelector('aside.viewer-canvas .viewer-host.is-ready');
    const place = () =>
      page.evaluate(([sel, box]) => {
        const root = document.querySelector('.viewer-roots > .viewer-canvas:not([hidden])')!;
        const scroller = root.querySelector(box)!;
        const shown = root.querySelector(sel)!.getBoundingClientRect();
        const s = scroller.getBoundingClientRect();
        return { wider: shown.width > s.width, left: Math.round(shown.left - s.left), right: Math.round(s.right - shown.right), scrollLeft: scroller.scrollLeft };
      }, [d.page, d.scroller] as const);
    await waitFor(async () => (await place()).wider, 10_000, 'the page wider than the canvas');
    const wide = await place();
    expect({ left: wide.left >= 0, scrollLeft: wide.scrollLeft }).toEqual({ left: true, scrollLeft: 0 });
    // Zoomed out to a quarter, the page is narrower than the canvas and stands in its middle.
    for (let i = 0; i < 8; i++) await page.click('aside.viewer-canvas button[title="Zoom out"]');
    await waitFor(async () => !(await place()).wider, 10_000, 'the page narrower than the canvas');
    const narrow = await place();
    expect(Math.abs(narrow.left - narrow.right)).toBeLessThanOrEqual(12);
    await page.close();
  });
});

describe('text size', () => {
  it('two clicks on A+ in a row raise the text size twice, at every window width', async () => {
    const page = await openWorkspace(rig, { clock: false });
    for (const width of [900, 1100, 1360]) {
      await page.setViewportSize({ width, height: 700 });
      for (const start of [1, 1.3]) {
        await withProbe(page, (p, z) => p.workspace.setTextSize(z), start);
        await settled(page, '.plx-topbar button');
        const at = await page.$eval('button[title="Larger text"]', (b) => {
          const r = b.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        });
        await page.mouse.click(at.x, at.y);
        await page.mouse.click(at.x, at.y);
        await settled(page, '.plx-topbar button');
        expect({ width, start, zoom: await page.evaluate(() => Number(document.documentElement.style.zoom)) }).toEqual({
          width,
          start,
          zoom: Math.round((start + 0.2) * 100) / 100,
        });
        expect(await page.$('.plx-pop-theme')).toBe(null);
        // The pointer gone, the buttons are back in their own places.
        await page.mouse.move(5, 400);
        expect(await page.$eval('.plx-textsize', (g) => (g as HTMLElement).style.transform)).toBe('');
      }
    }
    await page.close();
  });
});

describe('tabs', () => {
  it('workspace and viewer tabs keep their names readable, scroll sideways and keep the active one in view', async () => {
    const page = await openWorkspace(rig, { clock: false });
    await page.setViewportSize({ width: 900, height: 600 });
    for (const route of ['/ask', '/files', '/search', '/notes', '/lists', '/plan', '/projects']) {
      await page.evaluate((r) => (location.hash = '#' + r), route);
      await page.waitForSelector('.plx-tab.is-active');
      await settled(page, '.plx-tab.is-active');
      const seen = await page.$eval('.plx-tab.is-active', (tab) => {
        const row = tab.parentElement!.getBoundingClientRect();
        const r = tab.getBoundingClientRect();
        const label = tab.querySelector<HTMLElement>('.plx-tab-main > span:last-child')!;
        return { inRow: r.left >= row.left - 1 && r.right <= row.right + 1, whole: label.scrollWidth <= label.clientWidth };
      });
      expect({ route, ...seen }).toEqual({ route, inRow: true, whole: true });
    }

    // Eight documents in a canvas at its narrowest beside Home.
    await page.setViewportSize({ width: 1150, height: 800 });
    for (let i = 1; i <= 8; i++) {
      rig.svc.data.vault.org_northwind[`docs/quarterly-report-${i}.md`] = { content: Buffer.from(`# Report ${i}\n`), modified: new Date().toISOString() };
      await withProbe(page, (p, n) => p.viewer.openDocument(`docs/quarterly-report-${n}.md`), i);
      await waitForText(page, '.viewer-tab.is-active .viewer-tab-title', `quarterly-report-${i}.md`);
      await settled(page, '.viewer-tab.is-active');
      const seen = await page.$eval('.viewer-tab.is-active', (tab) => {
        const strip = tab.parentElement!.getBoundingClientRect();
        const r = tab.getBoundingClientRect();
        const title = tab.querySelector<HTMLElement>('.viewer-tab-title')!;
        const zoom = Number(document.documentElement.style.zoom) || 1;
        // At least eight characters of the name show.
        const probe = document.createElement('span');
        probe.textContent = (title.textContent ?? '').slice(0, 8);
        probe.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap';
        title.appendChild(probe);
        const eight = probe.getBoundingClientRect().width;
        probe.remove();
        return { inStrip: r.left >= strip.left - 1 && r.right <= strip.right + 1, readable: title.getBoundingClientRect().width / zoom >= eight / zoom - 0.5 };
      });
      expect({ i, ...seen }).toEqual({ i, inStrip: true, readable: true });
    }
    await page.close();
  });
});
