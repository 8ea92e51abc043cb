// Documents of every kind the viewer shows, made at test time: PDFs by our
// own writer, Word files by the `docx` package, workbooks by SheetJS, text
// literally and images as byte constants.

import { readFileSync } from 'node:fs';
import { Document, ExternalHyperlink, HeadingLevel, LevelFormat, Packer, Paragraph, TextRun } from 'docx';
import * as XLSX from '@e965/xlsx';
import { needlePages, writePdf } from './pdf-writer.mjs';

/** Three pages with "needle" lines and an outline: "Intro" to page 1, "Named" through a named destination to page 2, "Broken" nowhere. */
export function outlinedPdf(pageCount = 3) {
  return writePdf({
    pages: needlePages(pageCount, { lines: 12, every: 6 }),
    named: { 'second-page': 2 },
    outline: [
      { title: 'Intro', page: 1 },
      { title: 'Named', named: 'second-page' },
      { title: 'Broken', named: 'nowhere' },
    ],
  });
}

export function plainPdf(pageCount = 3) {
  return writePdf({ pages: needlePages(pageCount, { lines: 12, every: 6 }) });
}

/** Starts like a PDF and is none. */
export function corruptPdf() {
  return Buffer.from('%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R\nthis is no pdf at all\n', 'latin1');
}

/**
 * A heading, "needle" three times in one run, "haystack" split by a bold run
 * ("hay" + bold "stack"), a second-level heading and two links: one to the web,
 * one with a script address.
 */
export async function wordDocument() {
  const doc = new Document({
    sections: [
      {
        children: [
          new Paragraph({ text: 'Quarterly report', heading: HeadingLevel.HEADING_1 }),
          new Paragraph({ children: [new TextRun('A needle, a needle and one more needle.')] }),
          new Paragraph({ children: [new TextRun('The hay'), new TextRun({ text: 'stack', bold: true }), new TextRun(' stands in the field.')] }),
          new Paragraph({ text: 'Details', heading: HeadingLevel.HEADING_2 }),
          new Paragraph({
            children: [
              new ExternalHyperlink({ link: 'https://example.org/report', children: [new TextRun('the web page')] }),
              new TextRun(' and '),
              new ExternalHyperlink({ link: 'javascript:alert(1)', children: [new TextRun('a script link')] }),
            ],
          }),
        ],
      },
    ],
  });
  return Packer.toBuffer(doc);
}

/** The workspace's own font family, and the family of the face a hostile document embeds. */
export const WORKSPACE_FONT = 'Figtree';
export const DOCUMENT_FONT = 'Docface Mono';
const FACE_FILE = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';

/**
 * A Word file whose first list level's text closes its rule (docx-preview
 * writes that text into its style sheet as it stands) and declares a face for
 * the workspace's font, a rule for the top bar behind an escaped bracket in a
 * ".docx-" class, and the hostile list item fixed over the window. It embeds a
 * face under its own name and one under the workspace font's name, sets text
 * in its face through a paragraph style and through a run, and numbers three
 * steps of a list of its own.
 */
export async function hostileWordDocument() {
  const injected = [
    '%1."; }',
    `@font-face { font-family: ${WORKSPACE_FONT}; src: local("DejaVu Sans Mono"); }`,
    '.docx-x\\[, .plx-topbar { background: rgb(255, 0, 0) !important; color: rgb(0, 255, 0) !important; }',
    'p.docx-num-2-0 { position: fixed !important; top: 0; left: 0; width: 100vw; height: 64px; z-index: 2147483647; background: rgb(0, 0, 255); }',
    '.docx-y::before { content: "',
  ].join(' ');
  const face = readFileSync(FACE_FILE);
  const doc = new Document({
    fonts: [
      { name: DOCUMENT_FONT, data: face },
      { name: WORKSPACE_FONT, data: face },
    ],
    styles: { paragraphStyles: [{ id: 'DocFace', name: 'Doc Face', run: { font: DOCUMENT_FONT, size: 28 } }] },
    numbering: {
      config: [
        { reference: 'hostile', levels: [{ level: 0, format: LevelFormat.DECIMAL, text: injected }] },
        { reference: 'steps', levels: [{ level: 0, format: LevelFormat.DECIMAL, text: '%1.' }] },
      ],
    },
    sections: [
      {
        children: [
          new Paragraph({ text: 'Styled in the document face', style: 'DocFace' }),
          new Paragraph({ children: [new TextRun({ text: 'A run in the document face', font: DOCUMENT_FONT })] }),
          new Paragraph({ text: 'The hostile item', numbering: { reference: 'hostile', level: 0 } }),
          ...['Step one', 'Step two', 'Step three'].map((text) => new Paragraph({ text, numbering: { reference: 'steps', level: 0 } })),
        ],
      },
    ],
  });
  return Packer.toBuffer(doc);
}

function workbook(sheets) {
  const book = XLSX.utils.book_new();
  for (const [name, rows] of sheets) XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), name);
  return book;
}

/** "Budget" (with a blank row) and "People". */
export const BUDGET_SHEETS = [
  ['Budget', [['item', 'quarter', 'amount'], ['Design', 'Q3', 18000], [], ['Hosting', 'Q3', 4200]]],
  ['People', [['name', 'role'], ['Mira', 'owner'], ['Jon', 'editor']]],
];

/** A title in A1 above a four-column table. */
export const TITLED_SHEETS = [['Report', [['Quarterly figures'], ['region', 'q1', 'q2', 'q3'], ['North', 1, 2, 3], ['South', 4, 5, 6]]]];

/** A workbook as bytes: bookType "xlsx", "xls" or "ods". */
export function spreadsheet(sheets = BUDGET_SHEETS, bookType = 'xlsx') {
  return Buffer.from(XLSX.write(workbook(sheets), { type: 'buffer', bookType }));
}

const b64 = (s) => Buffer.from(s, 'base64');

function bmp1x1() {
  const b = Buffer.alloc(58);
  b.write('BM', 0, 'latin1');
  b.writeUInt32LE(58, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(1, 18);
  b.writeInt32LE(1, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(4, 34);
  b.set([0x40, 0x80, 0xff, 0], 54);
  return b;
}

const PNG = b64('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==');

function icoOf(png) {
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(1, 4);
  head[6] = 1;
  head[7] = 1;
  head.writeUInt16LE(1, 10);
  head.writeUInt16LE(32, 12);
  head.writeUInt32LE(png.length, 14);
  head.writeUInt32LE(22, 18);
  return Buffer.concat([head, png]);
}

/** One small image per type key. */
export const IMAGES = {
  png: PNG,
  gif: b64('R0lGODlhAQABAIAAAP8AAAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw=='),
  webp: b64('UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA=='),
  jpg: b64('/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA='),
  bmp: bmp1x1(),
  ico: icoOf(PNG),
  svg: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#3a7"/></svg>'),
};
