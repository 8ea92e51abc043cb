// What the Search surface computes without a screen: the service's answer read
// defensively, the tab of each result, icons and labels, the snippet's marked
// runs, where a result's path leads, and the operator help.

import type { IconName } from '../foundation/icons';
import { isSafeVaultPath } from '../foundation/safe-paths';

export interface GraphConnection {
  label: string;
  kind: string;
  path: string;
  node_id: string;
}

export interface SearchResult {
  kind: string;
  title: string;
  snippet: string;
  path: string;
  ids: string;
  kind_label: string;
  node_id: string;
  line: number;
  char_start: number;
  char_end: number;
  connections: GraphConnection[];
  score: number;
  modified: string;
  size: number;
  subtype: string;
}

/** An answer as the surface keeps it: the results that are objects, and the time when it is a finite number. */
export interface SearchAnswer {
  results: SearchResult[];
  tookMs: number | null;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

function readConnection(raw: Record<string, unknown>): GraphConnection {
  return { label: str(raw.label), kind: str(raw.kind), path: str(raw.path), node_id: str(raw.node_id) };
}

export function readResult(raw: Record<string, unknown>): SearchResult {
  const connections = Array.isArray(raw.connections) ? raw.connections.filter(isObject).map(readConnection) : [];
  return {
    kind: str(raw.kind),
    title: str(raw.title),
    snippet: str(raw.snippet),
    path: str(raw.path),
    ids: str(raw.ids),
    kind_label: str(raw.kind_label),
    node_id: str(raw.node_id),
    line: num(raw.line),
    char_start: num(raw.char_start),
    char_end: num(raw.char_end),
    connections,
    score: num(raw.score),
    modified: str(raw.modified),
    size: num(raw.size),
    subtype: str(raw.subtype),
  };
}

/** The service's answer; anything that is not an object counts as no results. */
export function readAnswer(raw: unknown): SearchAnswer {
  const body = isObject(raw) ? raw : {};
  const results = Array.isArray(body.results) ? body.results.filter(isObject).map(readResult) : [];
  const took = body.took_ms;
  return { results, tookMs: typeof took === 'number' && Number.isFinite(took) ? took : null };
}

export type TabKey = 'notes' | 'meetings' | 'files' | 'lists' | 'plan' | 'decisions' | 'sessions' | 'entities' | 'registry';

export const TAB_ORDER: readonly TabKey[] = ['notes', 'meetings', 'files', 'lists', 'plan', 'decisions', 'sessions', 'entities', 'registry'];

export const TAB_LABELS: Record<TabKey, string> = {
  notes: 'Notes', meetings: 'Meetings', files: 'Files', lists: 'Lists', plan: 'Plan',
  decisions: 'Decisions', sessions: 'Sessions', entities: 'People & Orgs', registry: 'Registry',
};

const TAB_BY_IDS: Record<string, TabKey> = {
  Meetings: 'meetings', Notes: 'notes', Lists: 'lists', Plan: 'plan', Sessions: 'sessions', Reports: 'decisions',
};

export function tabOf(result: Pick<SearchResult, 'kind' | 'ids'>): TabKey {
  if (result.kind === 'graph_entity') return 'entities';
  if (result.kind === 'registry_item') return 'registry';
  return Object.prototype.hasOwnProperty.call(TAB_BY_IDS, result.ids) ? TAB_BY_IDS[result.ids] : 'files';
}

export interface Tab {
  key: TabKey | 'all';
  label: string;
  count: number;
}

/** "All" with the total, then each group present, in the fixed order. */
export function tabsOf(results: readonly SearchResult[]): Tab[] {
  const counts = new Map<TabKey, number>();
  for (const r of results) {
    const t = tabOf(r);
    counts.set(t, (counts.get(t) ?? 0) + 1);
  }
  const tabs: Tab[] = [{ key: 'all', label: 'All', count: results.length }];
  for (const key of TAB_ORDER) {
    const count = counts.get(key);
    if (count) tabs.push({ key, label: TAB_LABELS[key], count });
  }
  return tabs;
}

export function resultsIn(results: readonly SearchResult[], tab: TabKey | 'all'): SearchResult[] {
  return tab === 'all' ? [...results] : results.filter((r) => tabOf(r) === tab);
}

const KIND_ICONS: Record<string, IconName> = {
  note: 'file', meeting: 'calendar', event: 'calendar', list: 'list', file: 'folder', task: 'check', risk: 'check',
  decision: 'book', term: 'book', session: 'clipboard', person: 'link', org: 'link', organization: 'link',
  place: 'target', tag: 'target', registry: 'settings', llm: 'settings',
};

/** The icon of a kind label (case ignored). */
export function kindIcon(kindLabel: string): IconName {
  const k = kindLabel.toLowerCase();
  return Object.prototype.hasOwnProperty.call(KIND_ICONS, k) ? KIND_ICONS[k] : 'file';
}

const CONNECTION_LABELS: Record<string, string> = {
  person: 'Person', organization: 'Org', org: 'Org', place: 'Place', event: 'Event', tag: 'Tag', term: 'Term',
};

/** The label of a connection's kind (case ignored); another kind as it is, none as "". */
export function connectionKindLabel(kind: string | undefined): string {
  if (!kind) return '';
  const k = kind.toLowerCase();
  return Object.prototype.hasOwnProperty.call(CONNECTION_LABELS, k) ? CONNECTION_LABELS[k] : kind;
}

/** The entity the knowledge panel shows for a connection without a path. */
export function entityFromConnection(c: GraphConnection): SearchResult {
  return {
    kind: 'graph_entity', title: c.label, snippet: '', path: '', ids: 'Search', kind_label: connectionKindLabel(c.kind),
    node_id: c.node_id, connections: [], line: 0, char_start: 0, char_end: 0, score: 0, size: 0, modified: '', subtype: '',
  };
}

/** The words of a query; empty ones (leading or doubled blanks) are dropped. */
export function snippetTerms(query: string): string[] {
  return query.split(/\s+/).filter((t) => t !== '');
}

export interface SnippetRun {
  text: string;
  hit: boolean;
}

/**
 * A snippet cut into runs, the case-insensitive occurrences of any query term
 * marked. Longer terms are tried first, so a term that holds another is
 * marked whole.
 */
export function markSnippet(snippet: string, query: string): SnippetRun[] {
  if (!snippet) return [];
  const terms = [...new Set(snippetTerms(query).map((t) => t.toLowerCase()))].sort((a, b) => b.length - a.length);
  if (terms.length === 0) return [{ text: snippet, hit: false }];
  const re = new RegExp(terms.map((t) => t.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')).join('|'), 'giu');
  const runs: SnippetRun[] = [];
  let at = 0;
  for (const m of snippet.matchAll(re)) {
    const start = m.index!;
    if (start > at) runs.push({ text: snippet.slice(at, start), hit: false });
    runs.push({ text: m[0], hit: true });
    at = start + m[0].length;
  }
  if (at < snippet.length) runs.push({ text: snippet.slice(at), hit: false });
  return runs;
}

export type PathGroup = 'Meetings' | 'Lists' | 'Plan' | 'Sessions' | 'Reports' | 'Notes' | 'Files';

/** Where in a path `folder` starts a segment (the path's start or just after a "/"), or -1. */
function segmentStart(lower: string, folder: string): number {
  if (lower.startsWith(folder)) return 0;
  const at = lower.indexOf('/' + folder);
  return at === -1 ? -1 : at + 1;
}

/** The surface group of a vault path. */
export function groupForPath(path: string): PathGroup {
  const lower = path.toLowerCase();
  const last = lower.slice(lower.lastIndexOf('/') + 1);
  if (segmentStart(lower, 'meetings/') !== -1) return 'Meetings';
  if (segmentStart(lower, 'lists/') !== -1) return 'Lists';
  if (/(^|\/)risks?[-/]/.test(lower) || ['risk-registry.md', 'nextsteps.md', 'featurerequests.md'].some((e) => last.endsWith(e))) return 'Plan';
  if (segmentStart(lower, 'session-summary/') !== -1 || last === 'sessions.md') return 'Sessions';
  if (segmentStart(lower, 'decisions-learnings/') !== -1) return 'Reports';
  if (segmentStart(lower, 'notes/') !== -1 || last.endsWith('.md')) return 'Notes';
  return 'Files';
}

/** The segment that follows `folder` ("meetings/", "lists/") at a segment start, or "". */
function segmentAfter(path: string, folder: string): string {
  const at = segmentStart(path.toLowerCase(), folder);
  if (at === -1) return '';
  const rest = path.slice(at + folder.length);
  const slash = rest.indexOf('/');
  return slash === -1 ? rest : rest.slice(0, slash);
}

export interface ResultActions {
  navigate: (route: string) => void;
  openDocument: (path: string) => void;
  pushContext: (path: string, origin: 'search', label?: string) => void;
}

/** Takes a result's path where it belongs, by its group (or the path's own). */
export function routeResultPath(path: string, group: string | null | undefined, title: string, act: ResultActions): void {
  const g = group || groupForPath(path);
  const toNotes = () => path && act.navigate('/notes?path=' + encodeURIComponent(path));
  switch (g) {
    case 'Meetings': {
      const id = segmentAfter(path, 'meetings/');
      act.navigate(id ? '/meetings?id=' + encodeURIComponent(id) : '/meetings');
      return;
    }
    case 'Lists': {
      const id = segmentAfter(path, 'lists/').replace(/\.md$/i, '');
      act.navigate(id ? '/lists?id=' + encodeURIComponent(id) : '/lists');
      return;
    }
    case 'Plan':
      act.navigate('/plan');
      return;
    case 'Sessions':
      act.navigate('/sessions');
      return;
    case 'Notes':
      toNotes();
      return;
    case 'Reports':
      if (path && isSafeVaultPath(path)) act.openDocument(path);
      return;
    default:
      if (/\.md$/i.test(path)) toNotes();
      else if (path && isSafeVaultPath(path)) {
        act.pushContext(path, 'search', title);
        act.openDocument(path);
      }
  }
}

/** The title button's text: the title, else the path's last segment, else the kind label. */
export function resultTitle(r: Pick<SearchResult, 'title' | 'path' | 'kind_label'>): string {
  if (r.title) return r.title;
  const last = r.path.split('/').filter(Boolean).pop();
  return last || r.kind_label;
}

/** The crumb line: the path without its final extension, segments joined by " › "; the kind label without a path. */
export function resultCrumb(r: Pick<SearchResult, 'path' | 'kind_label'>): string {
  if (!r.path) return r.kind_label;
  const parts = r.path.split('/').filter(Boolean);
  if (parts.length === 0) return r.kind_label;
  const last = parts.length - 1;
  const dot = parts[last].lastIndexOf('.');
  if (dot > 0) parts[last] = parts[last].slice(0, dot);
  return parts.join(' › ');
}

/** The statistics line once an answer or a search is there. */
export function statsText(count: number, tookMs: number | null): string {
  const about = `About ${count.toLocaleString()} result${count === 1 ? '' : 's'}`;
  return tookMs === null ? about : `${about} (${(tookMs / 1000).toFixed(2)}s)`;
}

/** What identifies a route search: the query and both scopes. */
export function searchKey(query: string, project: string, person: string): string {
  return `${query}\u0000${project}\u0000${person}`;
}

export const EXAMPLE_QUERIES = ['next steps', 'key decisions', 'risk registry', 'meeting notes'] as const;

export interface SearchOperator {
  name: string;
  examples: readonly string[];
  description: string;
}

export interface OperatorGroup {
  title: string;
  operators: readonly SearchOperator[];
}

/** The help card's operators: the service's query language, shown and passed on unchanged. */
export const searchOperators: readonly OperatorGroup[] = [
  {
    title: 'Phrases & logic',
    operators: [
      { name: 'Exact phrase', examples: ['"climate policy"'], description: 'Matches the exact phrase, in order (skips synonym/stemming). Up to 3 quoted phrases combine with AND.' },
      { name: 'OR / pipe', examples: ['coffee OR tea', 'coffee | tea'], description: 'Match either side. OR must be UPPERCASE; lowercase "or" is a normal word.' },
      { name: 'Wildcard', examples: ['"the * of the year"'], description: 'A bare * inside a quoted phrase stands for any single word.' },
    ],
  },
  {
    title: 'Filtering',
    operators: [
      { name: 'Exclude', examples: ['-car', '-filetype:pdf', '-intitle:draft'], description: 'Remove results containing that term / operator value. The minus must touch the token (-word, not - word).' },
      { name: 'Number range', examples: ['laptop 500..1000', '500..', '..1000'], description: 'Any value in that inclusive range; one side is optional.' },
      { name: 'Filetype', examples: ['filetype:pdf', 'ext:pdf'], description: 'Restrict to a format. Supported: pdf, doc, docx, xls, xlsx, ppt, pptx, txt, csv.' },
    ],
  },
  {
    title: 'Field scopes',
    operators: [
      { name: 'Title', examples: ['intitle:report', 'allintitle:quarterly report'], description: 'intitle: requires the term in the title; allintitle: requires all following terms in the title.' },
      { name: 'URL / path', examples: ['inurl:meetings', 'allinurl:…'], description: 'Same, matched against the file path.' },
      { name: 'Body', examples: ['intext:revenue', 'allintext:…'], description: 'Require the terms in the body content.' },
    ],
  },
  {
    title: 'Dates',
    operators: [
      { name: 'Date', examples: ['before:2026-01-01', 'after:2025-06-01'], description: 'Bound results by date; combine both for a window (YYYY-MM-DD).' },
    ],
  },
];

export const COMBINED_EXAMPLE = 'filetype:pdf intitle:report after:2025-01-01 "quarterly earnings"';
