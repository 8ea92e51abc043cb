// The Notes list in Chromium: keydown to the next frame, p95, for a filter
// keystroke and for the "Size" switch in a folder of 500, 2,000 and 8,000
// notes, and the first paint of the list after its listing answers; the floor
// in the same run is a keyed Preact list of the same rows as plain elements,
// fed the same filtered and sorted result. Then a tag-search keystroke over
// 1,000 distinct tags.
// Targets: p95 under 16 ms at 2,000 notes and at most 2× the floor, growth
// linear to 8,000; a tag-search keystroke under 16 ms.
//
//   npx vite-node bench/notes/note-list.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const SIZES = [500, 2_000, 8_000];
const KEYS = 'note-1';
const ROUNDS = 4;
declare const bench: {
  mountList(): Promise<number>;
  mountFloor(n: number): void;
  mountTags(n: number): void;
  nodesOf(n: number): unknown[];
  take(): number[];
};

const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const round = (x: number) => Math.round(x * 10) / 10;

const rig = await startBenchRig(here);
let listSize = 0;
async function openPage(): Promise<Page> {
  const page = await rig.newPage({ viewport: { width: 1200, height: 900 }, allow: (url) => url.pathname === '/api/mobile/vault/tree' });
  // The listing is answered here, from wherever the page's API base points.
  await page.route((url) => url.pathname === '/api/mobile/vault/tree', async (route) => {
    const nodes = await page.evaluate((n) => bench.nodesOf(n), listSize);
    await route.fulfill({
      status: 200,
      contentType: 'application/json',
      headers: { 'Access-Control-Allow-Origin': rig.origin, 'Access-Control-Allow-Credentials': 'true', 'Access-Control-Allow-Headers': '*' },
      body: JSON.stringify({ nodes }),
    });
  });
  await page.goto(`${rig.origin}/note-list-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  return page;
}

async function typeAndSize(page: Page, input: string, sizeButton: string): Promise<{ filter: number; size: number }> {
  const filter: number[] = [];
  const size: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    await page.locator(input).click();
    await page.locator(input).fill('');
    await page.waitForTimeout(50);
    await page.evaluate(() => bench.take());
    await page.keyboard.type(KEYS, { delay: 30 });
    await page.waitForTimeout(100);
    filter.push(...(await page.evaluate(() => bench.take())));
    await page.locator(input).fill('');
    await page.waitForTimeout(50);
    await page.evaluate(() => bench.take());
    await page.locator(sizeButton).click();
    await page.waitForTimeout(100);
    size.push(...(await page.evaluate(() => bench.take())));
    await page.getByRole('button', { name: 'A–Z' }).click().catch(() => {});
    await page.waitForTimeout(50);
  }
  return { filter: p95(filter), size: p95(size) };
}

const rows: Record<string, unknown>[] = [];
try {
  const page = await openPage();
  for (const n of SIZES) {
    listSize = n;
    const paints: number[] = [];
    for (let r = 0; r < ROUNDS; r++) paints.push(await page.evaluate(() => bench.mountList()));
    const list = await typeAndSize(page, '.nt3-filter input', '.nt3-sort button:nth-child(2)');
    await page.evaluate((size) => bench.mountFloor(size), n);
    const floor = await typeAndSize(page, '.nt3-filter-floor', 'button:text("Size")');
    rows.push({ notes: n, firstPaintMs: round(paints.sort((a, b) => a - b)[paints.length >> 1]), filterP95: round(list.filter), filterFloorP95: round(floor.filter), sizeP95: round(list.size), sizeFloorP95: round(floor.size) });
    console.log(JSON.stringify(rows.at(-1)));
  }
  await page.evaluate(() => bench.mountTags(1000));
  await page.evaluate(() => bench.take());
  await page.getByPlaceholder('Search tags…').click();
  await page.keyboard.type('topic-9', { delay: 30 });
  await page.waitForTimeout(100);
  const tagP95 = round(p95(await page.evaluate(() => bench.take())));
  rows.push({ tags: 1000, searchP95: tagP95 });
  console.log(JSON.stringify(rows.at(-1)));
} finally {
  await rig.close();
}
mkdirSync(`${repo}/build/bench`, { recursive: true });
writeFileSync(`${repo}/build/bench/note-list.json`, JSON.stringify(rows, null, 2));
