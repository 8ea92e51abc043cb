// The shared data loaders: the lists several surfaces show. None of them
// fails: any failure (no network, an error status, an answer that is not JSON)
// gives the empty value, so a surface shows an empty list rather than an error.
// Records are passed on as the service sends them; the types list the
// alternative field names readers accept.
//
// A surface that must not pass an unreachable service off as an empty list
// wraps the throwing form (`fetchRisks`, ...) in `reached`, which tells that
// case apart.

import { apiGet } from './api';
import { endpoints } from './endpoints';
import { isUnreachableError } from './service-reach';

export interface Project {
  id?: string;
  name?: string;
  title?: string;
  slug?: string;
  count?: number | null;
  next_steps?: number | null;
  files?: number | null;
  [field: string]: unknown;
}

/** One step of the next-steps list; text, due mark and state each have several names. */
export interface NextStep {
  text?: string;
  title?: string;
  label?: string;
  task?: string;
  name?: string;
  due?: string;
  when?: string;
  date?: string;
  done?: boolean;
  checked?: boolean;
  completed?: boolean;
  [field: string]: unknown;
}

export interface NextStepGroup {
  title?: string;
  name?: string;
  label?: string;
  items?: NextStep[];
  steps?: NextStep[];
  tasks?: NextStep[];
  [field: string]: unknown;
}

export interface NextSteps {
  groups?: NextStepGroup[];
  sections?: NextStepGroup[];
  items?: NextStep[];
  count?: number;
  [field: string]: unknown;
}

export interface RiskRecord {
  id?: string;
  title?: string;
  severity?: string;
  sev?: string;
  level?: string;
  likelihood?: string;
  impact?: string;
  status?: string;
  category?: string;
  owner?: string;
  project?: string;
  /** Vault path of the risk's file, possibly written "vault:…". */
  source?: string;
  description?: string;
  mitigation?: string;
  contingency?: string;
  trigger?: string;
  [field: string]: unknown;
}

export interface SessionRecord {
  id?: string;
  started_at?: string;
  last_activity_at?: string;
  message_count?: number;
  summary?: string;
  project?: string;
  user?: string;
  agent_id?: string;
  /** Present on a roll-up session; sent back when its messages are fetched. */
  rollup?: unknown;
  [field: string]: unknown;
}

export interface MeetingRecord {
  id?: string;
  title?: string;
  date?: string;
  duration_min?: number;
  attendees?: string[];
  template?: string;
  status?: string;
  enhanced?: boolean;
  consolidated?: boolean;
  project_id?: string;
  note_path?: string;
  [field: string]: unknown;
}

export interface LlmEntry {
  id?: string;
  name?: string;
  provider?: string;
  note?: string;
  context?: string;
  default?: boolean;
  [field: string]: unknown;
}

type Answer = Record<string, unknown> | null;

/** A load's value (the empty one after a failure) and whether it failed because the service was out of reach. */
export interface Reached<T> {
  value: T;
  unreachable: boolean;
}

/** Settles a throwing load: its value, or `empty` with the reason of the failure. */
export async function reached<T>(load: Promise<T>, empty: T): Promise<Reached<T>> {
  try {
    return { value: await load, unreachable: false };
  } catch (err) {
    return { value: empty, unreachable: isUnreachableError(err) };
  }
}

/** The answer's list member, or an empty list when it is absent or not a list; request failures throw. */
async function fetchList<T>(path: string, member: string): Promise<T[]> {
  const answer = await apiGet<Answer>(path);
  const list = answer && typeof answer === 'object' ? answer[member] : undefined;
  return Array.isArray(list) ? (list as T[]) : [];
}

const orEmpty = <T>(load: Promise<T[]>): Promise<T[]> => load.catch(() => []);

/** Text of a step: the first present of text, title, label, task, name. */
export function stepText(step: NextStep): string {
  const v = step.text ?? step.title ?? step.label ?? step.task ?? step.name;
  return v === undefined || v === null ? '' : String(v);
}

/** Due mark of a step: the first present of due, when, date. */
export function stepDue(step: NextStep): string {
  const v = step.due ?? step.when ?? step.date;
  return v === undefined || v === null ? '' : String(v);
}

/** State of a step: the first present of done, checked, completed. */
export function stepDone(step: NextStep): boolean {
  return !!(step.done ?? step.checked ?? step.completed);
}

/** Groups of a next-steps answer (`groups` or `sections`). */
export function stepGroups(ns: NextSteps): NextStepGroup[] {
  const g = ns.groups ?? ns.sections;
  return Array.isArray(g) ? g : [];
}

/** Steps of a group (`items`, `steps` or `tasks`). */
export function groupSteps(group: NextStepGroup): NextStep[] {
  const s = group.items ?? group.steps ?? group.tasks;
  return Array.isArray(s) ? s : [];
}

/** Severity of a risk: the first present of severity, sev, level. */
export function riskSeverity(risk: RiskRecord): string {
  const v = risk.severity ?? risk.sev ?? risk.level;
  return v === undefined || v === null ? '' : String(v);
}

/** Vault path of a risk's file, without a "vault:" prefix (or "vault://"). */
export function riskSourcePath(risk: RiskRecord): string {
  const s = typeof risk.source === 'string' ? risk.source : '';
  return s.replace(/^vault:(\/\/)?/i, '');
}

export function fetchProjects(): Promise<Project[]> {
  return fetchList<Project>(endpoints.projects, 'projects');
}

export function loadProjects(): Promise<Project[]> {
  return orEmpty(fetchProjects());
}

/** The next-steps answer (the empty one when it is not an object); request failures throw. */
export async function fetchNextSteps(): Promise<NextSteps> {
  const answer = await apiGet<NextSteps | null>(endpoints.nextSteps);
  if (answer && typeof answer === 'object' && !Array.isArray(answer)) return answer;
  return { groups: [], count: 0 };
}

export async function loadNextSteps(): Promise<NextSteps> {
  try {
    return await fetchNextSteps();
  } catch {
    return { groups: [], count: 0 };
  }
}

export function fetchRisks(): Promise<RiskRecord[]> {
  return fetchList<RiskRecord>(endpoints.risks, 'risks');
}

export function loadRisks(): Promise<RiskRecord[]> {
  return orEmpty(fetchRisks());
}

export function fetchSessions(scope = 'user', project?: string): Promise<SessionRecord[]> {
  return fetchList<SessionRecord>(endpoints.sessionsScoped(scope, project), 'sessions');
}

/** Work sessions of a scope ("user" by default), optionally of one project. */
export function loadSessions(scope = 'user', project?: string): Promise<SessionRecord[]> {
  return orEmpty(fetchSessions(scope, project));
}

export function fetchMeetings(): Promise<MeetingRecord[]> {
  return fetchList<MeetingRecord>(endpoints.meetings, 'meetings');
}

export function loadMeetings(): Promise<MeetingRecord[]> {
  return orEmpty(fetchMeetings());
}

export function fetchLlms(): Promise<LlmEntry[]> {
  return fetchList<LlmEntry>(endpoints.llmRegistry, 'llms');
}

export function loadLlms(): Promise<LlmEntry[]> {
  return orEmpty(fetchLlms());
}
