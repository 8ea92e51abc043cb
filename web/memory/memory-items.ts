// What the Memory surface shows: the items of its three views (work sessions,
// decisions & learnings from the vault, the risk registry) in one timeline
// shape, and the pure steps that turn them into the list on screen (project
// chips, search, order, groups, selection, jump to a date), the detail's
// references and the relative times. Times are parsed once per load, when the
// items are prepared; each date format has one formatter.

import { ApiError, apiGet, apiGetRaw } from '../foundation/api';
import { endpoints } from '../foundation/endpoints';
import { riskSeverity, riskSourcePath, type Project, type RiskRecord, type SessionRecord } from '../foundation/loaders';
import { registerModuleReset } from '../foundation/module-reset';
import { ME_PATH, type MeResponse } from '../foundation/orgs';
import { listVaultFolder, vaultFileUrl } from '../foundation/vault-index';

export type MemoryView = 'sessions' | 'decisions' | 'risks';
export type MemoryScope = 'user' | 'project' | 'org';

export const VIEWS: ReadonlyArray<{ id: MemoryView; label: string }> = [
  { id: 'sessions', label: 'Sessions' },
  { id: 'decisions', label: 'Decisions & Learnings' },
  { id: 'risks', label: 'Risks' },
];

export const SCOPES: ReadonlyArray<{ id: MemoryScope; label: string }> = [
  { id: 'user', label: 'Mine' },
  { id: 'project', label: 'Projects' },
  { id: 'org', label: 'Organization' },
];

export const RISKS_NOTICE = 'Risks require the tarnwell extension on this Lyrvan.';

/** One entry of the timeline, shaped like a work session in every view. */
export interface MemoryItem extends SessionRecord {
  id: string;
  /** Decisions: the vault file. */
  path?: string;
  severity?: string;
  status?: string;
  source?: string;
  /** Risks: the risk written out as markdown. */
  markdown?: string;
}

export interface MemoryLoad {
  items: MemoryItem[];
  notice?: string;
}

// ---------------------------------------------------------------------------
// Small readers

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

/** Runs of "-" and "_" shown as one blank. */
export function blanksFor(name: string): string {
  return name.replace(/[-_]+/g, ' ');
}

const SEVERITY_ORDER: Record<string, number> = { critical: 0, high: 1, medium: 2, moderate: 2, low: 3 };

export function severityRank(severity: string | undefined): number {
  return SEVERITY_ORDER[text(severity).toLowerCase()] ?? 9;
}

// ---------------------------------------------------------------------------
// Decisions: dates in file names

const NAME_DATE = /(\d{4})-(\d{2})-(\d{2})(?:[_-](\d{2})(\d{2}))?/;

/**
 * The local date-time a file name carries ("YYYY-MM-DDTHH:MM:00"), or "" when
 * it carries none or an impossible one (a 13th month, a 40th day, 25:00).
 */
export function dateFromFileName(name: string): string {
  const m = NAME_DATE.exec(name);
  if (!m) return '';
  const [, y, mo, d, h = '00', mi = '00'] = m;
  const at = new Date(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi));
  const same =
    at.getFullYear() === Number(y) && at.getMonth() === Number(mo) - 1 && at.getDate() === Number(d) && at.getHours() === Number(h) && at.getMinutes() === Number(mi);
  return same ? `${y}-${mo}-${d}T${h}:${mi}:00` : '';
}

/** Whether a listed file is a decisions entry: markdown, and not the "key decisions" summary. */
export function isDecisionFile(name: string): boolean {
  return /\.md$/i.test(name) && !/^key-decisions\.md$/i.test(name);
}

// ---------------------------------------------------------------------------
// Risks

const FIELD_LINES: ReadonlyArray<[string, (r: RiskRecord) => unknown]> = [
  ['Severity', riskSeverity],
  ['Likelihood', (r) => r.likelihood],
  ['Impact', (r) => r.impact],
  ['Status', (r) => r.status],
  ['Category', (r) => r.category],
  ['Owner', (r) => r.owner],
  ['Project', (r) => r.project],
  ['Source', (r) => r.source],
];
const SECTIONS: ReadonlyArray<[string, keyof RiskRecord]> = [
  ['Description', 'description'],
  ['Mitigation', 'mitigation'],
  ['Contingency', 'contingency'],
  ['Trigger', 'trigger'],
];

export function riskMarkdown(risk: RiskRecord): string {
  const lines = [`# ${text(risk.title) || 'Risk'}`, ''];
  for (const [label, read] of FIELD_LINES) {
    const v = text(read(risk));
    if (v) lines.push(`**${label}:** ${v}`);
  }
  for (const [label, key] of SECTIONS) {
    const v = text(risk[key]);
    if (v) lines.push('', `## ${label}`, v);
  }
  return lines.join('\n');
}

/** Which scope a risk's file lies in; an empty own id counts every "users/" file as the user's. */
export function riskScope(risk: RiskRecord, ownId: string): MemoryScope {
  const source = riskSourcePath(risk);
  if (source.startsWith(ownId ? `users/${ownId}/` : 'users/')) return 'user';
  if (source.startsWith('projects/')) return 'project';
  return 'org';
}

export function riskItem(risk: RiskRecord, fallbackId: () => string): MemoryItem {
  return {
    id: text(risk.id) || text(risk.title) || fallbackId(),
    started_at: '',
    last_activity_at: '',
    message_count: 0,
    summary: text(risk.title) || 'Risk',
    severity: riskSeverity(risk),
    status: text(risk.status),
    project: text(risk.project),
    source: text(risk.source),
    markdown: riskMarkdown(risk),
  };
}

// ---------------------------------------------------------------------------
// The user's own id: only a successful answer is kept; requests in flight are shared.

let ownId: string | null = null;
let asking: Promise<string> | null = null;
registerModuleReset(() => {
  ownId = null;
  asking = null;
});

/** The signed-in user's id, "" when "/api/mobile/me" fails (the next call asks again). */
export function loadOwnId(): Promise<string> {
  if (ownId !== null) return Promise.resolve(ownId);
  if (!asking) {
    const ask = apiGet<MeResponse | null>(ME_PATH).then(
      (me) => {
        const id = text(me && typeof me === 'object' ? me.user_id : '');
        if (id) ownId = id;
        return id;
      },
      () => '',
    );
    asking = ask;
    void ask.finally(() => {
      if (asking === ask) asking = null;
    });
  }
  return asking;
}

// ---------------------------------------------------------------------------
// Loading

const listOf = <T>(answer: unknown, member: string): T[] => {
  const list = answer && typeof answer === 'object' ? (answer as Record<string, unknown>)[member] : undefined;
  return Array.isArray(list) ? (list as T[]) : [];
};

async function loadSessionItems(scope: MemoryScope): Promise<MemoryLoad> {
  const path = scope === 'user' ? endpoints.sessions : endpoints.sessionsScoped(scope);
  const sessions = listOf<SessionRecord>(await apiGet<unknown>(path), 'sessions');
  return { items: sessions.map((s) => ({ ...s, id: text(s.id) })) };
}

async function loadRiskItems(scope: MemoryScope): Promise<MemoryLoad> {
  let answer: unknown;
  let own: string;
  try {
    [answer, own] = await Promise.all([apiGet<unknown>(endpoints.risks), loadOwnId()]);
  } catch (err) {
    if (err instanceof ApiError && (err.status === 404 || err.status === 501)) return { items: [], notice: RISKS_NOTICE };
    throw err;
  }
  const risks = listOf<RiskRecord>(answer, 'risks').filter((r) => r && typeof r === 'object');
  // Made once per load, so a risk without id or title keeps its selection.
  const fallbackId = () => String(Math.random()).slice(2);
  return { items: risks.filter((r) => riskScope(r, own) === scope).map((r) => riskItem(r, fallbackId)) };
}

interface DecisionFolder {
  folder: string;
  project?: string;
}

async function decisionFolders(scope: MemoryScope): Promise<DecisionFolder[]> {
  if (scope === 'org') return [{ folder: 'decisions-learnings/' }];
  if (scope === 'user') {
    const own = await loadOwnId();
    return [{ folder: own ? `users/${own}/decisions-learnings/` : 'decisions-learnings/' }];
  }
  const projects = await apiGet<unknown>(endpoints.projects).then((a) => listOf<Project>(a, 'projects'), (): Project[] => []);
  return projects
    .filter((p) => p && typeof p === 'object' && text(p.id ?? p.name))
    .map((p) => ({ folder: `projects/${text(p.id ?? p.name)}/decisions-learnings/`, project: text(p.name) || text(p.id) }));
}

async function loadDecisionItems(scope: MemoryScope): Promise<MemoryLoad> {
  const folders = await decisionFolders(scope);
  const listed = await Promise.all(folders.map((f) => listVaultFolder(f.folder).catch(() => [])));
  const items: MemoryItem[] = [];
  listed.forEach((nodes, i) => {
    for (const node of nodes) {
      if (node.is_dir || !isDecisionFile(node.name)) continue;
      const at = dateFromFileName(node.name);
      const item: MemoryItem = { id: node.path, path: node.path, started_at: at, last_activity_at: at, message_count: 0, summary: 'Decisions & Learnings' };
      if (scope === 'project') item.project = folders[i].project ?? '';
      items.push(item);
    }
  });
  return { items };
}

/** The items of a view and scope; rejects on the failures the view does not absorb. */
export function loadMemoryItems(view: MemoryView, scope: MemoryScope): Promise<MemoryLoad> {
  if (view === 'risks') return loadRiskItems(scope);
  if (view === 'decisions') return loadDecisionItems(scope);
  return loadSessionItems(scope);
}

// ---------------------------------------------------------------------------
// The detail's messages

export interface MemoryMessage {
  role: string;
  text: string;
  ts: string;
}

function messageOf(raw: unknown): MemoryMessage {
  const m = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const body = m.text ?? m.content;
  return { role: text(m.role), text: typeof body === 'string' ? body : text(body), ts: text(m.ts ?? m.timestamp) };
}

/** The selected item's messages; a failed request gives none. */
export async function loadMemoryDetail(view: MemoryView, item: MemoryItem): Promise<MemoryMessage[]> {
  if (view === 'risks') return [{ role: '', text: item.markdown ?? '', ts: '' }];
  try {
    if (view === 'decisions') {
      const res = await apiGetRaw(vaultFileUrl(item.path ?? item.id));
      return [{ role: '', text: await res.text(), ts: '' }];
    }
    const rollup = item.rollup === undefined || item.rollup === null || item.rollup === '' ? undefined : String(item.rollup);
    return listOf<unknown>(await apiGet<unknown>(endpoints.session(item.id, rollup)), 'messages').map(messageOf);
  } catch {
    return [];
  }
}

// ---------------------------------------------------------------------------
// The list on screen

/** An item with what the list needs of it, worked out once per load. */
export interface Entry {
  item: MemoryItem;
  /** Order time: last activity, else start; 0 when unreadable. */
  order: number;
  /** Group and row time: start, else last activity; null when unreadable. */
  at: number | null;
  /** Lower-case summary, project, agent and severity, for the search. */
  hay: string;
}

function parseTime(v: unknown): number | null {
  const s = text(v);
  if (!s) return null;
  const t = Date.parse(s);
  return Number.isFinite(t) ? t : null;
}

export function prepareItems(items: readonly MemoryItem[]): Entry[] {
  return items.map((item) => ({
    item,
    order: parseTime(text(item.last_activity_at) || text(item.started_at)) ?? 0,
    at: parseTime(text(item.started_at) || text(item.last_activity_at)),
    hay: [item.summary, item.project, item.agent_id, item.severity].map((v) => text(v).toLowerCase()).join('\n'),
  }));
}

/** The project chips after "All projects": distinct non-empty projects, sorted. */
export function projectNames(entries: readonly Entry[]): string[] {
  const names = new Set<string>();
  for (const e of entries) if (text(e.item.project)) names.add(text(e.item.project));
  return [...names].sort((a, b) => a.localeCompare(b));
}

export interface ListFilter {
  project: string;
  search: string;
}

/** In the list's order: risks by severity, the others newest first. A copy; ties keep the service's order. */
export function orderEntries(entries: readonly Entry[], view: MemoryView): Entry[] {
  // Array sort is stable.
  if (view === 'risks') return [...entries].sort((a, b) => severityRank(a.item.severity) - severityRank(b.item.severity));
  return [...entries].sort((a, b) => b.order - a.order);
}

/** Those of the ordered entries that the project chip and the search keep, in their order. */
export function filterEntries(ordered: readonly Entry[], filter: ListFilter): Entry[] {
  const q = filter.search.trim().toLowerCase();
  if (!q && !filter.project) return ordered.slice();
  return ordered.filter((e) => (!filter.project || text(e.item.project) === filter.project) && (!q || e.hay.includes(q)));
}

/** Filtered by project and search, then ordered: risks by severity, the others newest first. */
export function shownEntries(entries: readonly Entry[], view: MemoryView, filter: ListFilter): Entry[] {
  return filterEntries(orderEntries(entries, view), filter);
}

export interface Group {
  key: string;
  label: string;
  /** The time of its first item (day groups); null for the others. */
  at: number | null;
  entries: Entry[];
}

const dayFormat = new Intl.DateTimeFormat(undefined, { month: 'long', day: 'numeric' });
const dayYearFormat = new Intl.DateTimeFormat(undefined, { month: 'long', day: 'numeric', year: 'numeric' });
const clockFormat = new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: '2-digit' });

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

function dayLabel(at: number, now: Date): string {
  const d = new Date(at);
  const key = dayKey(d);
  if (key === dayKey(now)) return 'Today';
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (key === dayKey(yesterday)) return 'Yesterday';
  return (d.getFullYear() === now.getFullYear() ? dayFormat : dayYearFormat).format(d);
}

const capitalised = (s: string) => (s ? s[0].toUpperCase() + s.slice(1) : 'Other');

/** Groups in the order of their first item: by severity for risks, else by local day ("Undated" for no time). */
export function groupEntries(list: readonly Entry[], view: MemoryView, now: Date): Group[] {
  const groups = new Map<string, Group>();
  for (const e of list) {
    let key: string;
    let make: () => Group;
    if (view === 'risks') {
      const sev = text(e.item.severity);
      key = sev.toLowerCase() || 'other';
      make = () => ({ key, label: capitalised(sev), at: null, entries: [] });
    } else if (e.at === null) {
      key = 'undated';
      make = () => ({ key, label: 'Undated', at: null, entries: [] });
    } else {
      const at = e.at;
      key = dayKey(new Date(at));
      make = () => ({ key, label: dayLabel(at, now), at, entries: [] });
    }
    let g = groups.get(key);
    if (!g) groups.set(key, (g = make()));
    g.entries.push(e);
  }
  return [...groups.values()];
}

/** The dated group nearest to the start of the chosen local day ("YYYY-MM-DD"); on a tie the earlier in the list. */
export function jumpTarget(groups: readonly Group[], date: string): Group | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return null;
  const start = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime();
  let best: Group | null = null;
  let bestGap = Infinity;
  for (const g of groups) {
    if (g.at === null) continue;
    const gap = Math.abs(g.at - start);
    if (gap < bestGap) {
      best = g;
      bestGap = gap;
    }
  }
  return best;
}

/** The selected entry: the chosen one while the list holds it, else the first. */
export function selectedEntry(list: readonly Entry[], chosen: string | null): Entry | null {
  return (chosen !== null && list.find((e) => e.item.id === chosen)) || list[0] || null;
}

// ---------------------------------------------------------------------------
// Texts of the rows and the detail

/** A row's time: the local hours and two-digit minutes, "—" when unreadable. */
export function clockText(at: number | null): string {
  return at === null ? '—' : clockFormat.format(at);
}

export function turnsText(count: unknown): string {
  const n = typeof count === 'number' ? count : Number(count);
  if (!(n > 0)) return '';
  return `${n} turn${n === 1 ? '' : 's'}`;
}

/** "just now", "5m ago", "3h ago", "2d ago"; "—" when missing or unreadable. */
export function relativeTime(value: unknown, now: number): string {
  const t = parseTime(value);
  if (t === null) return '—';
  const s = Math.max(0, (now - t) / 1000);
  if (s < 60) return 'just now';
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86400) return `${Math.floor(s / 3600)}h ago`;
  return `${Math.floor(s / 86400)}d ago`;
}

export const MAX_FILE_REFS = 12;
const FILE_REF = /[\p{L}\p{N}_./-]+\.(?:md|pdf|docx|doc|txt|csv|xlsx|xls|png|jpeg|jpg)(?![\p{L}\p{N}_])/giu;
const TASK_REF = /planner\/[\p{L}\p{N}_.-]+?\.md|nextsteps?/gu;

export interface References {
  files: string[];
  tasks: number;
}

/** File names (distinct, in order of first appearance, at most 12) and the number of distinct task references. */
export function findReferences(texts: readonly string[]): References {
  const files = new Set<string>();
  const tasks = new Set<string>();
  for (const t of texts) {
    for (const m of t.matchAll(FILE_REF)) {
      if (files.size >= MAX_FILE_REFS) break;
      files.add(m[0]);
    }
    for (const m of t.matchAll(TASK_REF)) tasks.add(m[0]);
  }
  return { files: [...files], tasks: tasks.size };
}

export function tasksChipText(n: number): string {
  return `✓ ${n} referenced task${n === 1 ? '' : 's'}`;
}
