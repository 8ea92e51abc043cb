// Runs inside Chromium: each export format of a record made to bytes, the
// first use (the writer's modules loaded) and warm, and the floors measured
// beside them: the Word and PowerPoint files' own parts zipped again with
// JSZip at the writer's level, and JSON.stringify of the record for the
// markdown and the print page.
import JSZip from 'jszip';
import { buildDocx } from '../../web/documents/export/docx-writer';
import { markdownText, readExportDoc } from '../../web/documents/export/export-text';
import { printPage } from '../../web/documents/export/print-page';
import { buildPptx } from '../../web/documents/export/pptx-writer';
import { buildXlsx } from '../../web/documents/export/xlsx-writer';
import { longRecord } from '../../web/documents/testing/export-fixtures';

type Format = 'md' | 'docx' | 'pptx' | 'xlsx' | 'pdf';

const make = (format: Format, record: unknown): Promise<Uint8Array | string> => {
  const d = readExportDoc(record);
  switch (format) {
    case 'md':
      return Promise.resolve(markdownText(d));
    case 'pdf':
      return Promise.resolve(printPage(d));
    case 'docx':
      return buildDocx(d);
    case 'pptx':
      return buildPptx(d);
    case 'xlsx':
      return buildXlsx();
  }
};

// The writers' zip levels: docx deflates, PptxGenJS stores unless asked.
const LEVEL: Record<string, 'DEFLATE' | 'STORE'> = { docx: 'DEFLATE', pptx: 'STORE' };

async function once(format: Format, sections: number) {
  const record = longRecord(sections);
  const t0 = performance.now();
  const out = await make(format, record);
  return { ms: performance.now() - t0, bytes: typeof out === 'string' ? out.length : out.length };
}

async function floor(format: Format, sections: number) {
  const record = longRecord(sections);
  if (format === 'md' || format === 'pdf') {
    const t0 = performance.now();
    const s = JSON.stringify(record);
    return { ms: performance.now() - t0, bytes: s.length };
  }
  const made = (await make(format, record)) as Uint8Array;
  const src = await JSZip.loadAsync(made);
  const parts: Array<[string, Uint8Array]> = [];
  for (const [name, file] of Object.entries(src.files)) if (!file.dir) parts.push([name, await file.async('uint8array')]);
  const t0 = performance.now();
  const zip = new JSZip();
  for (const [name, data] of parts) zip.file(name, data);
  const out = await zip.generateAsync({ type: 'uint8array', compression: LEVEL[format] });
  return { ms: performance.now() - t0, bytes: out.length };
}

(window as unknown as Record<string, unknown>).benches = { once, floor };
(window as unknown as Record<string, unknown>).benchReady = true;
