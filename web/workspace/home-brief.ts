// What Home composes from the service's lists: next steps read through every
// field name the service may use, the counts, the greeting by the clock and
// the headline as runs of text.
import type { MeetingRecord, NextSteps, RiskRecord, SessionRecord } from '../foundation/loaders';
import { MISSING_FIGURE } from '../foundation/service-reach';
import { plural, type TextRun } from './text-runs';

type Rec = Record<string, unknown>;

const isRecord = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);

/** The value of the first field that is neither missing, null nor the empty text; "" when none is. */
export function firstPresent(record: unknown, fields: readonly string[]): unknown {
  if (!isRecord(record)) return '';
  for (const f of fields) {
    const v = record[f];
    if (v !== undefined && v !== null && v !== '') return v;
  }
  return '';
}

/** `firstPresent` as text; a list is joined with ", ". */
export function presentText(record: unknown, fields: readonly string[]): string {
  const v = firstPresent(record, fields);
  if (Array.isArray(v)) return v.map((x) => (x && typeof x === 'object' ? '' : String(x ?? ''))).filter(Boolean).join(', ');
  if (typeof v === 'object') return '';
  return typeof v === 'string' ? v : String(v);
}

/** True for true, a non-zero number or a non-empty text. */
export const trueLike = (v: unknown) => !!v;

/** The first of the fields that is present (null counts as absent), read as true-like. */
export function firstFlag(record: unknown, fields: readonly string[]): boolean {
  if (!isRecord(record)) return false;
  for (const f of fields) {
    const v = record[f];
    if (v !== undefined && v !== null) return trueLike(v);
  }
  return false;
}

export interface HomeStep {
  text: string;
  due: string;
  done: boolean;
}

export function homeStep(raw: unknown): HomeStep {
  return {
    text: presentText(raw, ['text', 'title', 'label', 'task', 'name']),
    due: presentText(raw, ['due', 'when', 'date']),
    done: firstFlag(raw, ['done', 'checked', 'completed']),
  };
}

/** Steps of a next-steps answer: `groups` (else `sections`) in order, then top-level `items`; steps without text dropped. */
export function flattenNextSteps(answer: NextSteps | unknown): HomeStep[] {
  if (!isRecord(answer)) return [];
  const raw: unknown[] = [];
  const groups = firstPresent(answer, ['groups', 'sections']);
  if (Array.isArray(groups)) {
    for (const g of groups) {
      const list = firstPresent(g, ['items', 'steps', 'tasks']);
      if (Array.isArray(list)) raw.push(...list);
    }
  }
  if (Array.isArray(answer.items)) raw.push(...answer.items);
  return raw.map(homeStep).filter((s) => s.text !== '');
}

export const isDueToday = (s: HomeStep) => s.due.toLowerCase().includes('today');

export const riskSeverityText = (r: unknown) => presentText(r, ['severity', 'sev', 'level']);
export const isCriticalRisk = (r: unknown) => riskSeverityText(r).toLowerCase().includes('crit');

export interface HomeLists {
  /** null until its answer arrives. */
  steps: HomeStep[] | null;
  risks: RiskRecord[] | null;
  meetings: MeetingRecord[] | null;
  sessions: SessionRecord[] | null;
  /** The lists whose load failed because the service was out of reach (shown as such, not as empty). */
  unreachable?: Partial<Record<HomeList, boolean>>;
}

export type HomeList = 'steps' | 'risks' | 'meetings' | 'sessions';

export interface HomeCounts {
  open: HomeStep[];
  dueToday: HomeStep[];
  critical: number;
  meetings: number;
  sessions: number;
  risks: number;
  /** Lists that could not be loaded: their figures are not known. */
  missing: Record<HomeList, boolean>;
}

export function homeCounts(lists: HomeLists): HomeCounts {
  const open = (lists.steps ?? []).filter((s) => !s.done);
  const out = lists.unreachable ?? {};
  return {
    open,
    dueToday: open.filter(isDueToday),
    critical: (lists.risks ?? []).filter(isCriticalRisk).length,
    meetings: (lists.meetings ?? []).length,
    sessions: (lists.sessions ?? []).length,
    risks: (lists.risks ?? []).length,
    missing: { steps: !!out.steps, risks: !!out.risks, meetings: !!out.meetings, sessions: !!out.sessions },
  };
}

/** A count as shown: the number, or the stand-in when its list could not be loaded. */
export const figure = (n: number, missing: boolean) => (missing ? MISSING_FIGURE : String(n));

/** "Good morning" before 12, "Good afternoon" before 18, else "Good evening". */
export function greetingFor(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 18) return 'Good afternoon';
  return 'Good evening';
}

/** The display name up to its first blank, or "there" without a name. */
export function firstName(name: string | null | undefined): string {
  const trimmed = String(name ?? '').trim();
  if (!trimmed) return 'there';
  return trimmed.split(/\s+/)[0];
}

export const LOADING_HEADLINE = 'Pulling today together…';

/** The headline once the next steps are in. */
export function headlineRuns(now: Date, userName: string, c: HomeCounts): TextRun[] {
  const due = c.dueToday.length;
  const n = due > 0 ? due : c.open.length;
  // An unknown count reads as the plural: "— open next steps".
  const phrase = due > 0 ? 'due today' : `open next step${c.missing.steps ? 's' : plural(c.open.length)}`;
  const runs: TextRun[] = [
    { text: `${greetingFor(now.getHours())}, ${firstName(userName)}. You have ` },
    { text: figure(n, c.missing.steps), tone: 'acc' },
    { text: ` ${phrase}` },
  ];
  if (c.critical > 0) {
    runs.push({ text: ', ' }, { text: `${c.critical} risk${plural(c.critical)} critical`, tone: 'danger' });
  }
  runs.push(
    { text: ', and your vault holds ' },
    { text: figure(c.sessions, c.missing.sessions), tone: 'acc' },
    { text: ` recorded session${c.missing.sessions ? 's' : plural(c.sessions)} to draw on.` },
  );
  return runs;
}

export interface HomeChip {
  label: string;
  dot: 'acc' | 'danger' | 'warn';
  route: string;
}

export function homeChips(c: HomeCounts): HomeChip[] {
  const open = c.open.length;
  const chips: HomeChip[] = [
    { label: `${figure(open, c.missing.steps)} open step${c.missing.steps ? 's' : plural(open)}`, dot: 'acc', route: '/plan' },
  ];
  if (c.critical > 0) chips.push({ label: `${c.critical} critical risk${plural(c.critical)}`, dot: 'danger', route: '/plan' });
  chips.push({
    label: `${figure(c.meetings, c.missing.meetings)} meeting${c.missing.meetings ? 's' : plural(c.meetings)}`,
    dot: 'warn',
    route: '/meetings',
  });
  return chips;
}

export interface MeetingRow {
  time: string;
  title: string;
  who: string;
}

export function meetingRow(m: unknown): MeetingRow {
  return {
    time: presentText(m, ['time', 'when', 'start']) || '—',
    title: presentText(m, ['title', 'name', 'label']) || 'Meeting',
    who: presentText(m, ['who', 'attendees', 'with']),
  };
}

export interface RiskRow {
  title: string;
  severity: string;
  critical: boolean;
}

export function riskRow(r: unknown): RiskRow {
  return {
    title: presentText(r, ['title', 'text', 'name', 'label']) || 'Risk',
    severity: riskSeverityText(r),
    critical: isCriticalRisk(r),
  };
}

/** Today's date with a short weekday, a short month and the day number, in the user's locale. */
export function shortDate(now: Date, locale?: string): string {
  return now.toLocaleDateString(locale, { weekday: 'short', month: 'short', day: 'numeric' });
}
