// Research briefs: the cited result of a research session, kept in the vault
// folder "documents/registry/briefs" as a JSON record and its markdown text,
// both named by the brief's id. The document studio lists the same folder and
// writes records of its own there with only the first seven fields, so every
// reader here takes records with fields missing or of the wrong type.

import { signal } from '@preact/signals';
import { apiGetRaw, apiPut, newMutationId } from '../foundation/api';
import { registerModuleReset } from '../foundation/module-reset';
import { isSafeSegment, isSafeVaultPath } from '../foundation/safe-paths';
import { listVaultFolder, vaultFileUrl } from '../foundation/vault-index';

// ---------------------------------------------------------------------------
// Vocabularies

export type SourceKindId = 'web' | 'docs' | 'vault' | 'connectors' | 'mcp' | 'tolvo' | 'datareg' | 'registries';

export interface SourceKind {
  id: SourceKindId;
  label: string;
  /** A research icon name. */
  icon: string;
  meta: string;
  count: string;
  /** On in a new session. */
  on: boolean;
}

/** The kinds of source a session may search, in the order every list and prompt uses. */
export const sourceKinds: readonly SourceKind[] = [
  { id: 'web', label: 'Web search', icon: 'globe', meta: 'Open internet', count: '∞', on: true },
  { id: 'docs', label: 'Internet documents', icon: 'doc', meta: 'PDFs · papers · pages', count: '∞', on: true },
  { id: 'vault', label: 'Lyrvan Vault', icon: 'memory', meta: 'Sovereign memory', count: '—', on: true },
  { id: 'connectors', label: 'Connectors', icon: 'plug', meta: 'Drive · Notion · Slack', count: '—', on: true },
  { id: 'mcp', label: 'MCP servers', icon: 'server', meta: 'Model Context Protocol', count: '—', on: true },
  { id: 'tolvo', label: 'Data Tolvo', icon: 'orbit', meta: 'Live data pipelines', count: '—', on: true },
  { id: 'datareg', label: 'Data Registry', icon: 'projects', meta: 'Governed datasets', count: '—', on: true },
  { id: 'registries', label: 'Other registries', icon: 'book', meta: 'Model · tool · prompt', count: '—', on: false },
];

/** One switch per source kind. */
export type SourceScope = Record<SourceKindId, boolean>;

export function defaultSourceScope(): SourceScope {
  return Object.fromEntries(sourceKinds.map((k) => [k.id, k.on])) as SourceScope;
}

export interface OriginStyle {
  label: string;
  color: string;
  icon: string;
}

export const originStyles: Readonly<Record<SourceKindId, OriginStyle>> = {
  web: { label: 'Web', color: 'var(--info)', icon: 'globe' },
  docs: { label: 'Document', color: 'var(--info)', icon: 'doc' },
  vault: { label: 'Vault', color: 'var(--acc)', icon: 'memory' },
  connectors: { label: 'Connector', color: 'var(--warn)', icon: 'plug' },
  mcp: { label: 'MCP', color: 'oklch(0.7 0.16 288)', icon: 'server' },
  tolvo: { label: 'Data Tolvo', color: 'var(--acc)', icon: 'orbit' },
  datareg: { label: 'Data Registry', color: 'var(--succ)', icon: 'projects' },
  registries: { label: 'Registry', color: 'var(--muted)', icon: 'book' },
};

/** The style of an origin that is not in the table. */
export const OTHER_ORIGIN: OriginStyle = { label: 'Source', color: 'var(--acc)', icon: 'link' };

export function originStyle(origin: string | undefined | null): OriginStyle {
  return origin && Object.prototype.hasOwnProperty.call(originStyles, origin)
    ? originStyles[origin as SourceKindId]
    : OTHER_ORIGIN;
}

// ---------------------------------------------------------------------------
// The record

/** A piece of section text, or a citation of source number `cite`. */
export type BriefSegment = string | { cite: number };

export interface BriefSection {
  /** The heading, without "## ". */
  h: string;
  body: BriefSegment[];
}

export interface BriefSource {
  n: number;
  origin: string;
  title: string;
  /** A path, URL, publisher or excerpt shown under the title. */
  meta: string;
  /** The vault path or URL that opens the source; may be empty. */
  ref: string;
}

/** A research brief; its keys are declared in the order they are written. */
export interface ResearchBrief {
  id: string;
  topic: string;
  source: string;
  sourceCount: number;
  freshness: string;
  findings: string[];
  project?: string;
  title: string;
  question: string;
  summary: string;
  sections: BriefSection[];
  sources: BriefSource[];
  scope: string[];
  date: string;
  tokens: string;
  author: string;
  createdBy: string;
  live?: boolean;
  markdown?: string;
}

/** The brief with its fields in their stored order; fields without a value are left out. */
export function briefRecord(brief: ResearchBrief): ResearchBrief {
  const record: ResearchBrief = {
    id: brief.id,
    topic: brief.topic,
    source: brief.source,
    sourceCount: brief.sourceCount,
    freshness: brief.freshness,
    findings: brief.findings,
    project: brief.project,
    title: brief.title,
    question: brief.question,
    summary: brief.summary,
    sections: brief.sections,
    sources: brief.sources,
    scope: brief.scope,
    date: brief.date,
    tokens: brief.tokens,
    author: brief.author,
    createdBy: brief.createdBy,
    live: brief.live,
    markdown: brief.markdown,
  };
  if (!record.project) delete record.project;
  if (record.live === undefined) delete record.live;
  if (record.markdown === undefined) delete record.markdown;
  return record;
}

/** The stored JSON text of a brief. */
export function briefJson(brief: ResearchBrief): string {
  return JSON.stringify(briefRecord(brief), null, 2);
}

// ---------------------------------------------------------------------------
// Segments

const CITATION_MARK = /\[(\d{1,3})\]/g;

/** The text cut at every "[n]" (one to three digits) into text pieces and citations; empty pieces are left out. */
export function cutAtCitations(text: string): BriefSegment[] {
  const out: BriefSegment[] = [];
  let at = 0;
  for (const m of text.matchAll(CITATION_MARK)) {
    if (m.index > at) out.push(text.slice(at, m.index));
    out.push({ cite: Number(m[1]) });
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

/** True when the text holds a "[n]" citation mark. */
export function hasCitationMark(text: string): boolean {
  return /\[\d{1,3}\]/.test(text);
}

/** The segments as one text, a citation written "[n]". */
export function segmentsToText(segments: readonly BriefSegment[] | undefined | null): string {
  if (!Array.isArray(segments)) return '';
  let text = '';
  for (const s of segments) text += typeof s === 'string' ? s : `[${s.cite}]`;
  return text;
}

/** True when the segments hold a citation or some text that is not blank. */
export function hasSegments(segments: readonly BriefSegment[] | undefined | null): boolean {
  return Array.isArray(segments) && segments.some((s) => typeof s !== 'string' || s.trim() !== '');
}

// ---------------------------------------------------------------------------
// Ids

export interface BriefIdSource {
  /** Epoch milliseconds. */
  now: () => number;
  /** A fraction in [0, 1). */
  random: () => number;
}

const defaultIdSource: BriefIdSource = { now: () => Date.now(), random: () => Math.random() };
let idSource: BriefIdSource = defaultIdSource;
let idCounter = 0;

/** Sets the clock, the random source and the counter that ids are made from (tests and benches). */
export function setBriefIdSource(source: Partial<BriefIdSource> & { counter?: number }): void {
  idSource = { now: source.now ?? idSource.now, random: source.random ?? idSource.random };
  if (source.counter !== undefined) idCounter = source.counter;
}

registerModuleReset(() => {
  idSource = defaultIdSource;
  idCounter = 0;
});

/** "<prefix>-<time in base 36>-<counter><random>", all lower case; the counter wraps after 99999. */
export function newBriefId(prefix = 'rb'): string {
  idCounter = (idCounter + 1) % 100000;
  const random = Math.floor(idSource.random() * 16777215);
  return `${prefix}-${Math.floor(idSource.now()).toString(36)}-${idCounter.toString(36)}${random.toString(36)}`;
}

// ---------------------------------------------------------------------------
// Normalising a stored record

type Loose = Record<string, unknown>;

const isObject = (v: unknown): v is Loose => typeof v === 'object' && v !== null && !Array.isArray(v);
const textOf = (v: unknown): string => (typeof v === 'string' ? v : '');
const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function segmentsOf(v: unknown): BriefSegment[] {
  if (!Array.isArray(v)) return [];
  const out: BriefSegment[] = [];
  for (const s of v) {
    if (typeof s === 'string') out.push(s);
    else if (isObject(s) && isCount(s.cite)) out.push({ cite: s.cite });
  }
  return out;
}

function sectionsOf(v: unknown): BriefSection[] {
  if (!Array.isArray(v)) return [];
  return v.filter(isObject).map((s) => ({ h: textOf(s.h), body: segmentsOf(s.body) }));
}

function sourcesOf(v: unknown): BriefSource[] {
  if (!Array.isArray(v)) return [];
  return v.filter(isObject).map((s, i) => ({
    n: isCount(s.n) ? s.n : i + 1,
    origin: textOf(s.origin),
    title: textOf(s.title),
    meta: textOf(s.meta),
    ref: textOf(s.ref),
  }));
}

const textsOf = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string' && x.trim() !== '') : [];

/**
 * A stored record as a whole brief: every missing field filled in, and a
 * field of the wrong type (findings as text, sources as an object, a number
 * for a title) counted as missing. Never throws.
 */
export function normalizeBrief(stored: unknown): ResearchBrief {
  const r: Loose = isObject(stored) ? stored : {};
  const title = textOf(r.title) || textOf(r.topic) || 'Untitled brief';
  const sources = sourcesOf(r.sources);
  const findings = textsOf(r.findings);
  return briefRecord({
    id: textOf(r.id) || newBriefId(),
    topic: textOf(r.topic) || title,
    source: textOf(r.source) || 'yours',
    sourceCount: isCount(r.sourceCount) ? r.sourceCount : sources.length,
    freshness: textOf(r.freshness) || '—',
    findings,
    project: textOf(r.project) || undefined,
    title,
    question: textOf(r.question) || textOf(r.topic),
    summary: textOf(r.summary) || findings[0] || '',
    sections: sectionsOf(r.sections),
    sources,
    scope: textsOf(r.scope),
    date: textOf(r.date),
    tokens: textOf(r.tokens),
    author: textOf(r.author) || 'Lyrvan',
    createdBy: textOf(r.createdBy) || 'ai',
    live: typeof r.live === 'boolean' ? r.live : undefined,
    markdown: textOf(r.markdown) || undefined,
  });
}

/** A project's briefs and those of no project, in order; without a project id, all of them. */
export function briefsForProject(briefs: readonly ResearchBrief[], projectId: string | undefined | null): ResearchBrief[] {
  if (!projectId) return briefs.slice();
  return briefs.filter((b) => !b.project || b.project === projectId);
}

// ---------------------------------------------------------------------------
// Markdown text

/** The front-matter lines of a brief, from the opening "---" up to, not including, the closing one. */
export function briefFrontMatter(brief: ResearchBrief): string[] {
  const lines = [
    '---',
    `id: ${brief.id}`,
    `title: ${JSON.stringify(brief.title)}`,
    `question: ${JSON.stringify(brief.question)}`,
    `date: ${brief.date}`,
    `freshness: ${brief.freshness}`,
    `tokens: ${JSON.stringify(brief.tokens)}`,
    `author: ${JSON.stringify(brief.author)}`,
    `scope: [${brief.scope.join(', ')}]`,
  ];
  if (brief.project) lines.push(`project: ${brief.project}`);
  lines.push(`sources: ${brief.sources.length}`, `createdBy: ${brief.createdBy}`, 'kind: research-brief');
  return lines;
}

/** "[n] origin — title (meta)". */
export function sourceEntry(s: BriefSource): string {
  return `[${s.n}] ${originStyle(s.origin).label} — ${s.title} (${s.meta})`;
}

/** A line of the brief's "## Sources" block: the entry, and its ref when it has one. */
export function sourceLine(s: BriefSource): string {
  return sourceEntry(s) + (s.ref ? ` — ${s.ref}` : '');
}

/** The markdown text of a brief that has none of its own; every line ends with a line break. */
export function renderBriefMarkdown(brief: ResearchBrief): string {
  const lines = [...briefFrontMatter(brief), '---'];
  lines.push(`# ${brief.title}`, '');
  if (brief.question.trim()) lines.push(`> ${brief.question}`, '');
  lines.push(
    `_${brief.date} · fresh: ${brief.freshness} · ${brief.sources.length} sources · ${brief.tokens} · ${brief.author}_`,
    '',
  );
  lines.push('## Executive summary', brief.summary || '_(pending)_', '');
  if (brief.findings.length) lines.push('## Key findings', ...brief.findings.map((f) => `- ${f}`), '');
  for (const s of brief.sections) lines.push(`## ${s.h}`, segmentsToText(s.body), '');
  if (brief.scope.length) lines.push('## Source scope used', brief.scope.map((id) => originStyle(id).label).join(' · '), '');
  if (brief.sources.length) lines.push('## Sources', ...brief.sources.map(sourceLine), '');
  return lines.join('\n');
}

// ---------------------------------------------------------------------------
// The vault folder

export const BRIEFS_FOLDER = 'documents/registry/briefs';
export const MARKDOWN_TYPE = 'text/markdown; charset=utf-8';
export const JSON_TYPE = 'application/json; charset=utf-8';

/**
 * The vault path of one of a brief's files, or null when the id would not
 * stay one file name inside the folder (an id is read out of a vault file).
 */
export function briefFilePath(id: string, ext: 'json' | 'md'): string | null {
  return isSafeSegment(id) ? `${BRIEFS_FOLDER}/${id}.${ext}` : null;
}

/** The briefs last loaded or saved. */
export const researchBriefs = signal<ResearchBrief[]>([]);
/** True while a load runs. */
export const briefsLoading = signal<boolean>(false);

// Only the newest load sets the list; a brief saved while a load ran stays
// listed even when that load's listing was made before it was written.
let loadSeq = 0;
let saveSeq = 0;
let savedDuringLoads: Array<{ seq: number; record: ResearchBrief }> = [];

registerModuleReset(() => {
  loadSeq++;
  savedDuringLoads = [];
  researchBriefs.value = [];
  briefsLoading.value = false;
});

async function readRecord(path: string): Promise<unknown> {
  if (!isSafeVaultPath(path)) return null;
  try {
    const res = await apiGetRaw(vaultFileUrl(path));
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

/** Lists and reads every brief record of the folder, normalised, in the listing's order. Never rejects. */
export async function loadBriefs(): Promise<ResearchBrief[]> {
  const mine = ++loadSeq;
  const savesBefore = saveSeq;
  briefsLoading.value = true;
  let briefs: ResearchBrief[] = [];
  try {
    const nodes = await listVaultFolder(BRIEFS_FOLDER).catch(() => []);
    const files = nodes.filter((n) => !n.is_dir && n.name.toLowerCase().endsWith('.json'));
    const records = await Promise.all(files.map((n) => readRecord(n.path)));
    briefs = records.filter(isObject).map(normalizeBrief);
  } catch {
    briefs = [];
  }
  if (mine === loadSeq) {
    const loaded = new Set(briefs.map((b) => b.id));
    const missed = savedDuringLoads.filter((s) => s.seq > savesBefore && !loaded.has(s.record.id)).map((s) => s.record);
    briefs = [...missed.reverse(), ...briefs];
    savedDuringLoads = [];
    researchBriefs.value = briefs;
    briefsLoading.value = false;
  }
  return briefs;
}

async function writeFile(path: string, text: string, contentType: string): Promise<boolean> {
  try {
    await apiPut(vaultFileUrl(path), text, contentType, newMutationId());
    return true;
  } catch {
    return false;
  }
}

/**
 * Writes a brief's markdown, then its JSON record, and lists it first. True
 * only when both writes succeeded; the brief is listed once its JSON is
 * written. An id that is not one safe file name writes nothing.
 */
export async function saveBrief(brief: ResearchBrief): Promise<boolean> {
  const mdPath = briefFilePath(brief.id, 'md');
  const jsonPath = briefFilePath(brief.id, 'json');
  if (!mdPath || !jsonPath) return false;
  const markdown = brief.markdown || renderBriefMarkdown(brief);
  const record = briefRecord({ ...brief, markdown });
  const mdOk = await writeFile(mdPath, markdown, MARKDOWN_TYPE);
  const jsonOk = await writeFile(jsonPath, JSON.stringify(record, null, 2), JSON_TYPE);
  if (jsonOk) {
    researchBriefs.value = [record, ...researchBriefs.value.filter((b) => b.id !== record.id)];
    if (briefsLoading.value) savedDuringLoads.push({ seq: ++saveSeq, record });
  }
  return mdOk && jsonOk;
}

/** The brief's stored markdown file; when it cannot be read or is blank, its own or its rendered markdown. */
export async function readBriefMarkdown(brief: ResearchBrief): Promise<string> {
  const path = briefFilePath(brief.id, 'md');
  if (path) {
    try {
      const text = await (await apiGetRaw(vaultFileUrl(path))).text();
      if (text.trim()) return text;
    } catch {
      // Falls back below.
    }
  }
  return brief.markdown || renderBriefMarkdown(brief);
}
