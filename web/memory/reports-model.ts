// The Reports surface's figures, charts and report texts, computed from the
// service's answers without touching the page: session buckets per window,
// the two charts' geometry, the note, task and risk counts, and the prompt,
// slug and vault path of an AI report.

import { groupSteps, riskSeverity, stepDone, stepGroups, type NextSteps, type RiskRecord, type SessionRecord } from '../foundation/loaders';
import type { VaultNode } from '../foundation/vault-index';

export const DAY_MS = 86_400_000;

export type WindowId = 'week' | 'month' | 'year';

export interface ReportWindow {
  id: WindowId;
  label: string;
  buckets: number;
  days: number;
  phrase: string;
}

export const WINDOWS: readonly ReportWindow[] = [
  { id: 'week', label: 'Week', buckets: 7, days: 1, phrase: 'this week' },
  { id: 'month', label: 'Month', buckets: 4, days: 7, phrase: 'this month' },
  { id: 'year', label: 'Year', buckets: 12, days: 30, phrase: 'this year' },
];

export function windowOf(id: WindowId): ReportWindow {
  return WINDOWS.find((w) => w.id === id) ?? WINDOWS[0];
}

export interface Bucket {
  label: string;
  count: number;
}

const WEEKDAYS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** The end of today: the next local midnight, in epoch milliseconds. */
export function nextMidnight(now: Date): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
}

function labelOf(win: ReportWindow, start: number): string {
  const d = new Date(start);
  if (win.id === 'week') return WEEKDAYS[d.getDay()];
  if (win.id === 'month') return `${d.getMonth() + 1}/${d.getDate()}`;
  return MONTHS[d.getMonth()];
}

function present(v: unknown): boolean {
  return v !== undefined && v !== null && v !== '';
}

/** The time a session counts at: its start, else its last activity; NaN when neither reads. */
export function sessionTime(s: SessionRecord): number {
  const v = present(s.started_at) ? s.started_at : s.last_activity_at;
  return typeof v === 'string' ? Date.parse(v) : NaN;
}

/**
 * The window's buckets, oldest first, ending at the next local midnight. They
 * run back in whole days of 86,400,000 ms, so across a daylight-saving change
 * the older boundaries sit an hour off local midnight.
 */
export function bucketsOf(sessions: readonly SessionRecord[], win: ReportWindow, now: Date): Bucket[] {
  const end = nextMidnight(now);
  const span = win.days * DAY_MS;
  const first = end - win.buckets * span;
  const counts = new Array<number>(win.buckets).fill(0);
  for (const s of sessions) {
    const t = sessionTime(s);
    if (!(t >= first && t < end)) continue;
    counts[Math.floor((t - first) / span)]++;
  }
  return counts.map((count, i) => ({ label: labelOf(win, first + i * span), count }));
}

export const total = (buckets: readonly Bucket[]): number => buckets.reduce((sum, b) => sum + b.count, 0);

const round1 = (v: number): number => Math.round(v * 10) / 10;
const largestOf = (buckets: readonly Bucket[]): number => Math.max(1, ...buckets.map((b) => b.count));

export const CHART_WIDTH = 480;
export const CHART_MARGIN = 22;
export const BAR_HEIGHT = 150;
export const LINE_HEIGHT = 140;
const BAR_SPAN = 106;
const BAR_BASE = CHART_MARGIN + BAR_SPAN;
const LINE_BASE = 118;
const LINE_SPAN = 96;

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  top: boolean;
  count: number;
  /** Where the count sits, 4 above the bar (shown for counts above zero). */
  countY: number;
  /** The slot's centre, under which its label sits at y 144. */
  labelX: number;
  label: string;
}

export function barChart(buckets: readonly Bucket[]): Bar[] {
  const n = buckets.length;
  if (n === 0) return [];
  const slot = (CHART_WIDTH - 2 * CHART_MARGIN) / n;
  const largest = largestOf(buckets);
  const peak = Math.max(...buckets.map((b) => b.count));
  return buckets.map((b, i) => {
    const height = Math.max(2, (b.count / largest) * BAR_SPAN);
    const y = BAR_BASE - height;
    return {
      x: round1(CHART_MARGIN + i * slot + 0.18 * slot),
      y: round1(y),
      width: round1(0.64 * slot),
      height: round1(height),
      top: peak > 0 && b.count === peak,
      count: b.count,
      countY: round1(y - 4),
      labelX: round1(CHART_MARGIN + (i + 0.5) * slot),
      label: b.label,
    };
  });
}

export const BAR_LABEL_Y = 144;
export const LINE_LABEL_Y = 134;

export interface LineChart {
  points: { x: number; y: number; label: string }[];
  /** The path through the points. */
  line: string;
  /** The line closed down to the base, for the area under it. */
  area: string;
}

export function lineChart(buckets: readonly Bucket[]): LineChart {
  const n = buckets.length;
  const largest = largestOf(buckets);
  const step = n > 1 ? (CHART_WIDTH - 2 * CHART_MARGIN) / (n - 1) : 0;
  const points = buckets.map((b, i) => ({
    x: round1(CHART_MARGIN + i * step),
    y: round1(LINE_BASE - (b.count / largest) * LINE_SPAN),
    label: b.label,
  }));
  if (points.length === 0) return { points, line: '', area: '' };
  const line = points.map((p, i) => `${i ? 'L' : 'M'}${p.x} ${p.y}`).join(' ');
  const area = `${line} L${points[points.length - 1].x} ${LINE_BASE} L${points[0].x} ${LINE_BASE} Z`;
  return { points, line, area };
}

/** Entries that are not folders, or every entry when there are none (a failed listing is passed as null). */
export function noteCount(nodes: readonly VaultNode[] | null): number {
  if (!nodes) return 0;
  const files = nodes.filter((n) => !n.is_dir).length;
  return files || nodes.length;
}

export interface TaskCounts {
  done: number;
  open: number;
}

/** Steps of the groups, done or open, whichever names the answer uses. */
export function taskCounts(ns: NextSteps): TaskCounts {
  let done = 0;
  let open = 0;
  for (const group of stepGroups(ns)) {
    for (const step of groupSteps(group)) {
      if (stepDone(step)) done++;
      else open++;
    }
  }
  return { done, open };
}

/** The done share as a whole percentage; null when there are no tasks. */
export function completion(t: TaskCounts): number | null {
  const all = t.done + t.open;
  return all > 0 ? Math.round((t.done / all) * 100) : null;
}

export const SEVERITIES = ['critical', 'high', 'medium', 'low'] as const;
export type Severity = (typeof SEVERITIES)[number];
export type SeverityCounts = Record<Severity, number>;

export function severityCounts(risks: readonly RiskRecord[]): SeverityCounts {
  const counts: SeverityCounts = { critical: 0, high: 0, medium: 0, low: 0 };
  for (const r of risks) {
    const sev = riskSeverity(r).toLowerCase();
    if (sev in counts) counts[sev as Severity]++;
  }
  return counts;
}

export const SEVERITY_COLOUR: Record<Severity, string> = {
  critical: 'var(--danger)',
  high: 'var(--warn)',
  medium: 'var(--warn)',
  low: 'var(--ok)',
};

export interface SeverityRow {
  severity: Severity;
  count: number;
  /** The bar's length, a whole percentage of the largest count. */
  pct: number;
}

/** The severity card's rows; null when the counts are unknown or all zero (the card is hidden). */
export function severityRows(counts: SeverityCounts | null): { total: number; rows: SeverityRow[] } | null {
  if (!counts) return null;
  const sum = SEVERITIES.reduce((s, k) => s + counts[k], 0);
  if (sum === 0) return null;
  const largest = Math.max(1, ...SEVERITIES.map((k) => counts[k]));
  return { total: sum, rows: SEVERITIES.map((severity) => ({ severity, count: counts[severity], pct: Math.round((counts[severity] / largest) * 100) })) };
}

export interface ScopeProject {
  id?: string;
  name?: string;
}

/** "the whole vault", or the project's name (else its id) in quotation marks. */
export function scopePhrase(project: ScopeProject | null): string {
  if (!project) return 'the whole vault';
  return `the project "${project.name || project.id || ''}"`;
}

/** Today's date in UTC, as the report is dated. */
export function reportDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export type Template = 'daily' | 'weekly' | 'custom';

export const TEMPLATES: readonly { id: Template; label: string }[] = [
  { id: 'daily', label: 'Daily standup' },
  { id: 'weekly', label: 'Weekly rollup' },
  { id: 'custom', label: 'Custom' },
];

export const GROUNDING =
  "Ground the report ONLY in the organization's vault: its notes, work sessions, tasks, risks and project files. " +
  'Write clean markdown with a top-level title, section headings and bullet points. ' +
  'Keep it concise and specific, and cite concrete items (notes, tasks, risks, files) by name.';

export function reportPrompt(template: Template, scope: string, date: string, custom = ''): string {
  let lead: string;
  if (template === 'daily') {
    lead =
      `Write a DAILY STANDUP report for ${scope}, dated ${date}. ` +
      'Cover what was accomplished in the last 24 hours, the work in progress, blockers and next steps. ';
  } else if (template === 'weekly') {
    lead =
      `Write a WEEKLY ROLLUP report for ${scope}, for the week ending ${date}. ` +
      "Cover the key accomplishments, notable trends or metrics, open risks and next week's priorities. ";
  } else {
    const asked = custom.trim() || `Write a status report about ${scope}.`;
    lead = `${asked}\n\nScope: ${scope}. Date: ${date}. `;
  }
  return lead + GROUNDING;
}

const SLUG_MAX = 48;

/** Lower case, runs of other characters as "-", no "-" at either end, at most 48 characters; "report" when empty. */
export function slugOf(text: string): string {
  const s = text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-/, '').replace(/-$/, '').slice(0, SLUG_MAX);
  return s || 'report';
}

export function reportPath(template: Template, date: string, custom = ''): string {
  const name = template === 'daily' ? 'daily-standup' : template === 'weekly' ? 'weekly-rollup' : slugOf(custom || 'report');
  return `reports/${name}-${date}.md`;
}

/** The text of one report event: its non-empty `delta`, else "" (also for an event that does not parse). */
export function deltaOf(event: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(event);
  } catch {
    return '';
  }
  const d = parsed && typeof parsed === 'object' ? (parsed as { delta?: unknown }).delta : undefined;
  return typeof d === 'string' ? d : '';
}
