// The document export view and writers in the running page, for the browser
// and WebKit tests (reached through the probe entry, see probe.ts). Takes and
// answers JSON values, so any engine's driver can call it:
//   p.documents.mountExport('acmePlan')   p.documents.toasts()   p.documents.officeFiles('acmePlan')
import { render } from 'preact';
import { DocumentExportView } from '../../web/documents/export/export-view';
import { buildDocx } from '../../web/documents/export/docx-writer';
import { readExportDoc } from '../../web/documents/export/export-text';
import { buildPptx } from '../../web/documents/export/pptx-writer';
import { buildXlsx } from '../../web/documents/export/xlsx-writer';
import type { DocumentRecord } from '../../web/documents/registry';
import * as fixtures from '../../web/documents/testing/export-fixtures';

const HOST_ID = 'documents-export-probe';
const records: Record<string, DocumentRecord> = {
  acmePlan: fixtures.acmePlan,
  withoutProject: fixtures.withoutProject,
  markupTitle: fixtures.markupTitle,
  eightPages: fixtures.eightPages,
  aboutThree: fixtures.aboutThree,
  noSections: fixtures.noSections,
  sixtySections: fixtures.sixtySections,
};

let shown: string[] = [];
let backs = 0;

/** Shows the export view of the named fixture (or of RECORD) over the page, filling the window. */
export function mountExport(name: string, record?: DocumentRecord): void {
  let host = document.getElementById(HOST_ID);
  if (!host) {
    host = document.createElement('div');
    host.id = HOST_ID;
    document.body.append(host);
  }
  host.style.cssText = 'position:fixed;inset:0;z-index:3000;background:var(--bg-canvas);display:flex;flex-direction:column';
  shown = [];
  backs = 0;
  render(null, host);
  render(
    <DocumentExportView doc={record ?? records[name]} onBack={() => void backs++} onToast={(m) => void shown.push(m)} />,
    host,
  );
}

export function unmountExport(): void {
  const host = document.getElementById(HOST_ID);
  if (host) render(null, host);
  host?.remove();
}

export const toasts = (): string[] => [...shown];
export const backPresses = (): number => backs;

const base64 = (bytes: Uint8Array): string => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
};

/** The three office files of the named fixture as this engine writes them, in base64. */
export async function officeFiles(name: string): Promise<{ docx: string; pptx: string; xlsx: string }> {
  const d = readExportDoc(records[name]);
  return { docx: base64(await buildDocx(d)), pptx: base64(await buildPptx(d)), xlsx: base64(await buildXlsx()) };
}

export { setTheme } from '../../web/workspace/theme';
