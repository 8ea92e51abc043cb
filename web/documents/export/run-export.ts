// Pressing "Export": the chosen format is made and saved, and the answer is
// the message to show. A failure anywhere leaves nothing behind (no download,
// no address) and answers the one failure message.

import { downloadFile } from '../../foundation/download';
import { registerModuleReset } from '../../foundation/module-reset';
import { buildDocx, DOCX_TYPE } from './docx-writer';
import { exportBaseName, markdownText, readExportDoc, type ExportFormat } from './export-text';
import { printPage } from './print-page';
import { makePresentation } from './pptx-writer';
import { buildXlsx, XLSX_TYPE } from './xlsx-writer';

export const REVOKE_AFTER_MS = 4_000;
export const PRINT_DELAY_MS = 300;
export const EXPORT_FAILED = 'Export failed · please retry';

const printTimers = new Set<ReturnType<typeof setTimeout>>();
registerModuleReset(() => {
  for (const t of printTimers) clearTimeout(t);
  printTimers.clear();
});

/** Writes the print page into a new window and opens its print dialog shortly after; downloads the page when no window is given. */
function printDocument(html: string, base: string): string {
  const w = window.open('');
  if (!w) {
    downloadFile(`${base}.html`, html, 'text/html', REVOKE_AFTER_MS);
    return 'Pop-up blocked · downloaded .html to print';
  }
  w.document.write(html);
  w.document.close();
  w.focus();
  const timer = setTimeout(() => {
    printTimers.delete(timer);
    w.print();
  }, PRINT_DELAY_MS);
  printTimers.add(timer);
  return 'PDF · opened print dialog';
}

export async function runExport(record: unknown, format: ExportFormat): Promise<string> {
  try {
    const d = readExportDoc(record);
    const base = exportBaseName(d.title);
    switch (format) {
      case 'md':
        downloadFile(`${base}.md`, markdownText(d), 'text/markdown', REVOKE_AFTER_MS);
        return 'Exported MD · downloaded';
      case 'docx':
        downloadFile(`${base}.docx`, (await buildDocx(d)) as BlobPart, DOCX_TYPE, REVOKE_AFTER_MS);
        return 'Exported DOCX · downloaded';
      case 'pptx':
        // The writer saves the file itself.
        await (await makePresentation(d)).writeFile({ fileName: `${base}.pptx` });
        return 'Exported PPTX · downloaded';
      case 'xlsx':
        downloadFile(`${base}.xlsx`, (await buildXlsx()) as BlobPart, XLSX_TYPE, REVOKE_AFTER_MS);
        return 'Exported XLSX · downloaded';
      case 'pdf':
        return printDocument(printPage(d), base);
    }
  } catch {
    // Falls through to the message below.
  }
  return EXPORT_FAILED;
}
