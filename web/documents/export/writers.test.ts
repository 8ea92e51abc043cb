// @vitest-environment jsdom
// The three office writers, read back as a consumer would: the zipped XML
// parts walked with a DOM parser, Word through mammoth, Excel through SheetJS.
import JSZip from 'jszip';
import mammoth from 'mammoth';
import * as XLSX from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { acmePlan, noSections, withoutProject } from '../testing/export-fixtures';
import { buildDocx } from './docx-writer';
import { readExportDoc } from './export-text';
import { buildPptx } from './pptx-writer';
import { buildXlsx } from './xlsx-writer';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';

async function part(bytes: Uint8Array, path: string): Promise<Document> {
  const zip = await JSZip.loadAsync(bytes);
  const file = zip.file(path);
  if (!file) throw new Error(`no ${path}`);
  return new DOMParser().parseFromString(await file.async('string'), 'application/xml');
}

const wAttr = (el: Element | null | undefined, name: string) => el?.getAttributeNS(W, name) ?? null;
const child = (el: Element | null | undefined, path: string): Element | null => {
  let cur: Element | null | undefined = el;
  for (const name of path.split('/')) cur = cur ? [...cur.children].find((c) => c.localName === name) : null;
  return cur ?? null;
};

/** Each paragraph of the body: its style, spacing, run properties and text (line breaks as "\n"). */
function paragraphs(doc: Document) {
  return [...doc.getElementsByTagNameNS(W, 'p')].map((p) => {
    const runs = [...p.getElementsByTagNameNS(W, 'r')];
    const rPr = child(runs[0], 'rPr');
    const text = runs
      .flatMap((r) => [...r.children])
      .map((c) => (c.localName === 't' ? c.textContent : c.localName === 'br' ? '\n' : ''))
      .join('');
    const spacing = child(p, 'pPr/spacing');
    return {
      runs: runs.length,
      style: wAttr(child(p, 'pPr/pStyle'), 'val'),
      before: wAttr(spacing, 'before'),
      after: wAttr(spacing, 'after'),
      line: wAttr(spacing, 'line'),
      border: child(p, 'pPr/pBdr/bottom'),
      font: wAttr(child(rPr, 'rFonts'), 'ascii'),
      color: wAttr(child(rPr, 'color'), 'val'),
      size: wAttr(child(rPr, 'sz'), 'val'),
      charSpacing: wAttr(child(rPr, 'spacing'), 'val'),
      text,
    };
  });
}

// The first use loads and transforms the writer's library, which takes seconds on a busy machine.
describe('the Word writer', { timeout: 60_000 }, () => {
  it('writes kicker, title, byline and the sections with their styles on an A4 page', async () => {
    const bytes = await buildDocx(readExportDoc(acmePlan));
    const doc = await part(bytes, 'word/document.xml');
    const ps = paragraphs(doc);
    expect(ps.map((p) => [p.style, p.text])).toEqual([
      [null, 'CONSULTING SOW · PRJ_ATLAS'],
      ['Title', 'Acme — Q3 Plan'],
      [null, 'Prepared by Halvenda Group · Mar 4 · 6 pp'],
      ['Heading2', '1. Context'],
      [null, 'Acme plans its third quarter around two launches.'],
      ['Heading2', '2. Approach'],
      [null, 'We work in **bold** steps, each reviewed weekly.\n\nA second paragraph names the owners.'],
      ['Heading2', '3. Pricing'],
      [null, 'Fixed fee of $48,000 <billed> monthly & "net 30".'],
    ]);
    expect(ps.every((p) => p.runs === 1)).toBe(true);
    const [kicker, title, byline, heading, body] = ps;
    expect(kicker).toMatchObject({ size: '18', font: 'Consolas', charSpacing: '40', color: '8A94A6', after: '160' });
    expect(title).toMatchObject({ font: 'Georgia', color: '0F1620' });
    expect(byline).toMatchObject({ color: '8A94A6', size: '20', after: '280' });
    expect(['val', 'color', 'sz', 'space'].map((a) => wAttr(byline.border, a))).toEqual(['single', 'E6E9EF', '6', '8']);
    expect(heading).toMatchObject({ before: '240', after: '100', font: 'Georgia', color: '141B27' });
    for (const b of ps.slice(4).filter((p) => p.style === null)) expect(b).toMatchObject({ size: '22', color: '374151', after: '140', line: '300' });
    expect(body.font).toBe(null);

    const sect = doc.getElementsByTagNameNS(W, 'sectPr')[0];
    expect([wAttr(child(sect, 'pgSz'), 'w'), wAttr(child(sect, 'pgSz'), 'h')]).toEqual(['11906', '16838']);
    expect(['top', 'right', 'bottom', 'left'].map((s) => wAttr(child(sect, 'pgMar'), s))).toEqual(['1440', '1440', '1440', '1440']);

    const raw = (await mammoth.extractRawText({ buffer: Buffer.from(bytes) })).value;
    const order = ['CONSULTING SOW · PRJ_ATLAS', 'Acme — Q3 Plan', 'Prepared by Halvenda Group', '1. Context', '2. Approach', '**bold**', 'A second paragraph', '3. Pricing', '<billed>'];
    const at = order.map((s) => raw.indexOf(s));
    expect(at.every((i) => i >= 0) && at.every((i, k) => k === 0 || i > at[k - 1])).toBe(true);
    // mammoth's raw text drops line breaks; its HTML keeps the two paragraphs apart.
    const html = (await mammoth.convertToHtml({ buffer: Buffer.from(bytes) })).value;
    expect(html).toContain('weekly.<br /><br />A second paragraph');
  });

  it('leaves the project out of the kicker when there is none', async () => {
    const ps = paragraphs(await part(await buildDocx(readExportDoc(withoutProject)), 'word/document.xml'));
    expect(ps[0].text).toBe('CONSULTING SOW');
  });

  it('writes the title parts alone for a record without sections or fields', async () => {
    const ps = paragraphs(await part(await buildDocx(readExportDoc({ title: 'Bare', content: 'nope' })), 'word/document.xml'));
    expect(ps.map((p) => p.text)).toEqual(['', 'Bare', 'Prepared by Halvenda Group ·  · ']);
  });
});

/** Each text box of a slide: its offset in EMU, anchor and first run's properties, and its paragraphs' texts. */
async function slides(bytes: Uint8Array) {
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n));
  names.sort((a, b) => Number(/(\d+)\.xml/.exec(a)![1]) - Number(/(\d+)\.xml/.exec(b)![1]));
  const out = [];
  for (const name of names) {
    const doc = new DOMParser().parseFromString(await zip.file(name)!.async('string'), 'application/xml');
    const bg = doc.getElementsByTagNameNS(A, 'srgbClr')[0]?.getAttribute('val');
    const boxes = [...doc.getElementsByTagName('p:sp')].map((sp) => {
      const off = sp.getElementsByTagNameNS(A, 'off')[0];
      const rPr = sp.getElementsByTagNameNS(A, 'rPr')[0];
      return {
        x: off.getAttribute('x'),
        y: off.getAttribute('y'),
        anchor: sp.getElementsByTagNameNS(A, 'bodyPr')[0].getAttribute('anchor'),
        sz: rPr.getAttribute('sz'),
        spc: rPr.getAttribute('spc'),
        bold: rPr.getAttribute('b'),
        font: rPr.getElementsByTagNameNS(A, 'latin')[0]?.getAttribute('typeface'),
        color: rPr.getElementsByTagNameNS(A, 'srgbClr')[0]?.getAttribute('val'),
        lines: [...sp.getElementsByTagNameNS(A, 'p')].map((p) => [...p.getElementsByTagNameNS(A, 't')].map((t) => t.textContent).join('')),
      };
    });
    out.push({ bg, boxes });
  }
  return out;
}

describe('the PowerPoint writer', { timeout: 60_000 }, () => {
  it('writes a title slide and a slide per section on the wide layout', async () => {
    const bytes = await buildPptx(readExportDoc(acmePlan));
    const size = (await part(bytes, 'ppt/presentation.xml')).getElementsByTagName('p:sldSz')[0];
    expect([size.getAttribute('cx'), size.getAttribute('cy')]).toEqual(['12188952', '6858000']);
    const deck = await slides(bytes);
    expect(deck).toHaveLength(4);
    expect(deck.every((s) => s.bg === '0A111E')).toBe(true);
    const [kicker, title] = deck[0].boxes;
    expect(kicker).toMatchObject({ x: '822960', y: '4846320', sz: '1400', spc: '300', font: 'Consolas', color: '22D3EE', lines: ['CONSULTING SOW'] });
    expect(title).toMatchObject({ sz: '3400', bold: '1', font: 'Georgia', color: 'EAF2FF', lines: ['Acme — Q3 Plan'] });
    expect(deck.slice(1).map((s) => s.boxes[0].lines[0])).toEqual(['CONTEXT', 'APPROACH', 'PRICING']);
    const [head, body] = deck[2].boxes;
    expect(head).toMatchObject({ x: '822960', y: '640080', sz: '1400', spc: '300', font: 'Consolas', color: '22D3EE' });
    expect(body).toMatchObject({ y: '1371600', sz: '2400', font: 'Georgia', color: 'EAF2FF', anchor: 't' });
    expect(body.lines).toEqual(['We work in **bold** steps, each reviewed weekly.', '', 'A second paragraph names the owners.']);
  });

  it('names the deck "DOCUMENTS" without a standard and shows the title without sections', async () => {
    const deck = await slides(await buildPptx(readExportDoc({ ...noSections, standardName: '' })));
    expect(deck).toHaveLength(1);
    expect(deck[0].boxes.map((b) => b.lines)).toEqual([['DOCUMENTS'], ['Empty brief']]);
  });
});

describe('the Excel writer', { timeout: 60_000 }, () => {
  it('writes the sample table as twenty text cells on the one sheet "Outputs"', async () => {
    const bytes = await buildXlsx();
    const book = XLSX.read(bytes, { type: 'array' });
    expect(book.SheetNames).toEqual(['Outputs']);
    const sheet = book.Sheets.Outputs;
    expect(sheet['!ref']).toBe('A1:D5');
    const cells = Object.keys(sheet).filter((k) => !k.startsWith('!'));
    expect(cells).toHaveLength(20);
    expect(cells.filter((k) => sheet[k].t !== 's')).toEqual([]);
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toEqual([
      ['Region', 'Q2', 'Q3 (fcast)', 'Δ'],
      ['North', '420', '510', '+21%'],
      ['EMEA', '280', '305', '+9%'],
      ['APAC', '190', '264', '+39%'],
      ['Total', '890', '1,079', '+21%'],
    ]);
  });
});
