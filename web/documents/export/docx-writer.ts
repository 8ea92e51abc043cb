// The Word file: kicker, title, byline, then a heading and a body paragraph
// per section, on the library's default A4 page. Bodies are plain text; the
// lines of a body stay in its one run, split by line breaks.

import { lazyModule } from './lazy-module';
import { bylineText, sectionHeading, wordKicker, type ExportDoc } from './export-text';

export const loadDocx = lazyModule(() => import('./lib-docx'));

export const DOCX_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

export async function buildDocx(d: ExportDoc): Promise<Uint8Array> {
  const { BorderStyle, Document, HeadingLevel, Packer, Paragraph, TextRun, XmlComponent } = await loadDocx();

  class LineBreak extends XmlComponent {
    constructor() {
      super('w:br');
    }
  }
  const lines = (body: string) =>
    body
      .split(/\r\n|\r|\n/)
      .flatMap((line, i) => (i === 0 ? [line] : [new LineBreak(), line]))
      .filter((part) => part !== '');

  const children = [
    new Paragraph({
      spacing: { after: 160 },
      children: [new TextRun({ text: wordKicker(d), color: '8A94A6', size: 18, font: 'Consolas', characterSpacing: 40 })],
    }),
    new Paragraph({ heading: HeadingLevel.TITLE, children: [new TextRun({ text: d.title, font: 'Georgia', color: '0F1620' })] }),
    new Paragraph({
      spacing: { after: 280 },
      border: { bottom: { style: BorderStyle.SINGLE, color: 'E6E9EF', size: 6, space: 8 } },
      children: [new TextRun({ text: bylineText(d), color: '8A94A6', size: 20 })],
    }),
    ...d.sections.flatMap((s, i) => [
      new Paragraph({
        heading: HeadingLevel.HEADING_2,
        spacing: { before: 240, after: 100 },
        children: [new TextRun({ text: sectionHeading(i, s.title), font: 'Georgia', color: '141B27' })],
      }),
      new Paragraph({
        spacing: { after: 140, line: 300 },
        children: [new TextRun({ children: lines(s.body), size: 22, color: '374151' })],
      }),
    ]),
  ];
  const file = new Document({ sections: [{ children }] });
  return new Uint8Array(await Packer.toArrayBuffer(file));
}
