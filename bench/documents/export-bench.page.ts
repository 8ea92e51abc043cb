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

// The text formats take well under a millisecond, below the clock's
// resolution here: they and their floor are timed over many runs.
const REPEAT: Record<string, number> = { md: 200, pdf: 200 };

async function once(format: Format, sections: number) {
  const record = longRecord(sections);
  const n = REPEAT[format] ?? 1;
  let out: Uint8Array | string = '';
  const t0 = performance.now();
  for (let i = 0; i < n; i++) out = await make(format, record);
  return { ms: (performance.now() - t0) / n, bytes: out.length };
}

async function floor(format: Format, sections: number) {
  const record = longRecord(sections);
  if (format === 'md' || format === 'pdf') {
    const n = REPEAT[format];
    let s = '';
    const t0 = performance.now();
    for (let i = 0; i < n; i++) s = JSON.stringify(record);
    return { ms: (performance.now() - t0) / n, bytes: s.length };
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
