// Scoping the style sheet of a 200-page Word document in Chromium, next to
// the floor in the same run: the viewer's earlier scoper (word-style-floor.ts),
// which parsed and wrote the sheet the same way but kept faces, keyframes and
// ".docx" selectors as they were. Two documents: one with only its styles and
// lists, one that also embeds a face (its data address makes the sheet large,
// and every font declaration is then looked at). Target: median <= 1.3x the
// floor. Also the one pass over the document's inline styles, which the floor
// does not have, for its cost alone.
//
//   npx vite-node bench/viewer/word-style.bench.ts
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { Document, HeadingLevel, LevelFormat, Packer, PageBreak, Paragraph, Table, TableCell, TableRow, TextRun } from 'docx';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const FACE = '/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf';
const ROUNDS = 200;

/** 200 pages: a heading, paragraphs in 40 paragraph and 20 character styles, a numbered list and a table on each. */
async function wordDocument(embedFace: boolean): Promise<Buffer> {
  const paragraphStyles = Array.from({ length: 40 }, (_, i) => ({
    id: `Body${i}`,
    name: `Body ${i}`,
    basedOn: 'Normal',
    run: { font: i % 3 ? 'Georgia' : embedFace ? 'Bench Serif' : 'Cambria', size: 20 + (i % 6) * 2, color: `${(i * 40503) % 0xffffff}`.padStart(6, '0').slice(0, 6) },
    paragraph: { spacing: { before: 60 + i, after: 120 }, indent: { left: (i % 4) * 120 } },
  }));
  const characterStyles = Array.from({ length: 20 }, (_, i) => ({ id: `Mark${i}`, name: `Mark ${i}`, run: { bold: i % 2 === 0, italics: i % 3 === 0, font: 'Courier New' } }));
  const lists = Array.from({ length: 12 }, (_, l) => ({
    reference: `list${l}`,
    levels: Array.from({ length: 9 }, (_, level) => ({ level, format: [LevelFormat.DECIMAL, LevelFormat.LOWER_LETTER, LevelFormat.LOWER_ROMAN][level % 3], text: `%${level + 1}.`, style: { paragraph: { indent: { left: 360 * (level + 1), hanging: 260 } } } })),
  }));
  const words = 'the quarterly plan keeps the launch on track while the team reviews every open risk'.split(' ');
  const sentence = (n: number) => Array.from({ length: 40 }, (_, i) => words[(n + i) % words.length]).join(' ') + '.';
  const children = [];
  for (let page = 0; page < 200; page++) {
    children.push(new Paragraph({ text: `Chapter ${page + 1}`, heading: page % 5 ? HeadingLevel.HEADING_2 : HeadingLevel.HEADING_1 }));
    for (let p = 0; p < 6; p++) {
      children.push(new Paragraph({ style: `Body${(page + p) % 40}`, children: [new TextRun(sentence(page + p)), new TextRun({ text: ' marked words', style: `Mark${p % 20}` }), new TextRun(' ' + sentence(p))] }));
    }
    for (let i = 0; i < 4; i++) children.push(new Paragraph({ text: `Step ${i + 1} of chapter ${page + 1}`, numbering: { reference: `list${page % 12}`, level: i % 3 } }));
    children.push(new Table({ rows: Array.from({ length: 3 }, (_, r) => new TableRow({ children: Array.from({ length: 4 }, (_, c) => new TableCell({ children: [new Paragraph(`r${r} c${c}`)] })) })) }));
    children.push(new Paragraph({ children: [new PageBreak()] }));
  }
  const doc = new Document({
    ...(embedFace ? { fonts: [{ name: 'Bench Serif', data: readFileSync(FACE) }] } : {}),
    styles: { paragraphStyles, characterStyles },
    numbering: { config: lists },
    sections: [{ children }],
  });
  return Packer.toBuffer(doc);
}

const files: Record<string, Buffer> = { 'plain.docx': await wordDocument(false), 'face.docx': await wordDocument(true) };
const rig = await startBenchRig(here);
const results: Record<string, Record<string, number>> = {};
try {
  const page = await rig.newPage();
  await page.route(`${rig.origin}/data/*`, (route) => route.fulfill({ status: 200, body: files[new URL(route.request().url()).pathname.slice('/data/'.length)] }));
  await page.goto(`${rig.origin}/word-style.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  for (const name of Object.keys(files)) {
    results[name] = await page.evaluate(([u, n]) => (window as any).scoping(u, n), [`/data/${name}`, ROUNDS] as const); // eslint-disable-line @typescript-eslint/no-explicit-any
  }
} finally {
  await rig.close();
}
const f = (v: number) => v.toFixed(2);
for (const [name, r] of Object.entries(results)) {
  console.log(
    `${name}: sheet ${r.sheetKB} KB (${r.fonts} embedded face), ${r.elements} elements, ${ROUNDS} rounds: ` +
      `scoper median ${f(r.viewerMedian)} ms (p95 ${f(r.viewerP95)}), floor median ${f(r.floorMedian)} ms (p95 ${f(r.floorP95)}), ` +
      `ratio ${f(r.viewerMedian / r.floorMedian)}x (target <= 1.3x); inline styles of ${r.styled} elements ${f(r.inline)} ms ` +
      `(docx-preview drew the document in ${Math.round(r.drawMs)} ms)`,
  );
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/viewer-word-style.json`, JSON.stringify(results, null, 2));
