// Reading and writing the stored note and list formats, next to two floors:
// JSON.parse and JSON.stringify of an equivalent object (the parsed document
// or list itself), and the reader and writer of commit 54d0be7 (before they
// kept callout kinds, column alignment, unknown front-matter lines and cells
// past the last column), taken from git into bench/results/ and timed on the
// same text in the same run. Each timed run checks its result, so a fast
// wrong answer cannot pass.
//
//   npx vite-node bench/notes/notes-format.bench.ts
//
// Figures: a 5,000-block note and a 5,000-row × 8-column list, read and
// written (ms and MB/s of text, and the ratio to the JSON floor); a
// hand-written 5,000-block note with 200 callouts of several kinds and 50
// aligned tables, and the list with an unknown key and cells past its last
// column, next to the 54d0be7 code (target: at most 1.1×); the editor's
// inline conversions over every block of the note; pasting 1 MB of HTML with
// 20,000 unclosed <li> (target: under 200 ms) and 1 MB of well-formed HTML.

import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { htmlToInline, inlineToHtml } from '../../web/notes/inline-markdown';
import { composeBlockDocument, contentToBlocks, htmlToMarkdown, parseBlockDocument, type Block, type ColumnAlign } from '../../web/notes/note-document';
import { parseTypedList, serializeTypedList, type TypedList } from '../../web/notes/typed-list';

const ROUNDS = 15;
const WARMUP = 3;
const BLOCKS = 5_000;
const ROWS = 5_000;

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[s.length >> 1];
}

function time(run: () => void): number {
  for (let i = 0; i < WARMUP; i++) run();
  const ms: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t = performance.now();
    run();
    ms.push(performance.now() - t);
  }
  return median(ms);
}

function check(ok: boolean, what: string): void {
  if (!ok) throw new Error(`wrong result: ${what}`);
}

const bytesOf = (text: string) => Buffer.byteLength(text, 'utf8');
const WORDS = ['vault', 'plan', 'Grüße', 'meeting', '世界', 'risk', 'note', 'café', 'budget', 'summary', 'draft', 'review'];
const words = (seed: number, n: number) => Array.from({ length: n }, (_, k) => WORDS[(seed * 7 + k * 5) % WORDS.length]).join(' ');

function noteBlocks(): Block[] {
  const blocks: Block[] = [];
  for (let i = 0; blocks.length < BLOCKS; i++) {
    const id = 'x';
    const text = `${words(i, 8)} **${words(i + 1, 2)}** and [[${words(i + 2, 2)}]] with [a link](https://example.com/p/${i}) ${words(i + 3, 6)}`;
    switch (i % 12) {
      case 0:
        blocks.push({ id, type: 'h2', text: words(i, 4) });
        break;
      case 1:
      case 2:
        blocks.push({ id, type: 'paragraph', text: text + '\n' + words(i + 4, 10) });
        break;
      case 3:
        blocks.push({ id, type: 'bullet', text }, { id, type: 'bullet', text: words(i, 5), depth: 1 });
        break;
      case 4:
        blocks.push({ id, type: 'todo', text: words(i, 6), checked: i % 24 === 4 }, { id, type: 'numbered', text: words(i, 7) });
        break;
      case 5:
        blocks.push({ id, type: 'quote', text: text + '\n' + words(i, 9) });
        break;
      case 6:
        blocks.push({ id, type: 'callout', text, emoji: '💡', color: 'blue' });
        break;
      case 7:
        blocks.push({ id, type: 'code', lang: 'ts', text: `const x${i} = ${i};\nfunction f() {\n  return x${i} * 2;\n}` });
        break;
      case 8:
        blocks.push({ id, type: 'toggle', text: `Details *${words(i, 2)}*`, collapsed: true, rows: [[words(i, 12) + '\n\n- ' + words(i, 3)]] });
        break;
      case 9:
        blocks.push({ id, type: 'table', text: '', rows: [['Name', 'Owner', 'Due'], ...Array.from({ length: 4 }, (_, r) => [words(i + r, 2), words(i + r + 1, 1), `2026-07-0${r + 1}`])] });
        break;
      case 10:
        blocks.push({ id, type: 'image', text: `vault://files/Report (${i}).png`, rows: [[words(i, 2)]] });
        break;
      default:
        blocks.push({ id, type: 'divider', text: '' });
    }
  }
  return blocks.slice(0, BLOCKS);
}

function typedList(): TypedList {
  return {
    title: 'Expenses 2026',
    columns: [
      { name: 'Item', type: 'text' },
      { name: 'Amount', type: 'money' },
      { name: 'Qty', type: 'number' },
      { name: 'Due', type: 'date' },
      { name: 'Paid', type: 'checkbox' },
      { name: 'Status', type: 'select', options: ['Open', 'In progress', 'Done'] },
      { name: 'Link', type: 'url' },
      { name: 'Notes', type: 'text' },
    ],
    rows: Array.from({ length: ROWS }, (_, i) => [
      words(i, 3),
      String((i * 37.5) % 10_000),
      String(i % 97),
      `2026-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`,
      i % 3 === 0 ? 'true' : 'false',
      ['Open', 'In progress', 'Done'][i % 3],
      `https://example.com/r/${i}`,
      i % 5 === 0 ? 'a|b \\ c' : words(i + 1, 5),
    ]),
    body: 'Everything we spend this year.',
  };
}

interface Figure {
  name: string;
  medianMs: number;
  mbPerS: number;
  floorMs?: number;
  ratioToFloor?: number;
}

const figures: Figure[] = [];

function report(name: string, ms: number, bytes: number, floorMs?: number): void {
  const figure: Figure = { name, medianMs: ms, mbPerS: bytes / 1_048_576 / (ms / 1000) };
  if (floorMs !== undefined) {
    figure.floorMs = floorMs;
    figure.ratioToFloor = ms / floorMs;
  }
  figures.push(figure);
  const ratio = figure.ratioToFloor === undefined ? '' : `  ${figure.ratioToFloor.toFixed(2)}x the JSON floor`;
  console.log(`${name.padEnd(52)} ${ms.toFixed(2).padStart(9)} ms ${figure.mbPerS.toFixed(1).padStart(7)} MB/s${ratio}`);
}

const frontmatter = 'title: Field notes\nicon: 📝\ntags:\n  - research\n  - "#2026"';
const list = typedList();

// --- Against the code of 54d0be7 -------------------------------------------
// First, so that neither code has seen other inputs before it is timed.
// The floor is that commit's own modules, written next to the results, so it
// runs exactly as it did (the inline conversions it imports included).
const FLOOR_COMMIT = '54d0be7';
const FLOOR_FILES = ['note-blocks.ts', 'note-frontmatter.ts', 'inline-markdown.ts', 'html-fragment.ts', 'typed-list.ts'];
const floorDir = `bench/results/floor-${FLOOR_COMMIT}`;
mkdirSync(floorDir, { recursive: true });
for (const file of FLOOR_FILES) {
  writeFileSync(`${floorDir}/${file}`, execFileSync('git', ['show', `${FLOOR_COMMIT}:web/notes/${file}`], { encoding: 'utf8' }));
}
const floorNotes: typeof import('../../web/notes/note-blocks') = await import(/* @vite-ignore */ resolve(floorDir, 'note-blocks.ts'));
const floorLists: typeof import('../../web/notes/typed-list') = await import(/* @vite-ignore */ resolve(floorDir, 'typed-list.ts'));

const PAIR_ROUNDS = 101;

interface Pair {
  best: [number, number];
  median: [number, number];
  /** The median over the rounds of each round's ratio of the two. */
  ratio: number;
}

/**
 * Two runs timed in alternation, each going first every other round. The
 * ratio is the median of the rounds' own ratios: the two runs of a round
 * follow each other closely, so a loaded machine slows both alike.
 */
function timePair(a: () => void, b: () => void): Pair {
  for (let i = 0; i < WARMUP * 2; i++) {
    a();
    b();
  }
  const ta: number[] = [];
  const tb: number[] = [];
  const timed = (run: () => void, into: number[]) => {
    const t = performance.now();
    run();
    into.push(performance.now() - t);
  };
  for (let i = 0; i < PAIR_ROUNDS; i++) {
    if (i % 2 === 0) {
      timed(a, ta);
      timed(b, tb);
    } else {
      timed(b, tb);
      timed(a, ta);
    }
  }
  return { best: [Math.min(...ta), Math.min(...tb)], median: [median(ta), median(tb)], ratio: median(ta.map((t, i) => t / tb[i])) };
}

const KINDS = ['WARNING', 'tip', 'NOTE', 'Important', 'caution'];
const ALIGNS: ColumnAlign[][] = [['left', 'center', 'right'], ['none', 'right'], ['center']];
const CALLOUTS = 200;
const TABLES = 50;
/** The mixed note, with every 25th block a callout of some kind and every 100th an aligned table. */
function handWrittenBlocks(): Block[] {
  return noteBlocks().map((block, i): Block => {
    if (i % 25 === 6) return { id: 'x', type: 'callout', text: block.text || words(i, 9), kind: KINDS[i % KINDS.length], emoji: '⚠️', color: 'amber' };
    if (i % 100 === 9) {
      const rows = [['Name', 'Owner', 'Due'], ...Array.from({ length: 4 }, (_, r) => [words(i + r, 2), words(i + r + 1, 1), `2026-07-0${r + 1}`])];
      return { id: 'x', type: 'table', text: '', rows, align: ALIGNS[i % ALIGNS.length] };
    }
    // The mixed note's own callouts and tables would add to the counts.
    if (block.type === 'callout' || block.type === 'table') return { id: 'x', type: 'paragraph', text: block.text || words(i, 9) };
    return block;
  });
}
const handBlocks = handWrittenBlocks();
check(handBlocks.filter((b) => b.type === 'callout').length === CALLOUTS && handBlocks.filter((b) => b.type === 'table').length === TABLES, 'callout and table counts');
const handText = composeBlockDocument(frontmatter, handBlocks);
const handDoc = parseBlockDocument(handText);
check(composeBlockDocument(handDoc.frontmatter, handDoc.blocks) === handText, 'hand-written note is a fixed point');
check(handText.includes('> [!tip] ⚠️ color=amber') && handText.includes('| :--- | :---: | ---: |'), 'kinds and alignment written');
const floorDoc = floorNotes.parseBlockDocument(handText);
const floorText = floorNotes.composeBlockDocument(floorDoc.frontmatter, floorDoc.blocks);
check(floorDoc.blocks.length === BLOCKS && !floorText.includes('[!tip]'), 'the floor is the old code');
const handBytes = bytesOf(handText);

const readHand = timePair(
  () => check(parseBlockDocument(handText).blocks.length === BLOCKS, 'hand-written read'),
  () => check(floorNotes.parseBlockDocument(handText).blocks.length === BLOCKS, 'floor read'),
);
const writeHand = timePair(
  () => check(composeBlockDocument(handDoc.frontmatter, handDoc.blocks).length === handText.length, 'hand-written write'),
  () => check(floorNotes.composeBlockDocument(floorDoc.frontmatter, floorDoc.blocks).length === floorText.length, 'floor write'),
);

// The list with an unknown key, and a cell past the last column in every tenth row.
const handListText = serializeTypedList({
  ...list,
  otherFrontmatter: { before: ['owner: mira'], between: [], after: ['review: "2026-05-01"'] },
  extraCells: { header: ['Spare'], rows: list.rows.map((_, i) => (i % 10 === 0 ? ['extra ' + i] : [])) },
});
const handList = parseTypedList(handListText, '');
check(serializeTypedList(handList) === handListText && handList.extraCells?.rows.length === ROWS - 9, 'hand-written list is a fixed point');
const floorList = floorLists.parseTypedList(handListText, '');
const floorListText = floorLists.serializeTypedList(floorList);
check(!floorListText.includes('owner: mira'), 'the list floor is the old code');
const handListBytes = bytesOf(handListText);
const readHandList = timePair(
  () => check(parseTypedList(handListText, '').rows.length === ROWS, 'hand-written list read'),
  () => check(floorLists.parseTypedList(handListText, '').rows.length === ROWS, 'floor list read'),
);
const writeHandList = timePair(
  () => check(serializeTypedList(handList).length === handListText.length, 'hand-written list write'),
  () => check(floorLists.serializeTypedList(floorList).length === floorListText.length, 'floor list write'),
);

const againstFloor: { name: string; ratio: number; bestMs: number; floorBestMs: number; medianMs: number; floorMedianMs: number }[] = [];
function reportFloor(name: string, pair: Pair, bytes: number): void {
  const [ms, floorMs] = pair.best;
  againstFloor.push({ name, ratio: pair.ratio, bestMs: ms, floorBestMs: floorMs, medianMs: pair.median[0], floorMedianMs: pair.median[1] });
  console.log(
    `${name.padEnd(44)} ${pair.ratio.toFixed(3)}x ${FLOOR_COMMIT}  ` +
      `(best ${ms.toFixed(2)} ms, ${(bytes / 1_048_576 / (ms / 1000)).toFixed(1)} MB/s, against ${floorMs.toFixed(2)} ms; medians ${pair.median[0].toFixed(2)} / ${pair.median[1].toFixed(2)} ms)`,
  );
}
console.log(`\nhand-written note: ${BLOCKS} blocks, ${CALLOUTS} callouts, ${TABLES} aligned tables, ${(handBytes / 1_048_576).toFixed(2)} MB; list with extras ${(handListBytes / 1_048_576).toFixed(2)} MB`);
reportFloor('parseBlockDocument, hand-written note', readHand, handBytes);
reportFloor('composeBlockDocument, hand-written note', writeHand, handBytes);
reportFloor('parseTypedList, list with extras', readHandList, handListBytes);
reportFloor('serializeTypedList, list with extras', writeHandList, handListBytes);
const floorTarget = 1.1;
const floorOk = againstFloor.every((f) => f.ratio <= floorTarget);
console.log(`against ${FLOOR_COMMIT}: at most ${floorTarget}x ${floorOk ? 'PASS' : 'FAIL'}`);

// --- Note -------------------------------------------------------------------
const blocks = noteBlocks();
const noteText = composeBlockDocument(frontmatter, blocks);
const noteDoc = parseBlockDocument(noteText);
check(noteDoc.blocks.length === BLOCKS, `note has ${noteDoc.blocks.length} blocks`);
const noteJson = JSON.stringify(noteDoc);
const noteBytes = bytesOf(noteText);

const readNote = time(() => check(parseBlockDocument(noteText).blocks.length === BLOCKS, 'note read'));
const parseNoteJson = time(() => check(JSON.parse(noteJson).blocks.length === BLOCKS, 'JSON.parse note'));
const writeNote = time(() => check(composeBlockDocument(noteDoc.frontmatter, noteDoc.blocks).length === noteText.length, 'note write'));
const stringifyNoteJson = time(() => check(JSON.stringify(noteDoc).length === noteJson.length, 'JSON.stringify note'));

console.log(`note: ${BLOCKS} blocks, ${(noteBytes / 1_048_576).toFixed(2)} MB of text, ${(bytesOf(noteJson) / 1_048_576).toFixed(2)} MB as JSON`);
report('floor: JSON.parse of the document', parseNoteJson, bytesOf(noteJson));
report('parseBlockDocument', readNote, noteBytes, parseNoteJson);
report('floor: JSON.stringify of the document', stringifyNoteJson, bytesOf(noteJson));
report('composeBlockDocument', writeNote, noteBytes, stringifyNoteJson);

// The editor shows every text block through inlineToHtml and reads it back with htmlToInline.
const texts = noteDoc.blocks.filter((b) => b.type !== 'code' && b.type !== 'table' && b.type !== 'image').map((b) => b.text);
const htmls = texts.map(inlineToHtml);
const textBytes = texts.reduce((n, t) => n + bytesOf(t), 0);
const toHtml = time(() => check(texts.map(inlineToHtml).length === texts.length, 'inlineToHtml'));
const fromHtml = time(() => check(htmls.map(htmlToInline)[1] === texts[1], 'htmlToInline'));
report(`inlineToHtml of ${texts.length} block texts`, toHtml, textBytes);
report(`htmlToInline of ${texts.length} fields`, fromHtml, htmls.reduce((n, t) => n + bytesOf(t), 0));

// --- List -------------------------------------------------------------------
const listText = serializeTypedList(list);
const listBack = parseTypedList(listText, '');
check(listBack.rows.length === ROWS && listBack.rows[0][7] === list.rows[0][7], 'list round trip');
const listJson = JSON.stringify(listBack);
const listBytes = bytesOf(listText);

const readList = time(() => check(parseTypedList(listText, '').rows.length === ROWS, 'list read'));
const parseListJson = time(() => check(JSON.parse(listJson).rows.length === ROWS, 'JSON.parse list'));
const writeList = time(() => check(serializeTypedList(listBack).length === listText.length, 'list write'));
const stringifyListJson = time(() => check(JSON.stringify(listBack).length === listJson.length, 'JSON.stringify list'));

console.log(`\nlist: ${ROWS} rows × 8 columns, ${(listBytes / 1_048_576).toFixed(2)} MB of text, ${(bytesOf(listJson) / 1_048_576).toFixed(2)} MB as JSON`);
report('floor: JSON.parse of the list', parseListJson, bytesOf(listJson));
report('parseTypedList', readList, listBytes, parseListJson);
report('floor: JSON.stringify of the list', stringifyListJson, bytesOf(listJson));
report('serializeTypedList', writeList, listBytes, stringifyListJson);

// --- Paste ------------------------------------------------------------------
const ITEMS = 20_000;
let unclosed = '<ul>';
for (let i = 0; i < ITEMS; i++) unclosed += `<li class="entry">Item number ${String(i).padStart(5, '0')} with some text`;
unclosed += '</ul>';
check(unclosed.length >= 1_000_000, 'paste is 1 MB');
let closed = '<html><body><!--StartFragment-->';
for (let i = 0; closed.length < 1_048_576; i++) {
  closed += `<h2>Section ${i}</h2><p>${words(i, 12)} <b>${words(i, 2)}</b> &amp; <a href="https://example.com/${i}">link</a></p><ul><li>${words(i, 4)}</li><li><i>${words(i, 3)}</i></li></ul><blockquote>${words(i, 6)}</blockquote>`;
}
closed += '<!--EndFragment--></body></html>';

const pasteUnclosed = time(() => check(htmlToMarkdown(unclosed).length > 600_000, 'unclosed paste'));
const blocksUnclosed = time(() => check(contentToBlocks('', unclosed).length === 1, 'unclosed paste blocks'));
const pasteClosed = time(() => check(htmlToMarkdown(closed).includes('## Section 1\n'), 'closed paste'));
const blocksClosed = time(() => check(contentToBlocks('', closed).length > 10_000, 'closed paste blocks'));

console.log(`\npaste: 1 MB of HTML`);
report(`htmlToMarkdown, ${ITEMS} unclosed <li>`, pasteUnclosed, bytesOf(unclosed));
report(`contentToBlocks, ${ITEMS} unclosed <li>`, blocksUnclosed, bytesOf(unclosed));
report('htmlToMarkdown, well-formed clipboard HTML', pasteClosed, bytesOf(closed));
report('contentToBlocks, well-formed clipboard HTML', blocksClosed, bytesOf(closed));
const pasteTarget = 200;
const pasteOk = blocksUnclosed < pasteTarget;
console.log(`paste of 20,000 unclosed <li>: ${blocksUnclosed.toFixed(1)} ms (target < ${pasteTarget} ms) ${pasteOk ? 'PASS' : 'FAIL'}`);

mkdirSync('bench/results', { recursive: true });
writeFileSync(
  'bench/results/notes-format.json',
  JSON.stringify({ blocks: BLOCKS, noteBytes, rows: ROWS, listBytes, figures, pasteTargetMs: pasteTarget, pasteOk, floorCommit: FLOOR_COMMIT, againstFloor, floorTarget, floorOk }, null, 2),
);
