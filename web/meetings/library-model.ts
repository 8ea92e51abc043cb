// What the meetings library shows, as plain functions: date labels, default
// titles, initials, labels of templates and projects, and the visible list
// (search, filter, a stable newest-first sort) with its project groups.
//
// A keystroke in the search field runs `visibleMeetings` over the whole list,
// so the lower-case search text of each meeting is built once per list and
// local day (the "Today" and "Yesterday" labels change at midnight), and the
// date formatters are made once per locale.

import type { Project } from '../foundation/loaders';
import { projectKey } from '../foundation/work-scope';
import type { MeetingRecord } from './client';

export interface TemplateRow {
  id: string;
  label: string;
  hint: string;
}

export const meetingTemplates: readonly TemplateRow[] = [
  { id: 'default', label: 'General', hint: 'A general meeting' },
  { id: '1-1', label: '1-on-1', hint: 'Personal updates, blockers, growth' },
  { id: 'sales', label: 'Sales', hint: 'Needs, objections, budget, next steps' },
  { id: 'standup', label: 'Standup', hint: 'Done / next / blockers per person' },
];

export type FilterKey = 'all' | 'enhanced' | 'not-enhanced' | 'project' | 'actions';

export const libraryFilters: ReadonlyArray<{ key: FilterKey; label: string }> = [
  { key: 'all', label: 'All' },
  { key: 'enhanced', label: 'Enhanced' },
  { key: 'not-enhanced', label: 'Not enhanced' },
  { key: 'project', label: 'This project' },
  { key: 'actions', label: 'Has actions' },
];

export const askSuggestions: readonly string[] = [
  'What decisions were made this week?',
  'List all open action items',
  'What are the recurring risks?',
];

interface Formats {
  time: Intl.DateTimeFormat;
  day: Intl.DateTimeFormat;
}

const formats = new Map<string, Formats>();

/** The formatters of a locale ("" for the page's own), made once. */
function formatsOf(locale: string): Formats {
  let f = formats.get(locale);
  if (!f) {
    const loc = locale || undefined;
    f = {
      time: new Intl.DateTimeFormat(loc, { hour: 'numeric', minute: '2-digit' }),
      day: new Intl.DateTimeFormat(loc, { month: 'short', day: 'numeric' }),
    };
    formats.set(locale, f);
  }
  return f;
}

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

/** The instant of a date text; NaN when missing or unparseable. */
function timeOf(date: unknown): number {
  return typeof date === 'string' && date ? Date.parse(date) : NaN;
}

export function meetingDateLabel(date: unknown, now: Date = new Date(), locale = ''): string {
  const t = timeOf(date);
  if (!Number.isFinite(t)) return '';
  const at = new Date(t);
  const f = formatsOf(locale);
  const time = f.time.format(at);
  const key = dayKey(at);
  if (key === dayKey(now)) return `Today · ${time}`;
  if (key === dayKey(new Date(now.getTime() - 24 * 3600 * 1000))) return `Yesterday · ${time}`;
  return `${f.day.format(at)} · ${time}`;
}

export function defaultMeetingTitle(now: Date = new Date(), locale = ''): string {
  const f = formatsOf(locale);
  return `Meeting · ${f.day.format(now)} ${f.time.format(now)}`;
}

export function attendeeInitials(name: unknown): string {
  const pieces = String(name ?? '').trim().split(/[\s._-]+/).filter(Boolean);
  if (!pieces.length) return '?';
  if (pieces.length === 1) return [...pieces[0]].slice(0, 2).join('').toUpperCase();
  return ([...pieces[0]][0] + [...pieces[pieces.length - 1]][0]).toUpperCase();
}

export function templateLabel(id: unknown): string {
  const text = typeof id === 'string' ? id : '';
  return meetingTemplates.find((t) => t.id === text)?.label ?? text;
}

export function projectLabel(id: string, projects: readonly Project[]): string {
  if (!id) return 'No project';
  const p = projects.find((x) => projectKey(x) === id);
  if (!p) return id;
  if (typeof p.name === 'string' && p.name) return p.name;
  return p.id !== undefined && p.id !== null && p.id !== '' ? String(p.id) : id;
}

const projectOf = (m: MeetingRecord) => (typeof m.project_id === 'string' ? m.project_id : '');
const attendeesOf = (m: MeetingRecord): string[] => (Array.isArray(m.attendees) ? m.attendees.filter((a): a is string => typeof a === 'string') : []);

export function attendeeList(m: MeetingRecord): string[] {
  return attendeesOf(m);
}

export function passesFilter(m: MeetingRecord, filter: FilterKey, focus: string): boolean {
  switch (filter) {
    case 'enhanced':
    case 'actions':
      return m.enhanced === true;
    case 'not-enhanced':
      return m.enhanced !== true;
    case 'project':
      return focus ? projectOf(m) === focus : projectOf(m) !== '';
    default:
      return true;
  }
}

/** One meeting's text for the search: title, attendees, date label and raw date, in lower case. */
export function searchTextOf(m: MeetingRecord, now: Date, locale = ''): string {
  const date = typeof m.date === 'string' ? m.date : '';
  const title = typeof m.title === 'string' ? m.title : '';
  return [title, attendeesOf(m).join(' '), meetingDateLabel(date, now, locale), date].join(' ').toLowerCase();
}

interface Prepared {
  day: string;
  locale: string;
  texts: string[];
  times: number[];
}

const prepared = new WeakMap<readonly MeetingRecord[], Prepared>();

/** Search texts and sort times of a list, made once per list, local day and locale. */
function prepare(list: readonly MeetingRecord[], now: Date, locale: string): Prepared {
  const day = dayKey(now);
  const kept = prepared.get(list);
  if (kept && kept.day === day && kept.locale === locale) return kept;
  const made: Prepared = {
    day,
    locale,
    texts: list.map((m) => searchTextOf(m, now, locale)),
    times: list.map((m) => {
      const t = timeOf(m.date);
      return Number.isFinite(t) ? t : 0;
    }),
  };
  prepared.set(list, made);
  return made;
}

export interface VisibleQuery {
  search: string;
  filter: FilterKey;
  /** The focused project's id; empty for all work. */
  focus: string;
  now?: Date;
  locale?: string;
}

/** The meetings that pass search and filter, newest first; equal dates keep the list's order. */
export function visibleMeetings(list: readonly MeetingRecord[], q: VisibleQuery): MeetingRecord[] {
  const { texts, times } = prepare(list, q.now ?? new Date(), q.locale ?? '');
  const needle = q.search.trim().toLowerCase();
  const picked: number[] = [];
  for (let i = 0; i < list.length; i++) {
    // Typed text is only looked for as it stands, never read as a pattern.
    if (needle && !texts[i].includes(needle)) continue;
    if (!passesFilter(list[i], q.filter, q.focus)) continue;
    picked.push(i);
  }
  picked.sort((a, b) => times[b] - times[a] || a - b);
  return picked.map((i) => list[i]);
}

export interface MeetingGroup {
  /** The project id; empty for the meetings without one. */
  id: string;
  label: string;
  meetings: MeetingRecord[];
}

/** The visible meetings by project, in locale order of their labels, the no-project group last. */
export function groupMeetings(sorted: readonly MeetingRecord[], projects: readonly Project[]): MeetingGroup[] {
  const byId = new Map<string, MeetingRecord[]>();
  for (const m of sorted) {
    const id = projectOf(m);
    let rows = byId.get(id);
    if (!rows) byId.set(id, (rows = []));
    rows.push(m);
  }
  const groups = [...byId].map(([id, meetings]) => ({ id, label: projectLabel(id, projects), meetings }));
  return groups.sort((a, b) => (a.id === '' ? 1 : 0) - (b.id === '' ? 1 : 0) || a.label.localeCompare(b.label));
}

export type StatusLook = { cls: string; label: string; icon: 'dot' | 'check' | null };

export function meetingStatus(m: MeetingRecord): StatusLook {
  if (m.status === 'live') return { cls: 'ml-status ml-status--live', label: ' Live', icon: 'dot' };
  if (m.consolidated === true) return { cls: 'ml-status ml-status--ok', label: ' Consolidated', icon: 'check' };
  if (m.enhanced === true) return { cls: 'ml-status ml-status--info', label: ' Enhanced', icon: 'check' };
  return { cls: 'ml-status', label: 'Transcript', icon: null };
}

export const plural = (n: number, word: string) => `${word}${n === 1 ? '' : 's'}`;
