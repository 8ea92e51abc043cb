// Registry and library records of the document studio that belong to a
// project, for the project-scope cases: one of each kind for "prj_field" and
// for "prj_atlas". The Atlas standard is hand-edited (no source, sections as
// text, no uses or outline), as another client might leave one.

const FIELD = 'prj_field';
const ATLAS = 'prj_atlas';

const RECORDS = {
  'documents/registry/standards/std-field.json': {
    id: 'std-field', name: 'Field playbook', source: 'yours', sections: 2, usedBy: 1, description: 'Interview rounds and their write-up.',
    outline: ['1. Rounds', '2. Write-up'], project: FIELD,
  },
  'documents/registry/standards/std-atlas.json': { id: 'std-atlas', name: 'Atlas runbook', sections: 'x', project: ATLAS },
  'documents/registry/templates/tpl-field.json': {
    id: 'tpl-field', name: 'Field memo', previewVariant: 'memo', source: 'yours', targetFormats: 'DOCX', description: 'One page per round.', project: FIELD,
  },
  'documents/registry/templates/tpl-atlas.json': {
    id: 'tpl-atlas', name: 'Atlas deck', previewVariant: 'deck', source: 'yours', targetFormats: 'PPTX', description: 'Launch slides.', project: ATLAS,
  },
  'documents/registry/briefs/brief-field.json': {
    id: 'brief-field', topic: 'Field interview themes', source: 'yours', sourceCount: 4, freshness: '3d ago', findings: ['Small teams skip set-up'], project: FIELD,
  },
  'documents/registry/briefs/brief-atlas.json': {
    id: 'brief-atlas', topic: 'Atlas launch readiness', source: 'yours', sourceCount: 2, freshness: '1d ago', findings: ['Staging is shared'], project: ATLAS,
  },
  'documents/registry/designsystems/ds-field.json': {
    id: 'ds-field', name: 'Field Notes', logo: 'FN', colors: ['#12301F', '#3FBF8F'], fonts: 'Inter', source: 'yours', usedBy: 2,
    description: 'The research team brand.', standards: [], project: FIELD,
  },
  'documents/registry/designsystems/ds-atlas.json': {
    id: 'ds-atlas', name: 'Atlas Brand', logo: 'AT', colors: ['#101A3A', '#6C8CFF'], fonts: 'Inter', source: 'yours', usedBy: 3,
    description: 'The launch brand.', standards: [], project: ATLAS,
  },
  'documents/library/doc-field.json': {
    id: 'doc-field', title: 'Field research — Interview report', kind: 'DOCX', thumbVariant: 'memo', standardId: 'std-field', standardName: 'Field playbook',
    templateId: 'tpl-field', briefIds: ['brief-field'], dsId: 'ds-field', project: FIELD, date: 'Mar 2', size: '4 pp', createdBy: 'user', status: 'ready',
    content: [{ title: 'Rounds', body: 'Two rounds.' }], createdAt: 1772400000000,
  },
  'documents/library/doc-atlas.json': {
    id: 'doc-atlas', title: 'Atlas launch — Launch deck', kind: 'PPTX', thumbVariant: 'deck', standardId: 'std-atlas', standardName: 'Atlas runbook',
    templateId: 'tpl-atlas', briefIds: [], dsId: 'ds-atlas', project: ATLAS, date: 'Mar 3', size: '9 slides', createdBy: 'ai', status: 'ready',
    content: [{ title: 'Launch', body: 'We launch.' }], createdAt: 1772500000000,
  },
};

/** Writes the project records into an organisation's vault (path -> file), each as its own JSON file. */
export function putScopedDocuments(files, at = new Date(0).toISOString()) {
  for (const [path, record] of Object.entries(RECORDS)) {
    files[path] = { content: Buffer.from(JSON.stringify(record, null, 2)), modified: at };
  }
  return Object.keys(RECORDS);
}

/** The names (titles, topics) of the records of one project, by kind. */
export function scopedNames(project) {
  const out = { documents: [], standards: [], templates: [], briefs: [], designsystems: [] };
  for (const [path, r] of Object.entries(RECORDS)) {
    if (r.project !== project) continue;
    const kind = path.startsWith('documents/library/') ? 'documents' : path.split('/')[2];
    out[kind].push(r.title ?? r.topic ?? r.name);
  }
  return out;
}
