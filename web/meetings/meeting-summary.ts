// A meeting's summary and header as the meeting view reads them: the summary
// in a shape the view can rely on (service answers may miss lists or hold
// odd entries), the meeting note's vault path, and the date line.

import type { MeetingRecord } from './client';
import { meetingTemplates } from './library-model';

export interface OutlineItem {
  t: string;
  detail: string;
  ref: string;
}

export interface TakeawayItem {
  kind: string;
  text: string;
}

export interface ActionEntry {
  text: string;
  assignee: string;
  due: string;
}

/** A `MeetingSummary` with every field present: texts as texts, lists as lists. */
export interface SummaryView {
  title: string;
  overview: string;
  outline: OutlineItem[];
  takeaways: TakeawayItem[];
  action_items: ActionEntry[];
  keywords: string[];
  decisions: string[];
  risks: string[];
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const records = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter(isRecord) : []);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/** A summary answer in the view's shape; null when it is not a record. Missing or non-list lists count as empty; entries that are not records are dropped. */
export function readSummary(raw: unknown): SummaryView | null {
  if (!isRecord(raw)) return null;
  return {
    title: text(raw.title),
    overview: text(raw.overview),
    outline: records(raw.outline).map((e) => ({ t: text(e.t), detail: text(e.detail), ref: text(e.ref) })),
    takeaways: records(raw.takeaways).map((e) => ({ kind: text(e.kind), text: text(e.text) })),
    action_items: records(raw.action_items).map((e) => ({ text: text(e.text), assignee: text(e.assignee), due: text(e.due) })),
    keywords: texts(raw.keywords),
    decisions: texts(raw.decisions),
    risks: texts(raw.risks),
  };
}

/** Template chips of the Summary tab: the library's templates. */
export const summaryTemplates: ReadonlyArray<{ id: string; label: string }> = meetingTemplates.map(({ id, label }) => ({ id, label }));

/** Colour tone of a takeaway chip by its kind. */
export function takeawayTone(kind: string): string {
  return kind === 'decision' ? 'info' : kind === 'highlight' ? 'warn' : 'accent';
}

/** A note path as the service writes it, without "vault://" and leading slashes. */
export function notePathOf(detailPath: unknown, meetingPath: unknown): string {
  const raw = text(detailPath) || text(meetingPath);
  return raw.replace(/^vault:\/\//, '').replace(/^\/+/, '');
}

/** The local date and time of a date text, as «Tue, Mar 4 · 3:04 PM» in a US locale; empty when it does not parse. */
export function meetingDateTime(date: unknown): string {
  if (typeof date !== 'string' && typeof date !== 'number') return '';
  if (date === '') return '';
  const d = new Date(date);
  if (Number.isNaN(d.getTime())) return '';
  const day = d.toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric' });
  const time = d.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  // Some engines put a narrow no-break space before "PM"; the file and the header use a plain one.
  return `${day} · ${time}`.replace(/[\u202f\u00a0]/g, ' ');
}

/** Minutes of a meeting when it has a duration other than 0, else null. */
export function durationOf(meeting: Pick<MeetingRecord, 'duration_min'> | null | undefined): number | null {
  const v: unknown = meeting?.duration_min;
  if ((typeof v !== 'number' && typeof v !== 'string') || v === '') return null;
  const n = Number(v);
  return Number.isFinite(n) && n !== 0 ? n : null;
}
