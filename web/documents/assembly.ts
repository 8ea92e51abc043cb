// Making a document: the assistant writes every section of the chosen
// standard (generateContent), then the standard, template, brief and design
// system are combined into a library record, which is saved and counted as a
// use of its standard and design system (assembleDocument).

import { selectedLlmId } from '../foundation/assistant-prefs';
import { streamChat, type ChatRequest } from '../foundation/chat-stream';
import { personScope } from '../foundation/work-scope';
import {
  newRegistryId,
  saveDesignSystem,
  saveDocument,
  saveStandard,
  type DesignSystemRecord,
  type DocumentKind,
  type DocumentRecord,
  type DocumentSection,
  type ResearchBrief,
  type StandardRecord,
  type TemplateRecord,
} from './registry';

/** The kind of document a template's preview variant makes; anything else makes "DOCX". */
export const variantKinds: Readonly<Record<string, DocumentKind>> = {
  doc: 'DOCX',
  pdf: 'PDF',
  memo: 'DOCX',
  deck: 'PPTX',
  sheet: 'XLSX',
};

export function kindOfVariant(variant: unknown): DocumentKind {
  return typeof variant === 'string' && Object.prototype.hasOwnProperty.call(variantKinds, variant) ? variantKinds[variant] : 'DOCX';
}

const SAVINGS = [0, 3400, 6100, 9400, 12200] as const;

/** The tokens reusing `reuseCount` of the four choices saves (a fixed figure, held within 0 to 4 choices). */
export function tokenSavings(reuseCount: number): number {
  const n = Number.isFinite(reuseCount) ? Math.trunc(Math.min(4, Math.max(0, reuseCount))) : 0;
  return SAVINGS[n];
}

/** The local month and day in English (US), "Mar 4". */
export function shortDate(date: Date = new Date()): string {
  return date.toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

/** An outline entry as a title: a leading number, its point and the blanks after them removed. */
export function outlineTitle(entry: unknown): string {
  return typeof entry === 'string' ? entry.replace(/^\s*\d+\.\s*/, '').trim() : '';
}

const outlineOf = (standard: StandardRecord): unknown[] => (Array.isArray(standard.outline) ? standard.outline : []);
const findingsOf = (brief: ResearchBrief | null | undefined): string[] =>
  brief && Array.isArray(brief.findings) ? brief.findings.filter((f): f is string => typeof f === 'string') : [];

// ---------------------------------------------------------------------------
// Sections of an answer

// A heading line: two or three "#", blanks, a number with its "." or ")",
// blanks, then the title. The lookahead takes the longest such lead-in and
// never gives part of it back, so "## 2026" or "## 3." leaves no title
// rather than "6" or "."; a fourth "#" makes the line no section heading.
const HEADING = /^(?=(#{2,3}(?!#)\s*\d*[.)]?\s*))\1(.+)$/;

/**
 * The "##" and "###" sections of a text, in order: a heading's leading
 * number with its "." or ")" is dropped ("## 1. Context" is Context), the
 * text before the first heading is skipped, and so is a heading with no
 * title. A "####" heading stays inside its section.
 */
export function parseSections(text: string): DocumentSection[] {
  const out: DocumentSection[] = [];
  for (const piece of String(text ?? '').split(/\n(?=#{2,3}\s)/)) {
    const lineEnd = piece.indexOf('\n');
    const first = lineEnd === -1 ? piece : piece.slice(0, lineEnd);
    const m = HEADING.exec(first);
    if (!m) continue;
    const title = m[2].trim();
    if (!title) continue;
    const body = lineEnd === -1 ? '' : piece.slice(lineEnd + 1).replace(/\n{3,}/g, '\n\n').trim();
    out.push({ title, body });
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing the sections

/** What the assistant is asked for a standard's sections. */
export function contentPrompt(
  standard: StandardRecord,
  designSystem: DesignSystemRecord,
  brief: ResearchBrief | null | undefined,
  projectLabel: string,
  titles: readonly string[],
): string {
  const findings = findingsOf(brief);
  const grounding = findings.length
    ? ['Ground the content in this research (cite it naturally):', ...findings.map((f) => `- ${f}`)]
    : ["Ground the content in this project's vault where relevant."];
  return [
    `Write a complete, professional "${standard.name}" document titled "${projectLabel} — ${standard.name}" for the project ${projectLabel}.`,
    'Use EXACTLY these sections, in this order, and no others:',
    ...titles.map((t, i) => `${i + 1}. ${t}`),
    '',
    ...grounding,
    '',
    `Apply the ${designSystem.name} brand voice (${designSystem.fonts}). For each section output a heading line "## N. <title>" followed by 1–3 concise, specific paragraphs. Do not add commentary before or after.`,
  ].join('\n');
}

/**
 * The standard's sections as the assistant writes them, in the outline's
 * order and with the outline's titles; null when there is no content (no
 * titles, or an answer with too few sections). Sections the answer left
 * empty are dropped. Never rejects.
 */
export async function generateContent(
  standard: StandardRecord,
  designSystem: DesignSystemRecord,
  brief: ResearchBrief | null | undefined,
  projectLabel: string,
  projectId: string,
): Promise<DocumentSection[] | null> {
  try {
    const titles = outlineOf(standard).map(outlineTitle).filter((t) => t !== '');
    if (titles.length === 0) return null;
    const req: ChatRequest = { prompt: contentPrompt(standard, designSystem, brief, projectLabel, titles) };
    if (projectId) req.project = projectId;
    if (personScope.value) req.person = personScope.value;
    if (selectedLlmId.value) req.llm_id = selectedLlmId.value;
    const parsed = parseSections(await streamChat(req));
    if (parsed.length < Math.min(2, titles.length)) return null;
    const sections: DocumentSection[] = [];
    titles.forEach((title, i) => {
      const lower = title.toLowerCase();
      const body = parsed[i]?.body || parsed.find((s) => s.title.toLowerCase().includes(lower))?.body || '';
      if (body.trim()) sections.push({ title, body: body.trim() });
    });
    return sections;
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------------------
// The record

export interface AssemblyInput {
  standard: StandardRecord;
  template: TemplateRecord;
  brief?: ResearchBrief | null;
  designSystem: DesignSystemRecord;
  /** The scope's project id; "" for all work. */
  project: string;
  /** The scope's label: the project's name, or "All work". */
  projectName: string;
  /** How many of the four choices were not made with the assistant (0 to 4). */
  reuseCount: number;
  content?: DocumentSection[] | null;
}

export interface AssemblyResult {
  document: DocumentRecord;
  /** Whether the library holds it: a failed save still gives the record. */
  saved: boolean;
  /** The standard as counted (its use written back), or as given when it has no count. */
  standard: StandardRecord;
  /** The design system likewise. */
  designSystem: DesignSystemRecord;
  /** Settles once the use counts are written: true when every one that was due succeeded. Nothing has to wait for it. */
  countsWritten: Promise<boolean>;
}

/** One section per outline entry: the brief's finding at its position, else a placeholder. */
function placeholderSections(input: AssemblyInput): DocumentSection[] {
  const { standard, template, designSystem, brief } = input;
  const findings = findingsOf(brief);
  return outlineOf(standard).map((entry, i) => {
    const title = outlineTitle(entry);
    const body =
      i < findings.length
        ? `${findings[i]} This section is grounded in the attached research brief “${brief!.topic}”.`
        : `Content for ${title.toLowerCase()}, structured per the ${standard.name} standard and rendered with the ${template.name} template under the ${designSystem.name} brand.`;
    return { title, body };
  });
}

/** "<m> slides", "<m> tabs" or "<m> pp" for a document of `n` sections. */
export function documentSize(kind: DocumentKind, n: number): string {
  if (kind === 'PPTX') return `${Math.max(6, n + 4)} slides`;
  if (kind === 'XLSX') return `${Math.min(6, Math.max(3, n))} tabs`;
  return `${Math.max(1, 2 * n)} pp`;
}

/** The record with its use counted, or null when it holds no finite count to raise. */
function counted<T extends { usedBy: number }>(record: T): T | null {
  const n = (record as { usedBy?: unknown }).usedBy;
  return typeof n === 'number' && Number.isFinite(n) ? { ...record, usedBy: n + 1 } : null;
}

/**
 * Builds the document, saves it in the library and counts one use on its
 * standard and design system (those writes are not waited for). The result
 * says whether the library holds the document, and carries the standard and
 * design system as counted, so the next document counts on from them.
 * Templates and briefs are not counted.
 */
export async function assembleDocument(input: AssemblyInput): Promise<AssemblyResult> {
  const { standard, template, designSystem, brief } = input;
  const content = Array.isArray(input.content) && input.content.length > 0 ? input.content : placeholderSections(input);
  const kind = kindOfVariant(template.previewVariant);
  const now = new Date();
  const document: DocumentRecord = {
    id: newRegistryId('doc'),
    title: `${input.projectName} — ${standard.name}`,
    kind,
    thumbVariant: template.previewVariant,
    standardId: standard.id,
    standardName: standard.name,
    templateId: template.id,
    briefIds: brief ? [brief.id] : [],
    dsId: designSystem.id,
    project: input.project,
    date: shortDate(now),
    size: documentSize(kind, content.length),
    createdBy: input.reuseCount >= 3 ? 'user' : 'ai',
    status: 'ready',
    content,
    createdAt: now.getTime(),
  };
  const saved = await saveDocument(document);
  const nextStandard = counted(standard);
  const nextDesignSystem = counted(designSystem);
  const countsWritten = Promise.all([
    nextStandard ? saveStandard(nextStandard) : true,
    nextDesignSystem ? saveDesignSystem(nextDesignSystem) : true,
  ]).then((done) => done.every(Boolean));
  return { document, saved, standard: nextStandard ?? standard, designSystem: nextDesignSystem ?? designSystem, countsWritten };
}
