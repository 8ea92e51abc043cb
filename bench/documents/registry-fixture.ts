// The registry and library the document benches read: records of each
// registry kind and documents of nine two-paragraph sections, written into one
// organisation's vault of the local service.
import type { FakeService } from '../../tests/fake-service/server.mjs';

export const KINDS = ['standards', 'templates', 'briefs', 'designsystems'] as const;

const para = (i: number, k: number) =>
  `Section ${k + 1} of document ${i} sets out what was agreed, who owns each part and what happens next. ` +
  'It names the risks that remain, the dates they are reviewed on and the people who sign them off.';

function record(kind: (typeof KINDS)[number], i: number): Record<string, unknown> {
  switch (kind) {
    case 'standards':
      return { id: `std-b${i}`, name: `Standard ${i}`, source: 'yours', sections: 8, usedBy: i, description: 'Scope, approach, team, timeline, pricing.', outline: Array.from({ length: 8 }, (_, k) => `${k + 1}. Section ${k + 1}`) };
    case 'templates':
      return { id: `tpl-b${i}`, name: `Template ${i}`, previewVariant: ['doc', 'deck', 'memo', 'sheet', 'pdf'][i % 5], source: 'exchange', targetFormats: 'DOCX · PDF', description: 'Serif headings, two-column body, footnotes.' };
    case 'briefs':
      return { id: `brief-b${i}`, topic: `Brief ${i}`, source: 'yours', sourceCount: 12, freshness: '2d ago', findings: ['p95 under 2s with on-device VAD', 'Vendor A trails Vendor B by 340ms', 'Batching past 120ms hurts'] };
    default:
      return { id: `ds-b${i}`, name: `Brand ${i}`, logo: 'BR', colors: ['#0B3D2E', '#1F8A5B', '#C8A24B', '#0E1B14'], fonts: 'Inter · IBM Plex', source: 'yours', usedBy: i, description: 'A brand kit.', standards: ['Grid 8pt · radius 6px', 'One accent'] };
  }
}

function documentRecord(i: number, project: string) {
  return {
    id: `doc-b${i}`, title: `Atlas launch — Proposal ${i}`, kind: 'DOCX', thumbVariant: ['doc', 'deck', 'memo', 'sheet', 'pdf'][i % 5], standardId: 'std-b1', standardName: 'Standard 1',
    templateId: 'tpl-b1', briefIds: ['brief-b1'], dsId: 'ds-b1', project, date: 'Mar 4', size: '18 pp', createdBy: i % 3 === 0 ? 'ai' : 'user', status: 'ready',
    content: Array.from({ length: 9 }, (_, k) => ({ title: `Section ${k + 1}`, body: `${para(i, k)}\n\n${para(i, k)}` })),
    createdAt: 1772600000000 + i,
  };
}

/**
 * Writes `documents` documents and `perKind` records of each kind (every
 * folder marked as seeded) into the organisation's vault; the document of
 * index i belongs to `projectOf(i)`. Answers each folder's file paths in the
 * order the listing names them.
 */
export function fillRegistry(
  svc: FakeService,
  org: string,
  documents: number,
  perKind: number,
  projectOf: (i: number) => string = () => 'prj_atlas',
): Record<string, string[]> {
  const files: Record<string, { content: Buffer; modified: string }> = {};
  const put = (path: string, value: unknown) => {
    files[path] = { content: Buffer.from(typeof value === 'string' ? value : JSON.stringify(value, null, 2)), modified: new Date(0).toISOString() };
  };
  const folders: Record<string, string[]> = {};
  folders['documents/library'] = [];
  for (let i = 0; i < documents; i++) {
    const path = `documents/library/doc-b${i}.json`;
    put(path, documentRecord(i, projectOf(i)));
    folders['documents/library'].push(path);
  }
  for (const kind of KINDS) {
    const folder = `documents/registry/${kind}`;
    put(`${folder}/.seeded`, new Date(0).toISOString());
    folders[folder] = [];
    for (let i = 0; i < perKind; i++) {
      const r = record(kind, i);
      const path = `${folder}/${r.id}.json`;
      put(path, r);
      folders[folder].push(path);
    }
  }
  // The listing sorts by name; readers that walk it go in the same order.
  for (const paths of Object.values(folders)) paths.sort((a, b) => a.slice(a.lastIndexOf('/') + 1).localeCompare(b.slice(b.lastIndexOf('/') + 1)));
  svc.data.vault[org] = files;
  return folders;
}
