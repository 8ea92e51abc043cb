// What every export format says of a record: the fields read defensively (a
// stored record may lack one or hold another type), the file's base name,
// the kicker, byline and page count of the document page, and the markdown
// text.

import type { DocumentSection } from '../registry';

/** The export formats, in the order of the format switch. */
export type ExportFormat = 'md' | 'docx' | 'pptx' | 'xlsx' | 'pdf';
export const EXPORT_FORMATS: readonly ExportFormat[] = ['md', 'docx', 'pptx', 'xlsx', 'pdf'];

/** The format a record opens in: its kind in lower case, "md" for anything else. */
export function initialFormat(kind: unknown): ExportFormat {
  const f = typeof kind === 'string' ? kind.toLowerCase() : '';
  return (EXPORT_FORMATS as readonly string[]).includes(f) ? (f as ExportFormat) : 'md';
}

/** The fields of a record the exports read, each a text (empty when missing) and the sections as text pairs. */
export interface ExportDoc {
  title: string;
  kind: string;
  standardName: string;
  project: string;
  date: string;
  size: string;
  sections: DocumentSection[];
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export function readExportDoc(doc: unknown): ExportDoc {
  const r = (doc && typeof doc === 'object' ? doc : {}) as Record<string, unknown>;
  const content = Array.isArray(r.content) ? r.content : [];
  return {
    title: text(r.title),
    kind: text(r.kind),
    standardName: text(r.standardName),
    project: text(r.project),
    date: text(r.date),
    size: text(r.size),
    sections: content.map((s) => {
      const o = (s && typeof s === 'object' ? s : {}) as Record<string, unknown>;
      return { title: text(o.title), body: text(o.body) };
    }),
  };
}

/** The title with every run of other characters than ASCII letters, digits, "_", "." and "-" made one "_", at most 60 long; "document" when empty. */
export function exportBaseName(title: unknown): string {
  const name = text(title).replace(/[^A-Za-z0-9_.-]+/g, '_').slice(0, 60);
  return name || 'document';
}

/** The kicker of the previews and the print page: the standard, " · " and the project (nothing after the dot without one). */
export function pageKicker(d: ExportDoc): string {
  return `${d.standardName} · ${d.project}`;
}

/** The Word file's kicker: the non-empty ones of standard and project, upper case. */
export function wordKicker(d: ExportDoc): string {
  return [d.standardName, d.project].filter(Boolean).join(' · ').toUpperCase();
}

export function bylineText(d: ExportDoc): string {
  return `Prepared by Halvenda Group · ${d.date} · ${d.size}`;
}

export function sectionHeading(index: number, title: string): string {
  return `${index + 1}. ${title}`;
}

/** N of the PDF preview's "Page 1 of N": the whole number that starts `size`, else the number of sections. */
export function pageCount(d: ExportDoc): number {
  const m = /^\d+/.exec(d.size);
  return m ? Number(m[0]) : d.sections.length;
}

export function markdownText(doc: ExportDoc): string {
  const lines = [`# ${doc.title}`, '', `> Standard: ${doc.standardName}   ·   Project: ${doc.project || '—'}`, ''];
  doc.sections.forEach((s, i) => lines.push(`## ${sectionHeading(i, s.title)}`, s.body, ''));
  // The last line is empty, so the text ends with one line feed.
  return lines.join('\n');
}
