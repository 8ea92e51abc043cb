// The document viewer in the canvas beside the surface, in the built page
// against the local service: documents opened through `openDocument` and the
// command palette, its tabs, toolbar, side panel and state panels, the canvas
// handle, the window events and the document window.
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { measure, openWorkspace, text, texts, useRig, waitForText, TOKEN } from './workspace-root-helpers';
import { needlePages, writePdf } from '../fake-service/pdf-writer.mjs';
import * as fx from '../fake-service/viewer-fixtures.mjs';

const rig = useRig();
// A tab left open by a failed test (its clock paused) must not hold the next ones.
afterEach(async () => {
  for (const p of rig.browser.context.pages()) await p.close().catch(() => {});
});
const vault = () => rig.svc.data.vault.org_northwind;
function put(path: string, body: Buffer | string): void {
  vault()[path] = { content: Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8'), modified: new Date().toISOString() };
}

/** Three pages, "needle" three times on page 2, and an outline. */
const NEEDLE_PDF = () =>
  writePdf({
    pages: [['Opening page'], ['needle one', 'needle two', 'needle three'], ['Closing page']],
    outline: [{ title: 'Opening', page: 1 }, { title: 'Middle', page: 2 }],
  });

const request = (page: Page, path: string, place: Record<string, unknown> = {}) =>
  withProbe(page, (p, a) => p.viewer.openDocument(a.path, a.place), { path, place });
const phase = (page: Page) => page.$eval('.viewer-tab.is-active .viewer-tab-dot', (d) => d.getAttribute('data-phase')).catch(() => null);
const waitPhase = (page: Page, wanted: string) => waitFor(async () => (await phase(page)) === wanted, 15_000, `the phase "${wanted}"`);
const tabTitles = (page: Page) => texts(page, '.viewer-tab .viewer-tab-title');
const activeTitle = (page: Page) => text(page, '.viewer-tab.is-active .viewer-tab-title');
const hitMarks = (page: Page) => page.$$eval('.viewer-host mark.viewer-hit', (ms) => ms.length);
/** The top of a PDF page relative to its scroll container, once scrolling has stopped. */
const pageOffset = (page: Page, n: number) =>
  page.$$eval(`.viewer-roots > .viewer-canvas:not([hidden]) .viewer-pdf-page[data-page="${n}"]`, (els) => {
    const el = els[0];
    if (!el) return null;
    const scroller = el.closest('.viewer-pdf')!;
    return Math.round(el.getBoundingClientRect().top - scroller.getBoundingClientRect().top);
  });
/** Waits for page N at the top of the view; its frame may still be on its way while the document is built. */
const atTopOf = (page: Page, n: number) =>
  waitFor(async () => {
    const offset = await pageOffset(page, n);
    return offset !== null && Math.abs(offset) <= 20;
  }, 10_000, `page ${n} at the top`);

describe('document viewer', () => {
  it('shows the empty viewer, a blank then "Loading…" panel, an error with a working Retry, and an empty file', async () => {
    const page = await openWorkspace(rig);
    await withProbe(page, (p) => (p.viewer.tabs.canvasOpen.value = true));
    expect(await texts(page, 'aside.viewer-canvas .viewer-empty > *')).toEqual(['▤', 'Document Viewer', 'Open a file from Files or Ask to read, search, and cite it here.']);
    expect(await text(page, 'aside.viewer-canvas .viewer-canvas-title')).toBe('Document');

    put('docs/slow.md', '# Slow\n\nbody');
    const slow = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/vault/file', times: 1 });
    await page.clock.pauseAt(new Date('2026-03-02T09:31:00'));
    await request(page, 'docs/slow.md');
    await page.waitForSelector('.viewer-state-loading');
    expect(await text(page, '.viewer-state-loading')).toBe('');
    expect(await page.$$eval('.viewer-toolbar button[title^="Zoom"], .viewer-toolbar button[title="Reset zoom"]', (bs) => bs.map((b) => (b as HTMLButtonElement).disabled))).toEqual([true, true, true]);
    // The panel's timer starts with the first frame after it is drawn.
    await page.clock.runFor(280);
    expect(await text(page, '.viewer-state-loading')).toBe('');
    await page.clock.runFor(60);
    await waitForText(page, '.viewer-state-loading', 'Loading…');
    await page.clock.resume();
    slow.stop();
    await waitPhase(page, 'ready');
    expect(await page.$('.viewer-state')).toBe(null);

    await request(page, 'docs/missing.pdf');
    await waitPhase(page, 'error');
    expect(await text(page, '.viewer-state-error h3')).toBe('Couldn’t open this document');
    expect(await text(page, '.viewer-state-error .viewer-state-text')).toMatch(/^api 404: /);
    put('docs/missing.pdf', NEEDLE_PDF());
    // A request for a tab in "error" changes nothing: no load, no page.
    const loads = rig.svc.log.count('GET', '/api/mobile/vault/file');
    await request(page, 'docs/missing.pdf', { page: 2 });
    expect(await phase(page)).toBe('error');
    expect(rig.svc.log.count('GET', '/api/mobile/vault/file')).toBe(loads);
    await page.click('.viewer-state-error button:has-text("Retry")');
    await waitPhase(page, 'ready');
    expect(await tabTitles(page)).toEqual(['slow.md', 'missing.pdf']);
    expect(await page.$$eval('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-pdf-page', (ps) => ps.length)).toBe(3);

    put('docs/empty.txt', '');
    await request(page, 'docs/empty.txt');
    await waitPhase(page, 'empty');
    expect(await texts(page, '.viewer-state-empty > *')).toEqual(['◍', 'Empty file', 'There’s nothing to display for empty.txt.']);
    await page.close();
  });

  it('follows open requests: one tab a path, the page, the first hit without touching the field, and a request from before the workspace', async () => {
    put('docs/needles.pdf', NEEDLE_PDF());
    put('docs/other.md', '# Other\n\ntext');
    // The sign-in check is held, so the request below comes before the workspace mounts.
    const signIn = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/me', times: 1 });
    const page = await rig.browser.context.newPage();
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.addInitScript((token) => {
      localStorage.setItem('lyrvan.tok.access', token as string);
      localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
      localStorage.setItem('lyrvan.active.org', 'org_northwind');
    }, TOKEN);
    await page.goto(rig.site.url + '#/home');
    const early = await withProbe(page, (p) => {
      const shellUp = !!document.querySelector('.plx-shell');
      p.viewer.openDocument('docs/other.md');
      return shellUp;
    });
    expect(early).toBe(false);
    signIn.stop();
    await page.waitForSelector('aside.viewer-canvas .viewer-tab');
    await waitPhase(page, 'ready');
    expect(await tabTitles(page)).toEqual(['other.md']);

    // A page asked for while the file loads is shown once it is ready.
    const file = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/vault/file', times: 1 });
    await request(page, 'docs/needles.pdf', { page: 2 });
    await file.arrived(1);
    expect(await phase(page)).not.toBe('ready');
    file.stop();
    await waitPhase(page, 'ready');
    await atTopOf(page, 2);
    // The same path again: no second tab, the tab moves to page 3.
    await request(page, 'docs/other.md');
    await request(page, 'docs/needles.pdf', { page: 3 });
    expect(await tabTitles(page)).toEqual(['other.md', 'needles.pdf']);
    expect(await activeTitle(page)).toBe('needles.pdf');
    await atTopOf(page, 3);

    await request(page, 'docs/needles.pdf', { search: 'needle' });
    await waitFor(async () => (await page.$$('.viewer-host mark.viewer-hit.is-active')).length === 1, 10_000, 'the first hit marked');
    expect(await hitMarks(page)).toBe(3);
    expect(await page.$eval('.viewer-search', (i) => (i as HTMLInputElement).value)).toBe('');
    expect(await text(page, '.viewer-side-head')).toBe('Outline');
    expect(await page.$('.viewer-hit-count')).toBe(null);
    await page.close();
  });

  it('lists a long outline with every item\'s page, those found after the document shows too, and goes to the last', async () => {
    const count = 40;
    const outline = Array.from({ length: count }, (_, i) => ({ title: `Part ${i + 1}`, page: i + 1 }));
    put('docs/parts.pdf', writePdf({ pages: needlePages(count, { lines: 2, every: 2 }), treeKids: 16, outline }));
    const page = await openWorkspace(rig);
    await request(page, 'docs/parts.pdf');
    await waitPhase(page, 'ready');
    const all = outline.map((o) => String(o.page));
    await waitFor(async () => JSON.stringify(await texts(page, '.viewer-outline-row .viewer-side-page')) === JSON.stringify(all), 15_000, 'every outline row with its page');
    await page.click(`.viewer-outline-row:has-text("Part ${count}")`);
    await atTopOf(page, count);
    await page.close();
  });

  it('searches with a count, steps cyclically, lists results with pages, and drops overtaken answers', async () => {
    put('docs/needles.pdf', NEEDLE_PDF());
    const page = await openWorkspace(rig);
    await request(page, 'docs/needles.pdf');
    await waitPhase(page, 'ready');
    // A page wider than the view starts at its left edge, within scroll reach.
    expect(await page.$eval('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-pdf', (scroller) => {
      const first = scroller.querySelector('.viewer-pdf-page')!.getBoundingClientRect();
      return { wider: first.width > scroller.clientWidth, left: first.left >= scroller.getBoundingClientRect().left };
    })).toEqual({ wider: true, left: true });
    expect(await texts(page, '.viewer-outline-row .viewer-side-title')).toEqual(['Opening', 'Middle']);
    await page.fill('.viewer-search', 'needle');
    await waitForText(page, '.viewer-hit-count', '1/3');
    expect(await text(page, '.viewer-side-head')).toBe('Results · 3');
    expect(await texts(page, '.viewer-hit-row .viewer-side-page')).toEqual(['p2', 'p2', 'p2']);
    for (let i = 0; i < 3; i++) await page.click('button[title="Next match"]');
    expect(await text(page, '.viewer-hit-count')).toBe('1/3');
    await page.click('button[title="Previous match"]');
    expect(await text(page, '.viewer-hit-count')).toBe('3/3');
    expect(await page.$eval('mark.viewer-hit.is-active', (m) => m.getAttribute('data-hit-id'))).toBe('hit-2-2');
    await page.click('.viewer-hit-row >> nth=1');
    expect(await text(page, '.viewer-hit-count')).toBe('2/3');
    await page.fill('.viewer-search', '');
    await waitFor(async () => (await hitMarks(page)) === 0, 5_000, 'no marks');
    expect(await text(page, '.viewer-side-head')).toBe('Outline');

    // Searches answered out of order: "nee", "needle", then a cleared field.
    await withProbe(page, (p) => {
      const tab = p.viewer.tabs.activeTab();
      const search = tab.controller.search.bind(tab.controller);
      const held: Array<() => void> = [];
      (window as unknown as { __held: Array<() => void> }).__held = held;
      let count = 0;
      tab.controller.search = (t: string) =>
        count++ < 3 ? new Promise((resolve) => held.push(() => search(t).then(resolve))) : search(t);
    });
    for (const typed of ['nee', 'needle', '']) await page.fill('.viewer-search', typed);
    const release = (i: number) => page.evaluate((n) => (window as unknown as { __held: Array<() => void> }).__held[n](), i);
    await release(1);
    await release(2);
    await release(0);
    await waitFor(async () => (await hitMarks(page)) === 0 && (await page.$('.viewer-hit-count')) === null, 5_000, 'no marks and no results');
    await page.clock.runFor(100);
    expect(await hitMarks(page)).toBe(0);
    expect(await text(page, '.viewer-side-head')).toBe('Outline');
    await page.close();
  });

  it('zooms in steps, goes to a typed page, toggles the raw view of markdown, and keeps each tab\'s search and raw view', async () => {
    put('docs/needles.pdf', NEEDLE_PDF());
    put('docs/readme.md', '# Readme\n\nneedle and needle\n');
    const page = await openWorkspace(rig);
    await request(page, 'docs/needles.pdf');
    await waitPhase(page, 'ready');
    const zoom = () => text(page, '.viewer-zoom-label');
    await page.click('button[title="Zoom in"]');
    await waitForText(page, '.viewer-zoom-label', '110%');
    await page.click('button[title="Reset zoom"]');
    expect(await zoom()).toBe('100%');
    await withProbe(page, (p) => p.viewer.tabs.activeTab().controller.setZoom(0.3));
    await page.click('button[title="Zoom out"]');
    await waitForText(page, '.viewer-zoom-label', '25%');
    await page.click('button[title="Reset zoom"]');
    expect(await text(page, '.viewer-page-count')).toBe('/ 3');
    expect(await page.$eval('.viewer-page-input', (i) => [i.getAttribute('placeholder'), i.getAttribute('inputmode')])).toEqual(['Pg', 'numeric']);
    expect(await page.$('button[title="Toggle raw source"]')).toBe(null);
    await page.fill('.viewer-page-input', '3');
    await page.press('.viewer-page-input', 'Enter');
    await atTopOf(page, 3);
    await page.fill('.viewer-search', 'needle');
    await waitForText(page, '.viewer-hit-count', '1/3');

    await request(page, 'docs/readme.md');
    await waitPhase(page, 'ready');
    expect(await page.$('.viewer-page-input')).toBe(null);
    expect(await page.$eval('.viewer-search', (i) => (i as HTMLInputElement).value)).toBe('');
    await page.click('button[title="Toggle raw source"]');
    expect(await page.$eval('button[title="Toggle raw source"]', (b) => b.classList.contains('is-active'))).toBe(true);
    expect(await page.isVisible('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-raw')).toBe(true);
    await page.fill('.viewer-search', 'needle');
    await waitForText(page, '.viewer-hit-count', '1/2');

    await page.click('.viewer-tab:has-text("needles.pdf")');
    expect(await page.$eval('.viewer-search', (i) => (i as HTMLInputElement).value)).toBe('needle');
    expect(await text(page, '.viewer-hit-count')).toBe('1/3');
    await page.click('.viewer-tab:has-text("readme.md")');
    expect(await text(page, '.viewer-hit-count')).toBe('1/2');
    expect(await page.$eval('button[title="Toggle raw source"]', (b) => b.classList.contains('is-active'))).toBe(true);
    await page.close();
  });

  it('closes tabs, resizes and hides the canvas, dispatches the window events, and opens from the palette', async () => {
    for (const n of ['a', 'b', 'c']) put(`docs/${n}.md`, `# ${n}\n\nbody of ${n}`);
    const page = await openWorkspace(rig);
    for (const n of ['a', 'b', 'c']) await request(page, `docs/${n}.md`);
    await page.click('.viewer-tab:has-text("a.md")');
    await page.click('.viewer-tab:has-text("a.md") .viewer-tab-close');
    expect([await tabTitles(page), await activeTitle(page)]).toEqual([['b.md', 'c.md'], 'c.md']);
    await request(page, 'docs/a.md');
    await page.click('.viewer-tab:has-text("b.md")');
    await page.click('.viewer-tab:has-text("c.md") .viewer-tab-close');
    expect([await tabTitles(page), await activeTitle(page)]).toEqual([['b.md', 'a.md'], 'b.md']);
    expect(await page.$eval('.viewer-tab.is-active', (t) => [t.getAttribute('role'), t.getAttribute('aria-selected'), t.getAttribute('title')])).toEqual(['tab', 'true', 'docs/b.md']);

    // A window wide enough that Home keeps its room beside a canvas at its widest.
    await page.setViewportSize({ width: 1920, height: 900 });
    await waitFor(async () => (await measure(page, '.plx-center')).width === 1576, 5_000, 'the wide window');
    const handle = await measure(page, '.resizer-canvas');
    expect(await page.$eval('.resizer-canvas', (h) => [h.getAttribute('role'), h.getAttribute('aria-orientation')])).toEqual(['separator', 'vertical']);
    expect((await measure(page, 'aside.viewer-canvas')).width).toBe(560);
    const x = handle.left + handle.width / 2;
    const y = handle.top + 200;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 700, y, { steps: 4 });
    await page.mouse.up();
    expect((await measure(page, 'aside.viewer-canvas')).width).toBe(900);
    const again = await measure(page, '.resizer-canvas');
    await page.mouse.move(again.left + 2, y);
    await page.mouse.down();
    await page.mouse.move(again.left + 800, y, { steps: 4 });
    await page.mouse.up();
    expect((await measure(page, 'aside.viewer-canvas')).width).toBe(360);

    await page.evaluate(() => {
      const seen: Array<[string, unknown]> = [];
      (window as unknown as { __events: typeof seen }).__events = seen;
      for (const name of ['lyrvan:viewer:add-to-context', 'lyrvan:viewer:reveal', 'lyrvan:viewer:export']) {
        window.addEventListener(name, (e) => seen.push([name, (e as CustomEvent).detail]));
      }
    });
    for (const t of ['Add to chat context', 'Reveal in Files', 'Export']) await page.click(`button[title="${t}"]`);
    expect(await page.evaluate(() => (window as unknown as { __events: unknown }).__events)).toEqual([
      ['lyrvan:viewer:add-to-context', { path: 'docs/b.md', text: 'b\n\nbody of b' }],
      ['lyrvan:viewer:reveal', { path: 'docs/b.md' }],
      ['lyrvan:viewer:export', { path: 'docs/b.md' }],
    ]);
    expect(await page.$('button[title="Open in new window"]')).toBe(null);

    await page.click('button[title="Close canvas"]');
    expect(await page.$('aside.viewer-canvas')).toBe(null);
    // The palette's file rows open documents through the same request.
    await page.keyboard.press('Control+k');
    await page.keyboard.type('budget.csv');
    await page.click('.cmdk-item:has(.cmdk-item-folder):has-text("budget.csv")');
    await page.waitForSelector('aside.viewer-canvas');
    expect(await tabTitles(page)).toEqual(['b.md', 'a.md', 'budget.csv']);
    await waitPhase(page, 'ready');
    await page.close();
  });

  it('opens the document window through the shell, and a page started with "?viewer=" shows its document', async () => {
    put('docs/deck notes.md', '# Deck notes\n\nbody');
    const page = await rig.browser.context.newPage();
    await page.emulateMedia({ reducedMotion: 'reduce' });
    // A stand-in bridge for this tab alone: the credential store holds the token.
    await page.addInitScript((token) => {
      if (window !== window.top) return;
      const calls: Array<[string, unknown]> = [];
      const kv: Record<string, string> = { 'lyrvan.tok.access': token as string, 'lyrvan.tok.expires_at': String(Date.now() + 864e5) };
      localStorage.setItem('lyrvan.active.org', 'org_northwind');
      Object.assign(window, { __calls: calls });
      Object.defineProperty(window, '__LYRVAN_IPC__', {
        value: {
          invoke: async (cmd: string, args: Record<string, unknown>) => {
            calls.push([cmd, args]);
            if (cmd === 'kv_get') return kv[String(args.key)] ?? null;
            if (cmd === 'plugin:event|listen') return 1;
            if (cmd === 'plugin:deep-link|get_current') return null;
            return null;
          },
          callback: () => 1,
          uncallback: () => {},
        },
      });
    }, TOKEN);
    await page.goto(rig.site.url + '?viewer=' + encodeURIComponent('docs/deck notes.md') + '#/home');
    await page.waitForSelector('aside.viewer-canvas .viewer-tab');
    await waitPhase(page, 'ready');
    expect(await tabTitles(page)).toEqual(['deck notes.md']);
    const tabId = await page.$eval('.viewer-tab.is-active', (t) => t.getAttribute('data-tab-id'));
    expect(tabId).toMatch(/^vt-[0-9a-z]+-[0-9a-z]{4}$/);
    await page.click('button[title="Open in new window"]');
    const calls = await page.evaluate(() => (window as unknown as { __calls: Array<[string, unknown]> }).__calls);
    expect(calls.filter(([c]) => c === 'plugin:webview|create_webview_window')).toEqual([
      ['plugin:webview|create_webview_window', {
        options: { label: `viewer-${tabId}`, url: '/?viewer=docs%2Fdeck%20notes.md', title: 'deck notes.md', width: 900, height: 1000 },
      }],
    ]);
    await page.close();
  });
});
