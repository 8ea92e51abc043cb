// The document export view in Chromium through the probe entry (see
// documents-probe.tsx): real downloads of the five formats, the print window
// and its blocked fallback, the writers' chunks loaded on first use and a
// refused chunk, and screenshots of the five previews in both themes.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import JSZip from 'jszip';
import type { Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readExportDoc } from '../../web/documents/export/export-text';
import { printPage } from '../../web/documents/export/print-page';
import { markupTitle } from '../../web/documents/testing/export-fixtures';
import { REPO, buildPage, launchBrowser, servePage, waitFor, withProbe, type Browser, type Site } from './harness';

const OUT = join(REPO, 'tests/e2e/out/document-export');

let dist: string;
let site: Site;
let browser: Browser;
let page: Page;

interface Seen { made: Array<{ url: string; type: string }>; revoked: string[]; prints: number; chunks: string[] }
const seen = (): Promise<Seen> => page.evaluate(() => (window as unknown as { __exp: Seen }).__exp);

beforeAll(async () => {
  dist = await buildPage();
  site = await servePage(dist);
  browser = await launchBrowser();
  await browser.context.addInitScript(() => {
    if (window !== window.top || window.opener) return;
    const exp = { made: [] as Array<{ url: string; type: string }>, revoked: [] as string[], prints: 0, blockPopup: false };
    (window as unknown as Record<string, unknown>).__exp = exp;
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (b: Blob | MediaSource) => {
      const url = create(b);
      exp.made.push({ url, type: (b as Blob).type });
      return url;
    };
    URL.revokeObjectURL = (url: string) => {
      exp.revoked.push(url);
      revoke(url);
    };
    const open = window.open.bind(window);
    window.open = (...args: Parameters<typeof window.open>) => {
      if (exp.blockPopup) return null;
      const w = open(...args);
      // Printing is stubbed in the opened window: the test counts it instead of a dialog.
      if (w) w.print = () => void exp.prints++;
      return w;
    };
  });
  page = await browser.context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(site.url);
  await page.waitForFunction(() => !!document.getElementById('app'));
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

const mount = (name: string) => withProbe(page, (p, n) => p.documents.mountExport(n), name);
const toasts = () => withProbe(page, (p) => p.documents.toasts() as string[]);
const choose = (label: string) => page.click(`#documents-export-probe .doc-ex-seg button:text-is("${label}")`);
const exportButton = '#documents-export-probe .doc-ex-export';

async function exported(): Promise<{ download: Download; bytes: Buffer }> {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(exportButton)]);
  const path = await download.path();
  return { download, bytes: readFileSync(path!) };
}

async function toastSaid(text: string): Promise<void> {
  await waitFor(async () => (await toasts()).includes(text), 20_000, `the toast "${text}"`);
}

describe('downloads', () => {
  it('exports Word, markdown, PowerPoint and Excel files under the base name; switching formats exports nothing', async () => {
    await mount('acmePlan');
    for (const f of ['MD', 'PPTX', 'XLSX', 'PDF', 'DOCX']) await choose(f);
    expect((await seen()).made).toEqual([]);
    expect(await toasts()).toEqual([]);

    const docx = await exported();
    expect(docx.download.suggestedFilename()).toBe('Acme_Q3_Plan.docx');
    await toastSaid('Exported DOCX · downloaded');
    const xml = await (await JSZip.loadAsync(docx.bytes)).file('word/document.xml')!.async('string');
    expect(xml).toContain('CONSULTING SOW · PRJ_ATLAS');

    await choose('PPTX');
    const pptx = await exported();
    expect(pptx.download.suggestedFilename()).toBe('Acme_Q3_Plan.pptx');
    await toastSaid('Exported PPTX · downloaded');
    expect(Object.keys((await JSZip.loadAsync(pptx.bytes)).files).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n))).toHaveLength(4);

    await choose('XLSX');
    const xlsx = await exported();
    expect(xlsx.download.suggestedFilename()).toBe('Acme_Q3_Plan.xlsx');
    await toastSaid('Exported XLSX · downloaded');
    const made = (await seen()).made;
    expect(made.map((m) => m.type)).toEqual([
      'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
      'application/vnd.openxmlformats-officedocument.presentationml.presentation',
      'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    ]);

    // A Word-kind record exported as markdown names MD.
    await mount('withoutProject');
    await choose('MD');
    const md = await exported();
    expect(md.download.suggestedFilename()).toBe('Northwind_rollout.md');
    expect(md.bytes.toString('utf8')).toContain('> Standard: Consulting SOW   ·   Project: —\n');
    await toastSaid('Exported MD · downloaded');
    expect(await toasts()).not.toContain('Exported DOCX · downloaded');
  });

  it('revokes a download address 4,000 ms after the download', async () => {
    await mount('acmePlan');
    await choose('MD');
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const before = (await seen()).made.length;
    await exported();
    await toastSaid('Exported MD · downloaded');
    const url = (await seen()).made[before].url;
    await page.clock.runFor(3_999);
    expect((await seen()).revoked).not.toContain(url);
    await page.clock.runFor(1);
    expect((await seen()).revoked).toContain(url);
    await page.clock.resume();
  });
});

describe('printing', () => {
  it('writes the escaped print page into a new window and prints it once, 300 ms later', async () => {
    await mount('markupTitle');
    await choose('PDF');
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const [popup] = await Promise.all([browser.context.waitForEvent('page'), page.click(exportButton)]);
    await toastSaid('PDF · opened print dialog');
    const html = await popup.evaluate(() => new XMLSerializer().serializeToString(document.doctype!) + document.documentElement.outerHTML);
    expect(html.toLowerCase().startsWith('<!doctype html>')).toBe(true);
    expect(await popup.evaluate(() => document.characterSet)).toBe('UTF-8');
    expect(await popup.evaluate(() => document.title)).toBe('<b>"x"&');
    expect(html).toContain('<h1>&lt;b&gt;"x"&amp;</h1>');
    expect(await popup.evaluate(() => document.querySelectorAll('b').length)).toBe(0);
    expect(html).not.toContain('Page 1 of');
    expect((await seen()).prints).toBe(0);
    await page.clock.runFor(299);
    expect((await seen()).prints).toBe(0);
    await page.clock.runFor(1);
    await page.clock.runFor(2_000);
    expect((await seen()).prints).toBe(1);
    await page.clock.resume();
    expect(popup.isClosed()).toBe(false);

    // The print page as Chromium prints it shows the title and every heading.
    const pdf = await popup.pdf();
    mkdirSync(OUT, { recursive: true });
    writeFileSync(join(OUT, 'print.pdf'), pdf);
    const text = execFileSync('pdftotext', ['-layout', join(OUT, 'print.pdf'), '-'], { encoding: 'utf8' });
    for (const s of ['<b>"x"&', 'CONSULTING SOW · PRJ_ATLAS', '1. Context', '2. Approach', '3. Pricing', '**bold**']) expect(text).toContain(s);
    await popup.close();
  });

  it('downloads the print page as .html when the pop-up is blocked', async () => {
    await page.evaluate(() => void ((window as unknown as { __exp: { blockPopup: boolean } }).__exp.blockPopup = true));
    try {
      await mount('markupTitle');
      const html = await exported();
      expect(html.download.suggestedFilename()).toBe('_b_x_.html');
      expect(html.bytes.toString('utf8')).toBe(printPage(readExportDoc(markupTitle)));
      expect(html.bytes.toString('utf8')).toContain('<title>&lt;b&gt;&quot;x&quot;&amp;</title>');
      await toastSaid('Pop-up blocked · downloaded .html to print');
    } finally {
      await page.evaluate(() => void ((window as unknown as { __exp: { blockPopup: boolean } }).__exp.blockPopup = false));
    }
  });
});

describe('the writers\' chunks', () => {
  it('keeps both writers out of the entry chunk and pulls no Node built-ins', () => {
    const index = readFileSync(join(dist, 'index.html'), 'utf8');
    const entry = /<script type="module"[^>]*src="\/(assets\/[^"]+\.js)"/.exec(index)![1];
    const assets = readdirSync(join(dist, 'assets'));
    const docxChunk = assets.find((a) => /^lib-docx-.*\.js$/.test(a));
    const pptxChunk = assets.find((a) => /^lib-pptx-.*\.js$/.test(a));
    expect(docxChunk && pptxChunk).toBeTruthy();
    const entryText = readFileSync(join(dist, entry), 'utf8');
    expect(entryText).not.toContain('lib-docx-');
    expect(entryText).not.toContain('wordprocessingml');
    expect(entryText).not.toContain('presentationml');
    for (const chunk of [docxChunk!, pptxChunk!]) expect(readFileSync(join(dist, 'assets', chunk), 'utf8')).not.toMatch(/["']node:[a-z]+["']/);
  });

  it('fails the export with its message and no download when the Word chunk is refused', async () => {
    // A fresh page: the chunk must not have been loaded before.
    const fresh = await browser.context.newPage();
    try {
      await fresh.route(/\/assets\/lib-docx-[^/]*\.js$/, (r) => r.abort());
      await fresh.goto(site.url);
      await fresh.waitForFunction(() => !!document.getElementById('app'));
      await withProbe(fresh, (p) => p.documents.mountExport('acmePlan'));
      const before = await fresh.evaluate(() => document.getElementById('documents-export-probe')!.innerHTML);
      let downloads = 0;
      fresh.on('download', () => void downloads++);
      await fresh.click(exportButton);
      await waitFor(async () => ((await withProbe(fresh, (p) => p.documents.toasts())) as string[]).length > 0, 20_000, 'a toast');
      expect(await withProbe(fresh, (p) => p.documents.toasts())).toEqual(['Export failed · please retry']);
      expect(await fresh.evaluate(() => document.getElementById('documents-export-probe')!.innerHTML)).toBe(before);
      expect(await fresh.evaluate(() => (window as unknown as { __exp: Seen }).__exp.made)).toEqual([]);
      expect(downloads).toBe(0);
    } finally {
      await fresh.close();
    }
  });
});

describe('previews', () => {
  it('draws the five previews in both themes', async () => {
    mkdirSync(OUT, { recursive: true });
    for (const theme of ['dark', 'light']) {
      await withProbe(page, (p, t) => p.documents.setTheme(t), theme);
      await mount('acmePlan');
      for (const f of ['MD', 'DOCX', 'PDF', 'PPTX', 'XLSX']) {
        await choose(f);
        const box = await page.locator('#documents-export-probe .doc-ex-preview > *').first().boundingBox();
        expect(box!.height, `${theme} ${f}`).toBeGreaterThan(150);
        await page.screenshot({ path: join(OUT, `${theme}-${f.toLowerCase()}.png`) });
      }
    }
    await withProbe(page, (p) => p.documents.unmountExport());
  });
});
