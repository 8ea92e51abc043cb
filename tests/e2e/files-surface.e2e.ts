// The Files surface in the built page against the local service: the route's
// path, vault-wide search, sorting and selection, keys, deletions, previews,
// pane widths, listing failures and races, the context menu and the files
// made in this app.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { measure, openWorkspace, text, texts, useRig, waitForText, type TabOptions } from './workspace-root-helpers';

const rig = useRig();
const TREE = '/api/mobile/vault/tree';
const FILE = '/api/mobile/vault/file';

type VaultFile = { content: Buffer; modified: string };
let pristine: Record<string, VaultFile> = {};
const vault = () => rig.svc.data.vault.org_northwind as Record<string, VaultFile>;
const put = (path: string, content: string | Buffer) => {
  vault()[path] = { content: Buffer.isBuffer(content) ? content : Buffer.from(content), modified: new Date(0).toISOString() };
};

beforeAll(() => {
  pristine = { ...vault() };
});
beforeEach(() => {
  rig.svc.data.vault.org_northwind = Object.fromEntries(Object.entries(pristine).map(([p, f]) => [p, { ...f, content: Buffer.from(f.content) }]));
});

const prefixOf = (e: { query: string }) => new URLSearchParams(e.query).get('prefix');
const listings = (prefix: string) => rig.svc.log.filter('GET', TREE).filter((e) => prefixOf(e) === prefix);
const rows = (page: Page) => page.$$eval('tr[data-fpath]', (els) => els.map((e) => e.getAttribute('data-fpath')));
const selected = (page: Page) => page.$$eval('tr[data-fpath].is-sel', (els) => els.map((e) => e.getAttribute('data-fpath')));
const names = (page: Page) => texts(page, 'tr[data-fpath] .fl3-nametext');
const openRequest = (page: Page) => withProbe(page, (p) => p.openRequests.openRequest.value as { path: string; nonce: number } | null);

async function openFiles(route = '/files', opts: TabOptions = {}): Promise<Page> {
  const page = await openWorkspace(rig, { route, ...opts });
  await page.waitForSelector('.fl3-root');
  return page;
}

/** Waits until the index walk is done, so no listing of the walk gets parked. */
const indexed = (page: Page) => waitFor(() => withProbe(page, (p) => !p.vaultIndex.vaultIndexing.value), 15_000, 'the vault index');

async function showFolder(page: Page, folder: string): Promise<void> {
  await page.click(`[data-folder="${folder}"] .fl3-nodebtn`);
  await waitFor(async () => (await page.$$('tr[data-fpath]')).length > 0 && (await rows(page)).every((p) => p!.startsWith(folder + '/')), 10_000, `the rows of ${folder}`);
}

/**
 * Parks the folder listings the test wants to answer itself; every other
 * listing (the index walk, other folders) goes on at once.
 */
function parkListings(wanted: (prefix: string) => boolean) {
  const hold = rig.svc.switches.hold({ method: 'GET', path: TREE });
  let seen = 0;
  let live = true;
  void (async () => {
    while (live) {
      await hold.arrived(seen + 1);
      if (!live) return;
      if (!wanted(prefixOf(hold.parked[seen].entry) ?? '')) hold.release(seen);
      seen++;
    }
  })();
  const parkedFor = (prefix: string) =>
    hold.parked.map((p, i) => ({ p, i })).filter(({ p }) => !p.settled && prefixOf(p.entry) === prefix).map(({ i }) => i);
  return {
    /** Waits until `count` requests for the folder are parked. */
    async arrived(prefix: string, count = 1) {
      await waitFor(() => parkedFor(prefix).length >= count, 10_000, `${count} listing(s) of ${prefix}`);
    },
    release(prefix: string) {
      for (const i of parkedFor(prefix)) hold.release(i);
    },
    answer(prefix: string, status: number, body: unknown) {
      for (const i of parkedFor(prefix)) hold.fail(i, status, body);
    },
    stop() {
      live = false;
      hold.stop();
    },
  };
}

describe('Files', () => {
  it('takes the route path once across visits: opens it, shows its folder and selects it', async () => {
    put('notes/a.md', '# A\n\nFirst note.');
    const page = await openFiles('/files?path=notes/a.md');
    await page.waitForSelector('tr[data-fpath="notes/a.md"].is-sel');
    const first = await openRequest(page);
    expect(first?.path).toBe('notes/a.md');
    expect(await texts(page, '.fl3-crumb')).toEqual(['Vault', 'notes']);
    expect(await text(page, '.fl3-crumb.is-last')).toBe('notes');
    expect(await page.$eval('.fl3-node.is-sel', (e) => (e as HTMLElement).dataset.folder)).toBe('notes');
    expect(listings('notes').some((e) => e.query === '?prefix=notes&org=org_northwind')).toBe(true);
    await waitForText(page, '.fl3-preview-text', '# A\n\nFirst note.');
    expect(await text(page, '.fl3-preview-path')).toBe('notes/a.md');
    // With the document canvas open beside it the surface still fits: the
    // canvas narrows and the preview gives way (the viewer shows the file),
    // the tree and the table stay whole.
    await page.waitForSelector('aside.viewer-canvas .viewer-tab');
    await waitFor(() => page.isHidden('.fl3-previewpane'), 5_000, 'the preview to give way');
    const [root, tree, main, canvas] = await Promise.all(['.fl3-root', '.fl3-treepane', '.fl3-main', 'aside.viewer-canvas'].map((s) => measure(page, s)));
    expect(canvas.width).toBeGreaterThanOrEqual(380);
    expect(tree.left).toBeGreaterThanOrEqual(root.left);
    expect(main.width).toBeGreaterThanOrEqual(420);
    expect(main.right).toBeLessThanOrEqual(root.right);
    expect(await page.$eval('.fl3-root', (e) => e.scrollWidth <= e.clientWidth)).toBe(true);
    expect(await page.isVisible('.fl3-previewpane')).toBe(false);
    // Keys pressed in the canvas are the canvas's: the selection stays.
    await page.focus('aside.viewer-canvas button[title="Close canvas"]');
    await page.keyboard.press('j');
    await page.keyboard.press('ArrowDown');
    expect(await selected(page)).toEqual(['notes/a.md']);

    await page.evaluate(() => (location.hash = '#/home'));
    await page.waitForSelector('main[data-nav-key="home"]');
    await page.evaluate(() => (location.hash = '#/files?path=notes/a.md'));
    await page.waitForSelector('tr[data-fpath="notes/a.md"].is-sel');
    expect((await openRequest(page))?.nonce).toBe(first?.nonce);
    // A path that climbs out of the vault is not opened.
    await page.evaluate(() => (location.hash = '#/files?path=notes%2F..%2F..%2Fsecret.md'));
    await waitFor(() => page.evaluate(() => location.hash.includes('secret')), 5_000, 'the route');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect((await openRequest(page))?.nonce).toBe(first?.nonce);
    expect(await texts(page, '.fl3-crumb')).toEqual(['Vault', 'notes']);
    await page.close();
  });

  it('searches the whole vault by name and path, says when nothing matches and clears', async () => {
    const page = await openFiles();
    await indexed(page);
    await page.fill('input[placeholder="Search whole vault…"]', 'rep');
    await waitFor(async () => (await rows(page)).includes('reports/q1.md'), 5_000, 'the search rows');
    expect(await rows(page)).toEqual(['reports/2025/annual-review.md', 'reports/q1.md']);
    expect(await names(page)).toEqual(['reports/2025/annual-review.md', 'reports/q1.md']);
    expect(await text(page, '.fl3-modelabel')).toBe('Search results');

    await page.fill('input[placeholder="Search whole vault…"]', 'zzz');
    await page.waitForSelector('.fl3-state h3:has-text("No matches")');
    expect(await text(page, '.fl3-state p')).toBe('No files match "zzz".');
    await page.click('.fl3-state button:has-text("Clear search")');
    await page.waitForSelector('.fl3-crumb');
    expect(await page.inputValue('input[placeholder="Search whole vault…"]')).toBe('');
    await page.close();
  });

  it('says "Still indexing…" while the walk of the vault runs', async () => {
    const parked = parkListings((p) => p === 'work');
    try {
      const page = await openFiles();
      await parked.arrived('work');
      await page.fill('input[placeholder="Search whole vault…"]', '  zzz ');
      await waitForText(page, '.fl3-state p', 'No files match "zzz". Still indexing…');
      parked.release('work');
      await waitForText(page, '.fl3-state p', 'No files match "zzz".');
      await page.close();
    } finally {
      parked.stop();
    }
  });

  it('sorts folders first in every order, drops entries without a path and selects ranges', async () => {
    const page = await openFiles();
    await indexed(page);
    const parked = parkListings((p) => p === 'files');
    try {
      await page.click('[data-folder="files"] .fl3-nodebtn');
      await parked.arrived('files', 2); // the table's listing and the tree node's
      parked.answer('files', 200, {
        nodes: [
          { path: 'files/b.txt', name: 'b.txt', is_dir: false, size: 300 },
          { path: 'files/zeta', name: 'zeta', is_dir: true },
          { path: 'files/a.md', name: 'a.md', is_dir: false },
          { name: 'no-path.txt', is_dir: false },
          { path: 'files/C.pdf', name: 'C.pdf', is_dir: false, size: 20 },
          { path: 7, name: 'seven' },
          { path: 'files/alpha', name: 'alpha', is_dir: true },
        ],
      });
    } finally {
      parked.stop();
    }
    await waitFor(async () => (await rows(page)).length === 5, 5_000, 'the fixture rows');
    expect(await names(page)).toEqual(['alpha', 'zeta', 'a.md', 'b.txt', 'C.pdf']);
    expect(await texts(page, 'tr[data-fpath] .fl3-type')).toEqual(['Folder', 'Folder', 'MD', 'TXT', 'PDF']);
    expect(await texts(page, 'tr[data-fpath] .fl3-size')).toEqual(['', '', '—', '300 B', '20 B']);
    expect(await page.$$eval('.fl3-th-name svg', (s) => s.length)).toBe(1);

    await page.click('.fl3-th-modified button');
    expect(await names(page)).toEqual(['alpha', 'zeta', 'a.md', 'b.txt', 'C.pdf']);
    await page.click('.fl3-th-modified button');
    expect(await names(page)).toEqual(['zeta', 'alpha', 'C.pdf', 'b.txt', 'a.md']);
    expect(await page.$$eval('.fl3-th-modified .fl3-sort-desc', (s) => s.length)).toBe(1);
    await page.click('.fl3-th-size button');
    expect(await names(page)).toEqual(['alpha', 'zeta', 'a.md', 'C.pdf', 'b.txt']);
    expect(await page.$eval('.fl3-th-size', (e) => getComputedStyle(e.querySelector('button')!).justifyContent)).toBe('flex-end');

    // Row 3, then Shift on row 1: the first three rows.
    await page.click('tr[data-fpath="files/a.md"]');
    await page.click('tr[data-fpath="files/alpha"]', { modifiers: ['Shift'] });
    expect(await selected(page)).toEqual(['files/alpha', 'files/zeta', 'files/a.md']);
    expect(await text(page, '.fl3-selbar span')).toBe('3 selected');
    await page.click('tr[data-fpath="files/b.txt"]', { modifiers: ['Control'] });
    expect(await text(page, '.fl3-selbar span')).toBe('4 selected');
    expect(await page.$('.fl3-previewpane')).toBeNull();
    await page.click('tr[data-fpath="files/b.txt"]');
    expect(await selected(page)).toEqual(['files/b.txt']);
    expect(await page.$('.fl3-selbar')).toBeNull();

    // A double-clicked folder opens, with no preview.
    await page.dblclick('tr[data-fpath="files/zeta"]');
    await waitFor(async () => (await texts(page, '.fl3-crumb')).join('/') === 'Vault/files/zeta', 5_000, 'the folder zeta');
    expect(await page.$('.fl3-previewpane')).toBeNull();
    await page.close();
  });

  it('moves with j, k and the arrows, scrolls the row into view, opens with Enter and leaves fields and controls alone', async () => {
    for (let i = 0; i < 300; i++) put(`bulk/file-${String(i).padStart(3, '0')}.txt`, `file ${i}`);
    const page = await openFiles();
    await page.waitForSelector('[data-folder="bulk"]');
    await showFolder(page, 'bulk');
    const list = '.fl3-list';
    const inView = (path: string) =>
      page.evaluate(([sel, p]) => {
        const box = document.querySelector(sel)!.getBoundingClientRect();
        const head = document.querySelector(`${sel} thead`)!.getBoundingClientRect();
        const row = document.querySelector(`tr[data-fpath="${p}"]`)!.getBoundingClientRect();
        return row.top >= head.bottom - 0.5 && row.bottom <= box.bottom + 0.5;
      }, [list, path] as const);
    const scrollTop = () => page.$eval(list, (e) => e.scrollTop);

    await page.keyboard.press('j');
    expect(await selected(page)).toEqual(['bulk/file-000.txt']);
    for (let i = 0; i < 29; i++) await page.keyboard.press(i % 2 ? 'ArrowDown' : 'J');
    // The list draws the rows of its new scroll position with the scroll's event, in the next frame.
    await page.waitForSelector('tr[data-fpath="bulk/file-029.txt"].is-sel');
    expect(await selected(page)).toEqual(['bulk/file-029.txt']);
    expect(await scrollTop()).toBeGreaterThan(0);
    expect(await inView('bulk/file-029.txt')).toBe(true);
    // Least movement: one more step scrolls by one row.
    const before = await scrollTop();
    await page.keyboard.press('j');
    expect((await scrollTop()) - before).toBe(34);
    for (let i = 0; i < 31; i++) await page.keyboard.press(i % 2 ? 'k' : 'ArrowUp');
    await page.waitForSelector('tr[data-fpath="bulk/file-000.txt"].is-sel');
    expect(await selected(page)).toEqual(['bulk/file-000.txt']);
    expect(await scrollTop()).toBe(0);

    // A long folder draws the rows in view and some to spare, not all 300; the keys work there too.
    await page.$eval(list, (e) => (e.scrollTop = e.scrollHeight));
    await page.click('tr[data-fpath="bulk/file-295.txt"]');
    await page.keyboard.press('j');
    expect(await selected(page)).toEqual(['bulk/file-296.txt']);
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowDown');
    await page.waitForSelector('tr[data-fpath="bulk/file-299.txt"].is-sel');
    expect(await inView('bulk/file-299.txt')).toBe(true);
    expect((await rows(page)).length).toBeLessThan(100);
    expect(await page.$('tr[data-fpath="bulk/file-000.txt"]')).toBeNull();
    await page.keyboard.press('Enter');
    await waitFor(async () => (await openRequest(page))?.path === 'bulk/file-299.txt', 5_000, 'the open request');
    const opened = (await openRequest(page))!.nonce;

    // Keys with Ctrl, and keys typed into the search field, move nothing.
    await page.keyboard.press('Control+j');
    await page.focus('input[placeholder="Search whole vault…"]');
    await page.keyboard.type('jk');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.fl3-crumb');
    await page.$eval(list, (e) => (e.scrollTop = e.scrollHeight));
    await page.waitForSelector('tr[data-fpath="bulk/file-299.txt"].is-sel');
    expect(await selected(page)).toEqual(['bulk/file-299.txt']);
    // Enter on a breadcrumb does what the breadcrumb does, not open the row.
    await page.focus('.fl3-crumb >> nth=0');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await texts(page, '.fl3-crumb')).join() === 'Vault', 5_000, 'the vault root');
    expect((await openRequest(page))!.nonce).toBe(opened);
    await page.close();
  });

  it('deletes in selection order and, after a failure, keeps only what is left', async () => {
    for (const n of [1, 2, 3]) put(`del/d${n}.txt`, `d${n}`);
    const page = await openFiles();
    await page.waitForSelector('[data-folder="del"]');
    await showFolder(page, 'del');
    const questions: string[] = [];
    page.on('dialog', (d) => {
      questions.push(d.message());
      void d.accept();
    });
    await page.click('tr[data-fpath="del/d1.txt"]');
    await page.click('tr[data-fpath="del/d3.txt"]', { modifiers: ['Shift'] });
    const hold = rig.svc.switches.hold({ method: 'DELETE', path: FILE, times: 3 });
    rig.svc.log.clear();
    await page.click('.fl3-selbar button:has-text("Delete")');
    await hold.arrived(1);
    hold.release(0);
    await hold.arrived(2);
    hold.fail(1, 500, 'disk busy');
    await waitForText(page, '.fl3-toast', 'Delete failed');
    expect(questions).toEqual(['Delete 3 items?']);
    expect(Object.keys(vault()).filter((p) => p.startsWith('del/'))).toEqual(['del/d2.txt', 'del/d3.txt']);
    expect(await rows(page)).toEqual(['del/d2.txt', 'del/d3.txt']);
    expect(await selected(page)).toEqual(['del/d2.txt', 'del/d3.txt']);
    expect(listings('del')).toEqual([]);
    expect(rig.svc.log.filter('DELETE', FILE).map((e) => new URLSearchParams(e.query).get('path'))).toEqual(['del/d1.txt', 'del/d2.txt']);
    expect(rig.svc.log.filter('DELETE', FILE).every((e) => !new URLSearchParams(e.query).has('org'))).toBe(true);

    await page.click('.fl3-selbar button:has-text("Delete")');
    await hold.arrived(3);
    hold.release(2);
    await waitForText(page, '.fl3-toast', 'Deleted 2 items');
    expect(questions).toEqual(['Delete 3 items?', 'Delete 2 items?']);
    await page.waitForSelector('.fl3-state h3:has-text("Empty folder")');
    expect(await page.$('.fl3-selbar')).toBeNull();
    expect(listings('del').length).toBe(1);
    expect(Object.keys(vault()).filter((p) => p.startsWith('del/'))).toEqual([]);
    await page.close();
  });

  it('deletes only after a plain yes, awaiting a dialog that answers with a promise; a 204 counts as deleted', async () => {
    for (const n of [1, 2, 3]) put(`del/d${n}.txt`, `d${n}`);
    const page = await openFiles();
    await page.waitForSelector('[data-folder="del"]');
    await showFolder(page, 'del');
    await page.click('tr[data-fpath="del/d1.txt"]');
    page.once('dialog', (d) => void d.dismiss());
    await page.click('.fl3-preview-actions button:has-text("Delete")');
    const confirmWith = (answer: string) =>
      page.evaluate((a) => {
        const w = window as unknown as { confirm: (q: string) => unknown; __asked: string[] };
        w.__asked = [];
        w.confirm = (q: string) => {
          w.__asked.push(q);
          return Promise.resolve(a === 'true' ? true : a === 'false' ? false : a);
        };
      }, answer);
    const asked = () => page.evaluate(() => (window as unknown as { __asked: string[] }).__asked);
    await confirmWith('false');
    await page.click('.fl3-preview-actions button:has-text("Delete")');
    await waitFor(async () => (await asked()).length === 1, 5_000, 'the question');
    await confirmWith('yes');
    await page.click('.fl3-preview-actions button:has-text("Delete")');
    await waitFor(async () => (await asked()).length === 1, 5_000, 'the question');
    expect(rig.svc.log.filter('DELETE', FILE)).toEqual([]);

    await confirmWith('true');
    await page.click('tr[data-fpath="del/d3.txt"]', { modifiers: ['Shift'] });
    rig.svc.log.clear();
    await page.click('.fl3-selbar button:has-text("Delete")');
    await waitForText(page, '.fl3-toast', 'Deleted 3 items');
    expect(await asked()).toEqual(['Delete 3 items?']);
    expect(await page.$('.fl3-selbar')).toBeNull();
    await page.waitForSelector('.fl3-state h3:has-text("Empty folder")');
    expect(listings('del').length).toBe(1);

    // A 204 answer counts as deleted.
    rig.svc.switches.respond({ method: 'DELETE', path: FILE, status: 204, times: 1 });
    await page.click('.fl3-crumb >> nth=0');
    await page.waitForSelector('tr[data-fpath="archive"]');
    await page.click('tr[data-fpath="archive"]', { button: 'right' });
    await page.click('.w3-menu button:has-text("Delete")');
    await waitForText(page, '.fl3-toast', 'Deleted');
    expect(await asked()).toEqual(['Delete 3 items?', 'Delete archive?']);
    expect(await selected(page)).toEqual([]);

    // A folder goes whole; it leaves the tree and the index.
    await page.click('tr[data-fpath="reports"]', { button: 'right' });
    await page.click('.w3-menu button:has-text("Delete")');
    await waitFor(async () => (await asked()).length === 3, 5_000, 'the question');
    expect((await asked())[2]).toBe('Delete reports?');
    await waitFor(async () => !(await rows(page)).includes('reports'), 5_000, 'the folder gone');
    expect(Object.keys(vault()).filter((p) => p.startsWith('reports/'))).toEqual([]);
    expect(await page.$('[data-folder="reports"]')).toBeNull();
    await page.fill('input[placeholder="Search whole vault…"]', 'q1');
    await page.waitForSelector('.fl3-state h3:has-text("No matches")');
    await page.close();
  });

  it('previews text up to 20,000 characters, images, and says what it cannot show', async () => {
    put('files/huge.txt', Buffer.alloc(20 * 1024 * 1024, 'a'));
    const page = await openFiles();
    await page.waitForSelector('[data-folder="files"]');
    await showFolder(page, 'files');
    // One read of the page each time: the last file's text goes away while the next one loads.
    const previewText = () => page.evaluate(() => document.querySelector('.fl3-preview-text')?.textContent ?? null);

    await page.click('tr[data-fpath="files/long-log.txt"]');
    await page.waitForSelector('.fl3-preview-text');
    const log = vault()['files/long-log.txt'].content.toString('utf8');
    expect(log.length).toBe(30_000);
    expect(await previewText()).toBe(log.slice(0, 20_000));
    expect(await text(page, '.fl3-preview-title h3')).toBe('long-log.txt');

    // The service sends the first mebibyte and then waits: the preview must
    // show from that start, and the page must close the download itself.
    rig.svc.switches.stallLargeBodiesAt = 1 << 20;
    await page.click('tr[data-fpath="files/huge.txt"]');
    await waitFor(async () => (await previewText()) === 'a'.repeat(20_000), 10_000, 'the huge preview');
    await waitFor(() => rig.svc.log.filter('GET', FILE).some((e) => e.query.includes('huge.txt') && e.cutShort === true), 10_000, 'the download closed by the page');
    const huge = rig.svc.log.filter('GET', FILE).find((e) => e.query.includes('huge.txt'))!;
    expect(huge.bytesSent!).toBeLessThan(20 * 1024 * 1024);
    rig.svc.switches.stallLargeBodiesAt = null;
    expect(await text(page, 'tr[data-fpath="files/huge.txt"] .fl3-size')).toBe('20.0 MB');

    await page.click('tr[data-fpath="files/empty.txt"]');
    await waitForText(page, '.fl3-preview-note', '(empty file)');
    await page.click('tr[data-fpath="files/atlas-brief.pdf"]');
    await waitForText(page, '.fl3-preview-note', 'No inline preview for .pdf files. Open in the viewer for the full document.');
    await page.click('tr[data-fpath="files/voice-note.mp3"]');
    await waitForText(page, '.fl3-preview-note', 'No inline preview for .mp3 files. Open in the viewer for the full document.');
    await page.click('tr[data-fpath="files/diagram.svg"]');
    await page.waitForSelector('.fl3-preview-img');
    await waitFor(() => page.$eval('.fl3-preview-img', (i) => (i as HTMLImageElement).naturalWidth === 240), 5_000, 'the drawn SVG');
    expect(await page.$eval('.fl3-preview-img', (i) => [(i as HTMLImageElement).alt, (i as HTMLImageElement).src.startsWith('blob:')])).toEqual(['diagram.svg', true]);

    rig.svc.switches.respond({ method: 'GET', path: FILE, query: { path: 'files/config.yaml' }, status: 500, body: 'broken', times: 1 });
    await page.click('tr[data-fpath="files/config.yaml"]');
    await waitForText(page, '.fl3-preview-err', "Couldn't preview this file.");

    await page.click('.fl3-preview-actions button:has-text("Open")');
    expect((await openRequest(page))?.path).toBe('files/config.yaml');
    await page.close();
  });

  it('shows only the newest preview and revokes every object URL it no longer shows', async () => {
    put('files/second.png', vault()['files/logo.png'].content);
    const page = await openFiles('/files', {
      init: () => {
        const w = window as unknown as { __urls: { made: string[]; revoked: string[] } };
        w.__urls = { made: [], revoked: [] };
        const make = URL.createObjectURL.bind(URL);
        const revoke = URL.revokeObjectURL.bind(URL);
        URL.createObjectURL = (o: Blob | MediaSource) => {
          const u = make(o);
          w.__urls.made.push(u);
          return u;
        };
        URL.revokeObjectURL = (u: string) => {
          w.__urls.revoked.push(u);
          revoke(u);
        };
      },
    });
    await page.waitForSelector('[data-folder="files"]');
    await showFolder(page, 'files');
    const urls = () => page.evaluate(() => (window as unknown as { __urls: { made: string[]; revoked: string[] } }).__urls);
    const live = async () => {
      const u = await urls();
      return u.made.filter((x) => !u.revoked.includes(x));
    };
    const shownSrc = () => page.$eval('.fl3-preview-img', (i) => (i as HTMLImageElement).src);

    await page.click('tr[data-fpath="files/logo.png"]');
    await page.waitForSelector('.fl3-preview-img');
    const first = await shownSrc();
    const hold = rig.svc.switches.hold({ method: 'GET', path: FILE, times: 1 });
    await page.click('tr[data-fpath="files/diagram.svg"]');
    await hold.arrived(1);
    await page.waitForSelector('.fl3-preview-skel');
    expect((await urls()).revoked).toContain(first);
    await page.click('tr[data-fpath="files/second.png"]');
    await page.waitForSelector('.fl3-preview-img');
    const shown = await shownSrc();
    hold.release(0);
    await waitFor(() => rig.svc.log.filter('GET', FILE).every((e) => e.status !== 0), 5_000, 'the slow answer');
    await waitFor(async () => (await live()).length === 1, 5_000, 'a single live URL');
    expect(await live()).toEqual([shown]);
    expect(await text(page, '.fl3-preview-title h3')).toBe('second.png');
    await page.close();
  });

  it('keeps pane widths within their ranges, ignores a stored width outside them and stores each change', async () => {
    const page = await openFiles('/files', { storage: { 'lyrvan.d.files.left': '1000', 'lyrvan.d.files.prev': '300' } });
    // Room for both panes at their widths beside the table.
    await page.setViewportSize({ width: 1920, height: 900 });
    await page.waitForSelector('tr[data-fpath]');
    expect((await measure(page, '.fl3-treepane')).width).toBe(250);
    const split = await measure(page, '.w3-split');
    expect(split.width).toBe(5);
    await page.mouse.move(split.left + 2, split.top + 100);
    await page.mouse.down();
    await page.mouse.move(split.left + 60, split.top + 100);
    expect(await page.$eval('.w3-split', (e) => e.classList.contains('is-drag'))).toBe(true);
    expect((await measure(page, '.fl3-treepane')).width).toBe(308);
    await page.mouse.move(split.left + 1200, split.top + 100);
    await page.mouse.up();
    expect((await measure(page, '.fl3-treepane')).width).toBe(420);
    expect(await page.$eval('.w3-split', (e) => e.classList.contains('is-drag'))).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.d.files.left'))).toBe('420');

    await page.click('tr[data-fpath="notes"]');
    await page.dblclick('tr[data-fpath="notes"]');
    await page.waitForSelector('tr[data-fpath="notes/welcome.md"]');
    await page.click('tr[data-fpath="notes/welcome.md"]');
    await page.waitForSelector('.fl3-previewpane');
    expect((await measure(page, '.fl3-previewpane')).width).toBe(300);
    const right = await measure(page, '.fl3-previewpane');
    await page.mouse.move(right.left - 3, right.top + 100);
    await page.mouse.down();
    await page.mouse.move(right.left - 43, right.top + 100);
    await page.mouse.up();
    expect((await measure(page, '.fl3-previewpane')).width).toBe(340);
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.d.files.prev'))).toBe('340');
    await page.close();
  });

  it('offers "Try again" after a failed listing and keeps the rows of the folder chosen last', async () => {
    const page = await openFiles();
    await page.waitForSelector('[data-folder="reports"]');
    await indexed(page);
    let parked = parkListings((p) => p === 'files');
    await page.click('[data-folder="files"] .fl3-nodebtn');
    await parked.arrived('files', 2);
    expect(await page.$$eval('.fl3-skel .w3-skel-row', (r) => r.length)).toBe(7);
    parked.answer('files', 500, 'down');
    parked.stop();
    await page.waitForSelector('.fl3-state h3:has-text("Couldn\'t load this folder")');
    await page.click('.fl3-state button:has-text("Try again")');
    await waitFor(async () => (await rows(page)).includes('files/budget.csv'), 5_000, 'the reloaded rows');

    parked = parkListings((p) => p === 'reports' || p === 'archive');
    try {
      await page.click('[data-folder="reports"] .fl3-nodebtn');
      await parked.arrived('reports', 2);
      await page.click('[data-folder="archive"] .fl3-nodebtn');
      await parked.arrived('archive', 2);
      parked.release('archive');
      await waitFor(async () => (await rows(page)).join() === 'archive/2024', 5_000, 'the rows of archive');
      parked.release('reports');
      await waitFor(() => listings('reports').every((e) => e.status === 200), 5_000, 'the late answer');
      await page.waitForSelector('[data-folder="reports/2025"]');
      expect(await rows(page)).toEqual(['archive/2024']);
      expect(await texts(page, '.fl3-crumb')).toEqual(['Vault', 'archive']);
    } finally {
      parked.stop();
    }
    await page.close();
  });

  it('opens, copies and deletes from the context menu, and marks the files made in this app', async () => {
    await rig.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: rig.site.url.replace(/\/$/, '') });
    const page = await openFiles();
    await page.waitForSelector('[data-folder="files"]');
    await withProbe(page, (p) => p.createdFiles.markCreated('files/budget.csv'));
    await showFolder(page, 'files');
    expect(await page.$eval('tr[data-fpath="files/budget.csv"]', (r) => [r.classList.contains('is-new'), r.querySelector('.fl3-createdtag')?.textContent])).toEqual([true, 'new']);
    expect(await page.$$eval('tr.is-new', (r) => r.length)).toBe(1);

    await page.click('tr[data-fpath="files/config.yaml"]', { button: 'right' });
    expect(await texts(page, '.w3-menu button')).toEqual(['Open in viewer', 'Copy path', 'Delete']);
    expect(await page.$$eval('.w3-menu button', (b) => b.map((x) => x.className))).toEqual(['', '', 'is-danger']);
    expect(await selected(page)).toEqual(['files/config.yaml']);
    await page.click('.w3-menu button:has-text("Copy path")');
    await waitForText(page, '.fl3-toast', 'Path copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('files/config.yaml');
    expect(await page.$('.w3-menu')).toBeNull();

    await page.click('tr[data-fpath="files/budget.csv"]', { modifiers: ['Control'] });
    await page.click('tr[data-fpath="files/budget.csv"]', { button: 'right' });
    expect(await texts(page, '.w3-menu button')).toEqual(['Open in viewer', 'Copy path', 'Delete 2 items']);
    await page.click('.fl3-treepane .w3-panehead h2');
    expect(await page.$('.w3-menu')).toBeNull();
    await page.click('tr[data-fpath="files/logo.png"]', { button: 'right' });
    await page.click('.w3-menu button:has-text("Open in viewer")');
    expect((await openRequest(page))?.path).toBe('files/logo.png');

    await page.click('.fl3-recent');
    await waitFor(async () => (await rows(page)).join() === 'files/budget.csv', 5_000, 'the created files');
    expect(await text(page, '.fl3-modelabel')).toBe('Created this session');
    expect(await page.$('.fl3-node.is-sel')).toBeNull();
    await withProbe(page, (p) => (p.createdFiles.createdFiles.value = []));
    await page.waitForSelector('.fl3-state h3:has-text("Nothing new yet")');
    expect(await text(page, '.fl3-state p')).toBe('Files you or the agent create this session will appear here, highlighted.');
    await page.click('[data-folder="lists"] .fl3-nodebtn');
    await waitFor(async () => (await rows(page)).join() === 'lists/reading.md,lists/team-offsite.md', 5_000, 'the lists folder');
    await page.screenshot({ path: 'tests/e2e/out/files-surface.png' });
    await page.close();
  });
});
