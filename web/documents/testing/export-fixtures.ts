// Records the export's tests, probe page and benchmark share.

import type { DocumentRecord, DocumentSection } from '../registry';

function record(over: Partial<DocumentRecord>): DocumentRecord {
  return {
    id: 'doc-acme',
    title: 'Acme — Q3 Plan',
    kind: 'DOCX',
    thumbVariant: 'doc',
    standardId: 'std-sow',
    standardName: 'Consulting SOW',
    templateId: 'tpl-doc',
    briefIds: [],
    dsId: 'ds-acme',
    project: 'prj_atlas',
    date: 'Mar 4',
    size: '6 pp',
    createdBy: 'user',
    status: 'ready',
    content: [
      { title: 'Context', body: 'Acme plans its third quarter around two launches.' },
      {
        title: 'Approach',
        body: 'We work in **bold** steps, each reviewed weekly.\n\nA second paragraph names the owners.',
      },
      { title: 'Pricing', body: 'Fixed fee of $48,000 <billed> monthly & "net 30".' },
    ],
    createdAt: 1772600000000,
    ...over,
  };
}

export const acmePlan = record({});
export const withoutProject = record({ id: 'doc-np', title: 'Northwind rollout', project: '' });
export const markupTitle = record({ id: 'doc-mk', title: '<b>"x"&', kind: 'PDF' });
export const eightPages = record({ id: 'doc-8', size: '8 pp', kind: 'PDF' });
export const aboutThree = record({
  id: 'doc-3',
  size: 'about 3',
  kind: 'PDF',
  content: acmePlan.content.slice(0, 2),
});
export const noSections = record({ id: 'doc-0', title: 'Empty brief', content: [], kind: 'PPTX' });

const paragraph = (k: number, p: number) =>
  `Paragraph ${p + 1} of section ${k + 1} sets out what was agreed, who owns each part and what happens next. ` +
  'It names the risks that remain, the dates on which they are reviewed and the people who sign them off. ' +
  'Each owner reports progress every week, and any change of scope is written down before work on it begins. ' +
  'Costs are tracked against the plan and a variance above five per cent is raised with the sponsor at once.';

/** A record of `n` sections of three paragraphs, about 1.5 KB each. */
export function longRecord(n: number): DocumentRecord {
  const content: DocumentSection[] = Array.from({ length: n }, (_, k) => ({
    title: `Workstream ${k + 1}`,
    body: [0, 1, 2].map((p) => paragraph(k, p)).join('\n\n'),
  }));
  return record({ id: `doc-long-${n}`, title: `Atlas programme — ${n} sections`, size: `${n * 2} pp`, content });
}

export const sixtySections = longRecord(60);
