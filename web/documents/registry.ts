// The document studio's registry: standards, templates, research briefs and
// design systems, and the documents built from them, each record one JSON
// file in the vault; and the Exchange's offers of each kind. Nothing is
// cached: every listing reads every file again, and the views keep what they
// read. No operation throws: a failure gives an empty list, null or false.
//
// Records are used as stored. Fields that other writers add (the Research
// surface's briefs carry many) ride along untouched, because a record is
// written back as the object it was read as.

import { orgQuery } from '../foundation/active-org';
import { ApiError, apiGet, apiGetRaw, apiPut, newMutationId } from '../foundation/api';
import { mapInTurns } from '../foundation/in-turns';
import { isSafeSegment } from '../foundation/safe-paths';
import { listVaultFolder, vaultFileUrl, type VaultNode } from '../foundation/vault-index';
import { sampleBriefs, sampleDesignSystems, sampleStandards, sampleTemplates } from './samples';

// ---------------------------------------------------------------------------
// Records

/** A registry kind, named as its folder and its Exchange path are. */
export type RegistryKind = 'standards' | 'templates' | 'briefs' | 'designsystems';
export const registryKinds: readonly RegistryKind[] = ['standards', 'templates', 'briefs', 'designsystems'];

/** The thumbnail a template or document draws, and the kind of document a template makes. */
export type PreviewVariant = 'doc' | 'pdf' | 'memo' | 'deck' | 'sheet';
export type DocumentKind = 'DOCX' | 'PPTX' | 'XLSX' | 'PDF';

/** "exchange" for a copy of an Exchange offer, "yours" otherwise. */
export type RecordSource = 'exchange' | 'yours' | (string & {});

export interface StandardRecord {
  id: string;
  name: string;
  source: RecordSource;
  /** Shown on cards as "<sections> sections". */
  sections: number;
  /** Documents built with it. */
  usedBy: number;
  description: string;
  /** Section titles in order, numbered ("1. Context") or bare; read them through `outlineTitle`. */
  outline: string[];
  /** Absent: visible in every project scope. */
  project?: string;
}

export interface TemplateRecord {
  id: string;
  name: string;
  previewVariant: PreviewVariant;
  source: RecordSource;
  /** Display text such as "DOCX · PDF". */
  targetFormats: string;
  description: string;
  project?: string;
}

/** A research brief as the studio reads it; the Research surface's own fields come along unread. */
export interface ResearchBrief {
  id: string;
  /** The display name. */
  topic: string;
  source: RecordSource;
  sourceCount: number;
  /** Display text such as "2d ago". */
  freshness: string;
  findings: string[];
  project?: string;
}

export interface DesignSystemRecord {
  id: string;
  name: string;
  /** The short mark of the logo tile. */
  logo: string;
  /** "#RRGGBB" colours: the tile's ground, the mark's colour, then the rest of the palette. */
  colors: string[];
  fonts: string;
  source: RecordSource;
  usedBy: number;
  description: string;
  /** Brand and graphics rules. */
  standards: string[];
  project?: string;
}

export interface DocumentSection {
  title: string;
  /** One to three paragraphs separated by blank lines. */
  body: string;
}

export interface DocumentRecord {
  id: string;
  /** "<project label> — <standard name>". */
  title: string;
  kind: DocumentKind;
  thumbVariant: PreviewVariant;
  standardId: string;
  standardName: string;
  templateId: string;
  /** None or one brief id. */
  briefIds: string[];
  dsId: string;
  /** The scope's project id at creation; "" for all work, written all the same. */
  project: string;
  /** "Mar 4". */
  date: string;
  /** "<n> pp", "<n> slides" or "<n> tabs". */
  size: string;
  createdBy: 'user' | 'ai';
  status: 'ready';
  content: DocumentSection[];
  /** Epoch milliseconds. */
  createdAt: number;
}

/** An offer of the Exchange; which fields it has depends on its kind. */
export interface ExchangeItem {
  id: string;
  name: string;
  /** "Free" or a price text such as "$49". */
  price: string;
  author: string;
  /** Digits ("1,340") or thousands with a k ("1.2k"). */
  installs?: string;
  description?: string;
  outline?: string[];
  sections?: number;
  previewVariant?: PreviewVariant;
  targetFormats?: string;
  sourceCount?: number;
  findings?: string[];
  logo?: string;
  colors?: string[];
  fonts?: string;
  standards?: string[];
}

// ---------------------------------------------------------------------------
// Vault layout

export const REGISTRY_FOLDER = 'documents/registry';
export const LIBRARY_FOLDER = 'documents/library';
export const JSON_TYPE = 'application/json; charset=utf-8';
export const MARKER_TYPE = 'text/plain; charset=utf-8';
export const EXCHANGE_PATH = '/api/mobile/exchange';
/**
 * Reads of one folder's files in flight at once. All at once, a library of a
 * thousand documents has some reads refused by the browser, and those
 * documents would silently be missing from the list.
 */
export const FOLDER_READERS = 8;

export function kindFolder(kind: RegistryKind): string {
  return `${REGISTRY_FOLDER}/${kind}`;
}

/** The file whose presence says a kind was seeded. */
export function markerPath(kind: RegistryKind): string {
  return `${kindFolder(kind)}/.seeded`;
}

/**
 * The file of the record `id` in `folder`, or null when the id would not stay
 * one file name inside it (ids are read out of vault files and Exchange
 * answers: "../../notes/x" would name a note).
 */
export function recordPath(folder: string, id: unknown): string | null {
  return isSafeSegment(id) ? `${folder}/${id}.json` : null;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A value a list can hold: an object with a text id. */
function isRecord(v: unknown): v is { id: string } {
  return isObject(v) && typeof v.id === 'string' && v.id !== '';
}

const isJsonFile = (n: VaultNode) => !n.is_dir && n.name.toLowerCase().endsWith('.json');

// ---------------------------------------------------------------------------
// Files

/** The folder's JSON files, or null when it cannot be listed. */
async function listedJson(folder: string): Promise<VaultNode[] | null> {
  try {
    return (await listVaultFolder(folder)).filter(isJsonFile);
  } catch {
    return null;
  }
}

type FileRead = { state: 'read'; value: unknown } | { state: 'unparsable' } | { state: 'failed' };

/** One file's JSON, telling a file that is not JSON from one that could not be read. */
async function readVaultJson(path: string): Promise<FileRead> {
  let text: string;
  try {
    text = await (await apiGetRaw(vaultFileUrl(path))).text();
  } catch {
    return { state: 'failed' };
  }
  try {
    return { state: 'read', value: JSON.parse(text) as unknown };
  } catch {
    return { state: 'unparsable' };
  }
}

/** The folder's files whose names end in ".json" (any case); none when it cannot be listed. */
export async function listJsonFiles(folder: string): Promise<VaultNode[]> {
  return (await listedJson(folder)) ?? [];
}

/** The file's content parsed as JSON; null when it cannot be read or is not JSON. */
export async function readJsonFile(path: string): Promise<unknown> {
  const read = await readVaultJson(path);
  return read.state === 'read' ? read.value : null;
}

/** Writes the record's JSON text with two-space indentation; false on any failure, a queued offline write included. */
export async function writeJsonFile(path: string, record: unknown): Promise<boolean> {
  try {
    await apiPut(vaultFileUrl(path), JSON.stringify(record, null, 2), JSON_TYPE, newMutationId());
    return true;
  } catch {
    return false;
  }
}

/**
 * Every record of the folder, read `FOLDER_READERS` at a time, in the
 * listing's order whatever order the answers come in. A file that cannot be
 * read, is not JSON, or is not an object with a text id is left out.
 */
export async function readFolder<T = unknown>(folder: string): Promise<T[]> {
  const files = await listJsonFiles(folder);
  const values = await mapInTurns(files, FOLDER_READERS, (n) => readJsonFile(n.path));
  return values.filter(isRecord) as T[];
}

export const listStandards = () => readFolder<StandardRecord>(kindFolder('standards'));
export const listTemplates = () => readFolder<TemplateRecord>(kindFolder('templates'));
export const listBriefs = () => readFolder<ResearchBrief>(kindFolder('briefs'));
export const listDesignSystems = () => readFolder<DesignSystemRecord>(kindFolder('designsystems'));
export const listDocuments = () => readFolder<DocumentRecord>(LIBRARY_FOLDER);

async function saveIn(folder: string, record: { id: string }): Promise<boolean> {
  const path = recordPath(folder, record?.id);
  return path ? writeJsonFile(path, record) : false;
}

export const saveStandard = (record: StandardRecord) => saveIn(kindFolder('standards'), record);
export const saveTemplate = (record: TemplateRecord) => saveIn(kindFolder('templates'), record);
export const saveBrief = (record: ResearchBrief) => saveIn(kindFolder('briefs'), record);
export const saveDesignSystem = (record: DesignSystemRecord) => saveIn(kindFolder('designsystems'), record);
export const saveDocument = (record: DocumentRecord) => saveIn(LIBRARY_FOLDER, record);

/** With a project id, the records of that project and those of none (missing or empty); without one, all. Order kept. */
export function filterByProject<T extends { project?: string }>(records: readonly T[], projectId: string): T[] {
  if (!projectId) return records.slice();
  return records.filter((r) => !r.project || r.project === projectId);
}

// ---------------------------------------------------------------------------
// Ids

let idCounter = 0;

/**
 * "<prefix>-<time>-<counter><random>" in base 36: the time in epoch
 * milliseconds, a counter that starts anew with each page load and wraps
 * after 99999, and a random number below 16777215.
 */
export function newRegistryId(prefix: string): string {
  idCounter = (idCounter + 1) % 100000;
  const random = Math.floor(Math.random() * 16777215);
  return `${prefix}-${Date.now().toString(36)}-${idCounter.toString(36)}${random.toString(36)}`.toLowerCase();
}

// ---------------------------------------------------------------------------
// Seeding

let registrySeeded = false;

const seedTables: ReadonlyArray<readonly [RegistryKind, readonly { id: string }[]]> = [
  ['standards', sampleStandards],
  ['templates', sampleTemplates],
  ['briefs', sampleBriefs],
  ['designsystems', sampleDesignSystems],
];

/**
 * Seeds one kind, at most once per vault: only when its marker is known to
 * be missing (404) and its folder could be listed and read. Samples go in
 * one after another, in table order, only into a folder without records and
 * never over a file of the same name; then the marker. Whenever the state of
 * the folder is unknown (the marker or a listed file could not be read, the
 * listing failed) nothing is written, and the next page load asks again.
 */
async function seedKind(kind: RegistryKind, samples: readonly { id: string }[]): Promise<void> {
  try {
    await (await apiGetRaw(vaultFileUrl(markerPath(kind)))).text();
    return;
  } catch (err) {
    if (!(err instanceof ApiError && err.status === 404)) return;
  }
  const files = await listedJson(kindFolder(kind));
  if (!files) return;
  const reads = await mapInTurns(files, FOLDER_READERS, (n) => readVaultJson(n.path));
  if (reads.some((r) => r.state === 'failed')) return;
  if (!reads.some((r) => r.state === 'read' && isRecord(r.value))) {
    // Compared without case: a store that ignores it would still overwrite.
    const taken = new Set(files.map((n) => n.name.toLowerCase()));
    for (const sample of samples) {
      if (taken.has(`${sample.id}.json`.toLowerCase())) continue;
      await saveIn(kindFolder(kind), sample);
    }
  }
  try {
    await apiPut(vaultFileUrl(markerPath(kind)), new Date().toISOString(), MARKER_TYPE, newMutationId());
  } catch {
    // Passed over: the kind is looked at again in the next page load.
  }
}

/**
 * Writes the built-in samples into the kinds never seeded in this vault, the
 * four kinds at once. Runs once per page load: a later call, also one made
 * while the first runs, returns at once.
 */
export async function seedRegistry(): Promise<void> {
  if (registrySeeded) return;
  registrySeeded = true;
  await Promise.all(seedTables.map(([kind, samples]) => seedKind(kind, samples).catch(() => {})));
}

// ---------------------------------------------------------------------------
// The Exchange

/** "?org=<active organisation>", or nothing when none is active. */
function exchangeQuery(): string {
  return orgQuery().replace(/^&/, '?');
}

/** The Exchange's offers of a kind, in its order; entries that are not objects with a text id are left out. */
export async function searchExchange(kind: RegistryKind): Promise<ExchangeItem[]> {
  try {
    const answer = await apiGet<unknown>(`${EXCHANGE_PATH}/${encodeURIComponent(kind)}${exchangeQuery()}`);
    const items = isObject(answer) ? answer.items : undefined;
    return Array.isArray(items) ? (items.filter(isRecord) as ExchangeItem[]) : [];
  } catch {
    return [];
  }
}

/** One offer's detail answer, or null when it fails or is not an object. */
export async function fetchExchangeItem(kind: RegistryKind, id: string): Promise<ExchangeItem | null> {
  try {
    const answer = await apiGet<unknown>(`${EXCHANGE_PATH}/${encodeURIComponent(kind)}/${encodeURIComponent(id)}${exchangeQuery()}`);
    return isObject(answer) ? (answer as unknown as ExchangeItem) : null;
  } catch {
    return null;
  }
}
