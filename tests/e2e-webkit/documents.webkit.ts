// The Documents surface in the real program: a document built through the
// five steps, found in the library, its Word file exported into the user's
// download folder (the writer's chunk loaded under the program's policy),
// the print path, which gets a window of its own to write and print, and a
// standard proposed by the assistant, built and added to the library.
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import JSZip from 'jszip';
import { expect, it } from 'vitest';
import { waitFor } from '../e2e/harness';
import { useLane } from './lane';

const lane = useLane();

it('builds a document, lists it, downloads its DOCX, prints it, and adds a standard the assistant proposed', async () => {
  const app = await lane.start();
  const downloads = join(app.root, 'home', 'Downloads');
  mkdirSync(downloads, { recursive: true });
  await app.connectWithToken();
  await app.route('/documents');

  await app.waitFor('the seeded standards', () => document.querySelectorAll('.doc-rail-count')[1]?.textContent === '5', []);
  await app.click({ text: 'New document', within: '.doc-rail' });
  await app.find({ text: 'Executive Brief', within: '.doc-wz-card.is-on' });
  for (let i = 1; i <= 4; i++) await app.click({ text: 'Continue', within: '.doc-wz-foot' });
  await app.find({ text: 'Create the document', within: '.doc-wz' });
  // Grouped as the program's locale groups digits.
  const grouped = await app.evaluate(() => (12200).toLocaleString());
  expect(await app.text('.doc-wz-saving')).toBe(`−${grouped} tokens`);
  await app.click({ text: 'Create document', within: '.doc-wz-foot' });
  await app.find({ text: 'Saved to your library in All work.', within: '.doc-wz-done' });

  await app.click({ text: 'Open in viewer', within: '.doc-wz-foot' });
  await app.find({ text: 'All work — Executive Brief', within: '.doc-ex-head' });
  await app.click({ text: 'Library', within: '.doc-ex-head' });
  await app.find({ text: 'All work — Executive Brief', within: '.doc-card' });

  await app.click({ text: 'All work — Executive Brief', within: '.doc-card' });
  await app.click({ text: 'DOCX', within: '.doc-ex-seg' });
  await app.click({ text: 'Export', within: '.doc-ex-head' });
  await app.find({ text: 'Exported DOCX · downloaded', within: '.plx-toast' });
  const name = 'All_work_Executive_Brief.docx';
  await waitFor(() => existsSync(join(downloads, name)), 15_000, 'the downloaded DOCX');
  // WebKit writes into a part file and renames it when done.
  await waitFor(() => readdirSync(downloads).every((f) => !f.endsWith('.wkdownload')), 15_000, 'the download to finish');
  const docx = await JSZip.loadAsync(readFileSync(join(downloads, name)));
  expect(await docx.file('word/document.xml')!.async('string')).toContain('All work — Executive Brief');

  // The print window: the program gives one (no .html fallback), and the page
  // prints it. Its print call is taken over so no dialog stays open.
  await app.evaluate(() => {
    const open = window.open.bind(window);
    const seen = window as unknown as { printed?: string };
    window.open = (...args: Parameters<typeof window.open>) => {
      const w = open(...args);
      if (w) w.print = () => void (seen.printed = w.document.querySelector('h1')?.textContent ?? '');
      return w;
    };
  });
  await app.click({ text: 'PDF', within: '.doc-ex-seg' });
  await app.click({ text: 'Export', within: '.doc-ex-head' });
  await app.find({ text: 'PDF · opened print dialog', within: '.plx-toast' });
  const printed = await app.waitFor('the print call', () => (window as unknown as { printed?: string }).printed, []);
  expect(printed).toBe('All work — Executive Brief');

  // The assistant's standard: the local service's canned proposal, a tool
  // line, a numbered list and a closing question.
  await app.click({ text: 'Library', within: '.doc-ex-head' });
  await app.click({ text: 'New document', within: '.doc-rail' });
  await app.click({ text: 'Generate with AI', within: '.doc-wz-modes' });
  await app.fill('.doc-ai-input', 'A security review for vendors');
  await app.press('Enter');
  await app.find({ text: 'Yes, build the standard', within: '.doc-ai-offer' });
  expect(await app.texts('.doc-ai-tool')).toEqual(['Searched your orvane vault · standard', 'Searched your orvane vault · 3 sources']);
  expect(await app.text('.doc-ai-bubble')).toBe('A security review for vendors');
  await app.click({ text: 'Yes, build the standard', within: '.doc-ai-offer' });
  await app.find({ text: 'Sample standard ready to view', within: '.doc-ai-built' });
  expect(await app.texts('.doc-ai-built > div:nth-child(2) > div > span:last-child')).toEqual([
    'I searched your vault and the web.', 'Purpose & scope', 'Controls in place', 'Evidence & audit', 'Sign-off',
  ]);
  await app.click({ text: 'Add to your library', within: '.doc-ai-built' });
  await app.find({ text: 'Added to your library', within: '.plx-toast' });
  await app.find({ text: 'AI · I searched your vault and the', within: '.doc-wz-card.is-on' });
});
