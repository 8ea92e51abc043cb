// Switching tabs of the document viewer in Chromium: ten open tabs, a 300-page
// PDF among them; p95 from the click on a tab to the frame that shows its
// document, next to the floor in the same run, re-attaching the same document
// root alone. Target: under 50 ms. For the PDF tab also the time until its
// first visible page is drawn again.
//
//   npx vite-node bench/viewer/viewer-tabs.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';
import { needlePages, writePdf } from '../../tests/fake-service/pdf-writer.mjs';
import * as fx from '../../tests/fake-service/viewer-fixtures.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const rig = await startBenchRig(here);

const csv = ['a,b,c,d,e', ...Array.from({ length: 2000 }, (_, r) => [r, r * 2, `name ${r}`, 'x', 'y'].join(','))].join('\n');
const md = Array.from({ length: 300 }, (_, i) => `## Part ${i}\n\nA paragraph with a needle and ordinary words, number ${i}.`).join('\n\n');
const ts = 'export function add(a: number, b: number): number {\n  return a + b; // sums\n}\n'.repeat(2000);
const files: Record<string, Buffer> = {
  'notes.md': Buffer.from(md),
  'table.csv': Buffer.from(csv),
  'source.ts': Buffer.from(ts),
  'report.docx': await fx.wordDocument(),
  'book.xlsx': fx.spreadsheet(),
  'page.html': Buffer.from('<h1>Welcome</h1>' + '<p>Some text of the page.</p>'.repeat(500)),
  'picture.png': fx.IMAGES.png,
  'data.json': Buffer.from(JSON.stringify(Array.from({ length: 500 }, (_, i) => ({ id: i, name: `item ${i}` })))),
  'log.txt': Buffer.from('a line of the log\n'.repeat(5000)),
  // Last, so the bench starts on it and every page box is in place.
  'big.pdf': writePdf({ pages: needlePages(300, { lines: 40, every: 8 }) }),
};

let result: Record<string, unknown> = {};
try {
  const page = await rig.newPage({ viewport: { width: 1200, height: 1000 } });
  await page.route(`${rig.origin}/data/*`, (route) => {
    const name = decodeURIComponent(new URL(route.request().url()).pathname.slice('/data/'.length));
    return route.fulfill({ status: 200, body: files[name] });
  });
  await page.goto(`${rig.origin}/tabs.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  const opened = await page.evaluate((paths) => (window as any).openTabs(paths), Object.keys(files)); // eslint-disable-line @typescript-eslint/no-explicit-any
  console.log('tabs:', JSON.stringify(opened));
  result = await page.evaluate(() => (window as any).tabSwitch(10)); // eslint-disable-line @typescript-eslint/no-explicit-any
} finally {
  await rig.close();
}
const f = (v: unknown) => (typeof v === 'number' ? v.toFixed(1) : String(v));
console.log(`tab switch, 10 tabs, ${result.switches} switches: p95 ${f(result.p95)} ms (median ${f(result.median)}, max ${f(result.max)}); floor p95 ${f(result.floorP95)} ms (median ${f(result.floorMedian)}); target < 50 ms`);
console.log(`  to the 300-page PDF: p95 ${f(result.pdfP95)} ms (floor ${f(result.pdfFloorP95)}); its first visible page drawn again: p95 ${f(result.pdfDrawnP95)} ms (median ${f(result.pdfDrawnMedian)})`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/viewer-tabs.json`, JSON.stringify(result, null, 2));
