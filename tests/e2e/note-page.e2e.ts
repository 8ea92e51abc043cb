// The note page in Chromium against the local service, through the notes
// probe: loading, the exact writes it sends (bodies, headers, the
// organisation), the statuses and toasts, and every way an edit could be lost
// (a failed load or save, a slow answer, another note opened, the page
// reopened, the organisation switched, the tab closed). The page's clock is
// moved on by the test and service answers are held and released, never waited.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from '../fake-service/identity.mjs';
import {
  buildPage, launchBrowser, pointPageAt, servePage, startFakeService, waitFor, withProbe,
  type Browser, type FakeService, type Site,
} from './harness';

let site: Site;
let svc: FakeService;
let browser: Browser;
let page: Page;

const FILE = '/api/mobile/vault/file';
const NOTES = '/api/mobile/notes';
const V7 = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

async function openTab(): Promise<Page> {
  const tab = await browser.context.newPage();
  await tab.clock.install({ time: new Date('2026-03-02T09:30:00') });
  await tab.goto(site.url);
  await tab.waitForFunction(() => !!document.getElementById('app'));
  // From here on the page's time moves only when a test moves it.
  await tab.clock.pauseAt(new Date('2026-03-02T10:00:00'));
  return tab;
}

beforeAll(async () => {
  site = await servePage(await buildPage());
  svc = await startFakeService({ pageOrigins: [new URL(site.url).origin], quiet: true });
  browser = await launchBrowser();
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': SAMPLE_PERSONAL_TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 86_400_000),
  });
  // The organisation is stored once per tab, so a switch survives its reload.
  await browser.context.addInitScript(() => {
    if (window !== window.top || sessionStorage.getItem('np.started')) return;
    sessionStorage.setItem('np.started', '1');
    localStorage.setItem('lyrvan.active.org', 'org_northwind');
  });
  page = await openTab();
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
  await svc?.close();
});
beforeEach(() => {
  svc.switches.reset();
  svc.log.clear();
});
afterEach(async () => {
  if (!page.isClosed()) await withProbe(page, (p) => p.notes.unmountNotePage()).catch(() => {});
  svc.switches.reset();
});

const vault = (org = 'org_northwind'): Record<string, { content: Buffer }> => svc.data.vault[org];
const put = (path: string, text: string) => {
  vault()[path] = { content: Buffer.from(text), modified: new Date().toISOString() } as never;
};
const fileText = (path: string, org?: string) => vault(org)[path]?.content.toString();
const writes = () => svc.log.entries.filter((e) => (e.method === 'PUT' && e.path === FILE) || (e.method === 'POST' && e.path === NOTES));
const answered = (n: number, what = `${n} writes answered`) =>
  waitFor(() => writes().filter((e) => e.answeredAt).length >= n, 10_000, what);

async function mount(args: { path?: string; isNew?: boolean }): Promise<void> {
  await withProbe(page, (p, a) => p.notes.mountNotePage(a), args);
}
async function mountLoaded(path: string, text: string): Promise<void> {
  put(path, text);
  await mount({ path });
  // A guard, not a measure: a 100 KB note takes seconds to lay out on a loaded machine.
  await page.locator('#note-page-probe .bn-editable').first().waitFor({ timeout: 120_000 });
}
/** Lets the outline, statistics and links follow the text (they wait for a pause in typing). */
const derive = () => page.clock.runFor(200);
const np = () => page.locator('#note-page-probe');
const status = () => page.locator('#note-page-probe .w3-save');
const toast = () => page.locator('#note-page-probe .w3-toast');
const title = () => page.locator('#note-page-probe .np-title');
const field = (i = 0) => page.locator('#note-page-probe .bn-editable').nth(i);
const calls = () => withProbe(page, (p) => p.notes.notePageCalls());
/** Types at the end of a field. */
async function typeAtEnd(text: string, i = 0): Promise<void> {
  await field(i).click({ timeout: 120_000 });
  await page.keyboard.press('End');
  await page.keyboard.type(text);
}

describe('loading and saving', () => {
  it('shows the title key or the file name, and sends one PUT 900 ms after the last key with the exact body and headers', async () => {
    await mountLoaded('notes/plain-name.md', 'Just text\n');
    expect(await title().inputValue()).toBe('plain-name');

    await mountLoaded('notes/weekly.md', '---\ntitle: Weekly sync\n---\n\nHello\n');
    expect(await title().inputValue()).toBe('Weekly sync');
    expect(await status().textContent()).toBe('');
    await typeAtEnd(' wor');
    await page.clock.runFor(500);
    await page.keyboard.type('ld');
    await page.clock.runFor(899);
    expect(await status().textContent()).toBe(''); // waiting for the quiet period changes nothing
    const hold = svc.switches.hold({ method: 'PUT', path: FILE, times: 1 });
    await page.clock.runFor(1);
    const [sent] = await hold.arrived(1);
    await expect.poll(() => status().textContent()).toBe('Saving…');
    expect(sent.body).toBe('---\ntitle: Weekly sync\n---\n\nHello world\n');
    expect(sent.query).toBe('?path=notes%2Fweekly.md');
    expect(sent.headers['content-type']).toBe('text/markdown; charset=utf-8');
    expect(sent.headers['x-lyrvan-mutation-id']).toMatch(V7);
    expect(sent.headers['x-lyrvan-active-org']).toBe('org_northwind');
    hold.release();
    await expect.poll(() => status().textContent()).toBe('Saved');
    await page.clock.runFor(1499);
    expect(await status().textContent()).toBe('Saved');
    await page.clock.runFor(1);
    await expect.poll(() => status().textContent()).toBe('');
    expect(writes()).toHaveLength(1);
    expect(fileText('notes/weekly.md')).toBe('---\ntitle: Weekly sync\n---\n\nHello world\n');
    expect(await withProbe(page, () => JSON.parse(localStorage.getItem('lyrvan.created-files') ?? '[]')[0])).toBe('notes/weekly.md');
  });

  it('creates a new note with a POST, and folds everything typed while it is held into one PUT to the answered path', async () => {
    delete vault()['notes/Untitled note.md'];
    await mount({ isNew: true });
    await field().click();
    await page.keyboard.type('x');
    const hold = svc.switches.hold({ method: 'POST', path: NOTES, times: 1 });
    await page.clock.runFor(900);
    const [post] = await hold.arrived(1);
    expect(post.body).toBe('{"title":"Untitled note","body":"x\\n","folder":"notes"}');
    expect(post.headers['x-lyrvan-mutation-id']).toMatch(V7);
    await page.keyboard.type('yz');
    await page.clock.runFor(900);
    await page.keyboard.type('!');
    await page.clock.runFor(2000);
    expect(writes()).toHaveLength(1);
    hold.release();
    await answered(2, 'the follow-up PUT');
    await page.clock.runFor(5000);
    const sent = writes();
    expect(sent.map((e) => [e.method, e.query, e.body])).toEqual([
      ['POST', '', post.body],
      ['PUT', '?path=notes%2FUntitled%20note.md', 'xyz!\n'],
    ]);
    expect((await calls()).resolved).toEqual(['notes/Untitled note.md']);
    expect(fileText('notes/Untitled note.md')).toBe('xyz!\n');
  });

  it('sends a cleaned title with the first save, which a title alone starts; a title changed during the POST becomes the title key', async () => {
    for (const [typed, sent] of [['a/b\\c', 'a b c'], ['Plan\tA', 'PlanA'], ['y'.repeat(150), 'y'.repeat(120)]]) {
      svc.log.clear();
      await mount({ isNew: true });
      await title().fill(typed);
      await page.clock.runFor(900);
      await answered(1, `the POST of ${typed}`);
      expect(JSON.parse(writes()[0].body)).toEqual({ title: sent, body: '', folder: 'notes' });
    }
    svc.log.clear();
    await mount({ isNew: true });
    await title().fill('Draft');
    const hold = svc.switches.hold({ method: 'POST', path: NOTES, times: 1 });
    await page.clock.runFor(900);
    await hold.arrived(1);
    await title().fill('Final plan');
    hold.release();
    await answered(2, 'the PUT with the title');
    expect(writes()[1].body).toBe('---\ntitle: Final plan\n---\n\n');
  });

  it('clears the title key, adds a tag, and changes or keeps the cover by the prompt answer', async () => {
    await mountLoaded('notes/fields.md', '---\ntitle: Old\ncover: https://example.invalid/c.png\n---\n\nHello\n');
    await title().fill('');
    await page.clock.runFor(900);
    await answered(1);
    expect(writes()[0].body).toBe('---\ncover: https://example.invalid/c.png\n---\n\nHello\n');

    page.once('dialog', (d) => void d.dismiss());
    await page.locator('#note-page-probe .np-cover').hover();
    await np().getByRole('button', { name: 'Change' }).click();
    await page.clock.runFor(900);
    expect(writes()).toHaveLength(1); // cancelled: nothing changed
    page.once('dialog', (d) => {
      expect(d.message()).toBe('Cover image URL');
      expect(d.defaultValue()).toBe('https://example.invalid/c.png');
      void d.accept('');
    });
    await np().getByRole('button', { name: 'Change' }).click();
    await page.clock.runFor(900);
    await answered(2);
    expect(writes()[1].body).toBe('Hello\n');
    expect(await page.locator('#note-page-probe .np-cover').count()).toBe(0);

    svc.log.clear();
    await mountLoaded('notes/tagged.md', 'Hello\n');
    await np().getByRole('button', { name: 'Add tags' }).click();
    await np().getByRole('button', { name: 'Tag', exact: true }).click();
    await page.keyboard.type('alpha');
    await page.keyboard.press('Enter');
    await page.clock.runFor(900);
    await answered(1);
    expect(writes()[0].body).toBe('---\ntags:\n  - alpha\n---\n\nHello\n');
  });
});

describe('a note written elsewhere', () => {
  it('keeps its callout kind, table alignment and front matter when one character is typed: the rest changes only by the spelling rules', async () => {
    const original = [
      '---', 'title: Site visit', 'owner: mira', '---',
      'Bring the forms.',
      '', '> [!WARNING]', '> Mind the step.',
      '', '', '| Item | Qty | Note |', '|:-----|----:|:---:|', '| Rope | 2 | spare |', '| Tent |',
      '', '* first', '+ second', '',
    ].join('\r\n');
    await mountLoaded('notes/site-visit.md', original);
    // The kind is kept, not shown: the callout looks as a note does.
    expect(await np().locator('.bn-callout').getAttribute('class')).toBe('bn-content bn-callout bn-cl-blue');
    expect(await np().locator('.bn-callout-emoji').textContent()).toBe('💡');
    const aligns = await np().locator('.bn-table tr:not(.bn-table-ctlrow)').evaluateAll((rows) =>
      rows.map((r) => [...r.querySelectorAll('td:not(.bn-table-ctl)')].map((td) => getComputedStyle(td).textAlign)),
    );
    expect(aligns).toEqual(Array(3).fill(['left', 'right', 'center']));

    await typeAtEnd('!');
    await page.clock.runFor(900);
    await answered(1);
    // Spelling rules only: LF line ends, a blank line after the front matter and between blocks,
    // "-" bullets, one "---" per separator cell with its colons, padded rows with "| " spacing.
    expect(fileText('notes/site-visit.md')).toBe([
      '---', 'title: Site visit', 'owner: mira', '---', '',
      'Bring the forms.!',
      '', '> [!WARNING]', '> Mind the step.',
      '', '| Item | Qty | Note |', '| :--- | ---: | :---: |', '| Rope | 2 | spare |', '| Tent |  |  |',
      '', '- first', '- second', '',
    ].join('\n'));
  });
});

describe('failures', () => {
  it('shows "Save failed" and the toast "Save failed (500)" for a refused PUT, and the next edit sends the whole text', async () => {
    await mountLoaded('notes/fails.md', 'Hello\n');
    svc.switches.respond({ method: 'PUT', path: FILE, status: 500, times: 1 });
    await typeAtEnd('!');
    await page.clock.runFor(900);
    await expect.poll(() => status().textContent()).toBe('Save failed');
    expect(await toast().textContent()).toBe('Save failed (500)');
    await page.clock.runFor(1800);
    expect(await toast().count()).toBe(0);
    await page.keyboard.type('?');
    await page.clock.runFor(900);
    await answered(2);
    expect(fileText('notes/fails.md')).toBe('Hello!?\n');
  });

  it('saves nothing over a note that failed to load until "Try again" loads it, nor before a slow load ends', async () => {
    put('notes/kept.md', '---\ntitle: Kept\n---\n\nImportant\n');
    svc.switches.respond({ method: 'GET', path: FILE, query: { path: 'notes/kept.md' }, status: 500, times: 1 });
    await mount({ path: 'notes/kept.md' });
    await np().getByRole('heading', { name: 'Could not load note' }).waitFor();
    expect(await toast().textContent()).toBe('Could not load note');
    await title().click();
    await page.keyboard.type('typed');
    // Past the save delay, short of the reach probe's 2 s, whose answer would
    // load the note again by itself.
    await page.clock.runFor(1500);
    expect(writes()).toHaveLength(0);
    expect(await title().inputValue()).toBe('kept');
    await np().getByRole('button', { name: 'Try again' }).click();
    await expect.poll(() => title().inputValue()).toBe('Kept');
    expect(await field().textContent()).toBe('Important');

    const hold = svc.switches.hold({ method: 'GET', path: FILE, times: 1 });
    await mount({ path: 'notes/kept.md' });
    await hold.arrived(1);
    await title().click();
    await page.keyboard.type(' meanwhile');
    await np().getByRole('button', { name: 'Set icon' }).click({ force: true });
    await page.clock.runFor(3000);
    expect(writes()).toHaveLength(0);
    hold.release();
    await field().waitFor();
    expect(await title().inputValue()).toBe('Kept');
    await page.clock.runFor(3000);
    expect(writes()).toHaveLength(0);
    expect(fileText('notes/kept.md')).toBe('---\ntitle: Kept\n---\n\nImportant\n');
  });

  it('lets the first edit of a missing note create it at its path', async () => {
    delete vault()['notes/missing.md'];
    await mount({ path: 'notes/missing.md' });
    await field().waitFor();
    await typeAtEnd('Now here');
    await page.clock.runFor(900);
    await answered(1);
    expect(fileText('notes/missing.md')).toBe('Now here\n');
  });
});

describe('no edit is lost', () => {
  it('sends an edit at once when another note opens within the quiet period', async () => {
    put('notes/other.md', 'Other\n');
    await mountLoaded('notes/first.md', 'First\n');
    await typeAtEnd(' edit');
    await page.clock.runFor(300);
    await mount({ path: 'notes/other.md' });
    await answered(1, 'the flushed PUT');
    expect(writes()[0].body).toBe('First edit\n');
  });

  it('keeps one PUT in flight; the second edit waits, lands last, and a reopened page reads after it', async () => {
    await mountLoaded('notes/race.md', 'Start\n');
    svc.log.clear();
    const hold = svc.switches.hold({ method: 'PUT', path: FILE, times: 2 });
    await typeAtEnd(' one');
    await page.clock.runFor(900);
    await hold.arrived(1);
    await page.keyboard.type(' two');
    await page.clock.runFor(900);
    await page.clock.runFor(2000);
    expect(writes()).toHaveLength(1);
    // Reopen while the first PUT is held: the close sends nothing alongside it.
    await mount({ path: 'notes/race.md' });
    await page.locator('#note-page-probe .np-skel').waitFor();
    hold.release(0);
    await hold.arrived(2);
    expect(svc.log.count('GET', FILE)).toBe(0);
    hold.release(1);
    await field().waitFor();
    expect(await field().textContent()).toBe('Start one two');
    const order = svc.log.entries.filter((e) => e.path === FILE && e.method !== 'OPTIONS').map((e) => e.method);
    expect(order).toEqual(['PUT', 'PUT', 'GET']);
    expect(writes().map((e) => e.body)).toEqual(['Start one\n', 'Start one two\n']);
    expect(writes()[0].headers['x-lyrvan-mutation-id']).not.toBe(writes()[1].headers['x-lyrvan-mutation-id']);
    expect(fileText('notes/race.md')).toBe('Start one two\n');
  });

  it('reopens a note whose last save failed with the unsaved text and "Save failed"', async () => {
    await mountLoaded('notes/unsaved.md', 'Base\n');
    svc.log.clear();
    svc.switches.respond({ method: 'PUT', path: FILE, status: 503, times: 2 });
    await typeAtEnd(' unsaved');
    await page.clock.runFor(900);
    await answered(1);
    await mount({ path: 'notes/unsaved.md' }); // the close tries once more, refused again
    await field().waitFor();
    expect(await field().textContent()).toBe('Base unsaved');
    expect(await status().textContent()).toBe('Save failed');
    expect(svc.log.count('GET', FILE)).toBe(0);
    await typeAtEnd('!');
    await page.clock.runFor(900);
    await answered(3);
    expect(fileText('notes/unsaved.md')).toBe('Base unsaved!\n');
  });

  it('writes a pending edit to the first organisation when the organisation switches', async () => {
    const main = page;
    page = await openTab();
    try {
      await mountLoaded('notes/org-note.md', 'Mine\n');
      delete vault('org_fernhill')['notes/org-note.md'];
      await typeAtEnd(' too');
      const reloaded = page.waitForEvent('load');
      await withProbe(page, (p) => { void p.notes.switchOrganisation('org_fernhill'); });
      await reloaded;
      const sent = writes().filter((e) => e.query === '?path=notes%2Forg-note.md');
      expect(sent.map((e) => [e.body, e.headers['x-lyrvan-active-org']])).toEqual([['Mine too\n', 'org_northwind']]);
      expect(fileText('notes/org-note.md')).toBe('Mine too\n');
      expect(fileText('notes/org-note.md', 'org_fernhill')).toBeUndefined();
    } finally {
      await page.close();
      page = main;
      // The tabs share their storage: the other tab's switch is undone for the next tests.
      await page.evaluate(() => localStorage.setItem('lyrvan.active.org', 'org_northwind'));
    }
  });

  it('sends the pending edit of a 100 KB note as a normal write when the page flushes before it goes', async () => {
    const filler = 'lorem ipsum dolor '.repeat(5_600).trim();
    await mountLoaded('notes/big.md', `Long\n\n${filler}\n`);
    await typeAtEnd(' QUICK7');
    expect(writes()).toHaveLength(0);
    expect(await withProbe(page, (p) => p.pageFlush.flushEverything())).toBe(true);
    expect(writes().map((e) => [e.method, e.query])).toEqual([['PUT', '?path=notes%2Fbig.md']]);
    expect(fileText('notes/big.md')).toBe(`Long QUICK7\n\n${filler}\n`);
    expect(fileText('notes/big.md').length).toBeGreaterThan(100_000);
  });

  it('sends a keep-alive write of the unsent text when the tab closes', async () => {
    const tab = page;
    await mountLoaded('notes/closing.md', 'Draft\n');
    await typeAtEnd(' last words');
    page = await openTab();
    await tab.close({ runBeforeUnload: true });
    await answered(1, 'the keep-alive PUT');
    expect(writes().map((e) => [e.query, e.body])).toEqual([['?path=notes%2Fclosing.md', 'Draft last words\n']]);
    expect(fileText('notes/closing.md')).toBe('Draft last words\n');
  });
});

describe('views and links', () => {
  it('counts words, lists the outline and disables it without headings', async () => {
    await mountLoaded('notes/stats.md', '# Hello world\n');
    await derive();
    expect(await page.locator('#note-page-probe .np-stats').textContent()).toBe('2 words · 1 min read');
    await mountLoaded('notes/outline.md', '# Plan\n\n## Risks\n\n### \n');
    await derive();
    await np().getByRole('button', { name: 'Outline' }).click();
    expect(await page.locator('#note-page-probe .np-toc-item').allTextContents()).toEqual(['Plan', 'Risks', 'Untitled']);
    expect(await page.locator('#note-page-probe .np-toc-item').evaluateAll((els) => els.map((e) => e.className))).toEqual([
      'np-toc-item np-toc-l1', 'np-toc-item np-toc-l2', 'np-toc-item np-toc-l3',
    ]);
    await mountLoaded('notes/flat.md', 'No headings\n');
    await derive();
    expect(await np().getByRole('button', { name: 'Outline' }).isDisabled()).toBe(true);
  });

  it('marks a dead link "(new)" and creates nothing for it; a link with display text opens its note', async () => {
    await withProbe(page, (p) => p.notes.buildGraph());
    await mountLoaded('notes/links.md', 'See [[Nope]] and [[Kickoff|the kickoff]].\n');
    await derive();
    const chips = page.locator('#note-page-probe .nt3-linkchip');
    expect(await chips.allTextContents()).toEqual(['nope (new)', 'kickoff']);
    expect(await page.locator('#note-page-probe .nt3-linkchip--dead').count()).toBe(1);
    await chips.first().click();
    expect(await toast().textContent()).toBe('No note named "nope" yet');
    await page.locator('#note-page-probe .bn-wiki', { hasText: 'Kickoff' }).click();
    expect((await calls()).opened).toEqual(['notes/atlas/kickoff.md']);
    await page.clock.runFor(2000);
    expect(writes()).toHaveLength(0);
    await page.screenshot({ path: 'tests/e2e/out/note-page.png' });
  });

  it('copies and downloads the whole text, and tells the surface about focus mode', async () => {
    await mountLoaded('notes/export.md', '---\ntitle: Export me\n---\n\nBody\n');
    await page.evaluate(() => {
      const w = window as unknown as { copied: string[] };
      w.copied = [];
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t: string) => { w.copied.push(t); } } });
    });
    await np().getByRole('button', { name: 'Copy markdown' }).click();
    expect(await toast().textContent()).toBe('Markdown copied');
    expect(await page.evaluate(() => (window as unknown as { copied: string[] }).copied)).toEqual(['---\ntitle: Export me\n---\n\nBody\n']);
    await page.evaluate(() => Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.reject(new Error('refused')) } }));
    await np().getByRole('button', { name: 'Copy markdown' }).click();
    await expect.poll(() => toast().textContent()).toBe('Copy failed');

    const downloaded = page.waitForEvent('download');
    await np().getByRole('button', { name: 'Download .md' }).click();
    const file = await downloaded;
    expect(file.suggestedFilename()).toBe('Export me.md');
    expect(await toast().textContent()).toBe('Downloaded Export me.md');

    await np().getByRole('button', { name: 'Focus mode' }).click();
    await np().getByRole('button', { name: 'Focus mode' }).click();
    expect((await calls()).focus).toEqual([true, false]);
    expect(await page.locator('#note-page-probe .np-page').getAttribute('class')).toBe('np-page');
  });

  it('keeps every edit across "Markdown" and back', async () => {
    await mountLoaded('notes/views.md', 'Rich\n');
    await typeAtEnd(' one');
    await np().getByRole('button', { name: 'Markdown', exact: true }).click();
    const raw = page.locator('#note-page-probe .np-raw');
    expect(await raw.inputValue()).toBe('Rich one\n');
    await raw.press('Control+End');
    await raw.pressSequentially('\nRaw two');
    await np().getByRole('button', { name: 'Rich', exact: true }).click();
    expect(await page.locator('#note-page-probe .bn-editable').allTextContents()).toEqual(['Rich one', 'Raw two']);
    await page.clock.runFor(900);
    await answered(1);
    expect(fileText('notes/views.md')).toBe('Rich one\n\nRaw two');
  });
});
