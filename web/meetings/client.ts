// The meetings API: one function per request the Meetings surface makes, the
// records they carry, and the meetings list the library shows. Requests go
// through the foundation's API client; the six that change a meeting carry a
// fresh mutation id, so the service can tell a repeated request from a new
// one. Nothing here polls or keeps a timer.
//
// Answers are checked for shape only as far as the views rely on it: a list
// member that is not a list counts as empty, entries that are not records are
// dropped, and a record answer that is not an object becomes an empty one.

import { signal } from '@preact/signals';
import { ApiError, DEFAULT_PUT_CONTENT_TYPE, apiGet, apiPost, apiPut, newMutationId } from '../foundation/api';
import { selectedLlmId } from '../foundation/assistant-prefs';
import { endpoints } from '../foundation/endpoints';
import type { MeetingRecord } from '../foundation/loaders';
import { personScope, projectScope } from '../foundation/work-scope';

export type { MeetingRecord } from '../foundation/loaders';

/** Meeting template ids the views offer. */
export type MeetingTemplate = 'default' | '1-1' | 'sales' | 'standup';

export interface NewMeeting {
  title: string;
  template: string;
  /** Left out of the body when empty. */
  attendees?: string[];
  /** Left out of the body when empty. */
  project_id?: string;
  /** "desktop-dual" (microphone and system audio) or "desktop-inperson". */
  source: string;
}

/** One recognised transcript line. */
export interface TranscriptSegment {
  speaker: string;
  text: string;
  /** Milliseconds since the capture started; absent on lines read back from a stored transcript. */
  ts?: number;
}

export interface MeetingDetail {
  meeting: MeetingRecord;
  /** The stored transcript as markdown, one "**speaker:** text" line after another. */
  transcript: string;
  raw_notes: string;
  /** Vault path of the meeting note; may begin with "vault://" or a slash. */
  note_path: string;
}

export interface OutlineEntry {
  t: string;
  detail?: string;
  /** Quotation of the transcript line the entry refers to. */
  ref?: string;
}

export interface Takeaway {
  kind?: string;
  text: string;
}

export interface ActionItem {
  text: string;
  assignee?: string;
  due?: string;
}

/** The AI summary of a meeting; any list may be missing. */
export interface MeetingSummary {
  title?: string;
  overview?: string;
  outline?: OutlineEntry[];
  takeaways?: Takeaway[];
  action_items?: ActionItem[];
  keywords?: string[];
  decisions?: string[];
  risks?: string[];
  [field: string]: unknown;
}

export interface DiagramNode {
  id: string | number;
  label: string;
  group?: string;
}

export interface DiagramEdge {
  from: string | number;
  to: string | number;
  label?: string;
}

export interface MeetingDiagram {
  kind?: string;
  title?: string;
  nodes?: DiagramNode[];
  edges?: DiagramEdge[];
  [field: string]: unknown;
}

export interface StoredDiagram {
  kind: string;
  doc?: MeetingDiagram;
}

export interface StoredSummary {
  summary: MeetingSummary | null;
  diagrams: StoredDiagram[];
}

export interface MeetingsRollup {
  window?: number;
  top_topics: string[];
  decisions: string[];
  open_actions: string[];
  risks: string[];
  sentiment_note?: string;
  meetings_considered?: unknown;
}

export interface SummarizeOptions {
  llm_id?: string;
  template?: string;
  use_notes?: boolean;
}

export interface DiagramRequest {
  kind: string;
  llm_id?: string;
  focus?: string;
}

export interface AskRequest {
  prompt: string;
  llm_id?: string;
  project_id?: string;
  person?: string;
  meeting_id?: string;
}

export interface RollupOptions {
  window?: number;
  project?: string;
  person?: string;
}

/** An answer object: its `answer` (ask), `ok` (consolidate) or `id` (create) members are the callers'. */
export type AnswerRecord = Record<string, unknown>;

/** The meetings of the active organisation as last loaded. */
export const meetingList = signal<MeetingRecord[]>([]);
/** A load of the list is running. */
export const meetingsLoading = signal(false);

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const recordOf = (v: unknown): AnswerRecord => (isRecord(v) ? v : {});
const recordsOf = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter(isRecord) as T[]) : []);
const textsOf = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const textOf = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The model of an AI request: the caller's, else the selected one, else the service's default (""). */
const modelOf = (given: string | undefined): string => given || selectedLlmId.value || '';

export async function listMeetings(): Promise<MeetingRecord[]> {
  return recordsOf<MeetingRecord>(recordOf(await apiGet(endpoints.meetings)).meetings);
}

export async function createMeeting(meeting: NewMeeting): Promise<AnswerRecord> {
  const body: Record<string, unknown> = { title: meeting.title, template: meeting.template };
  if (meeting.attendees && meeting.attendees.length) body.attendees = meeting.attendees;
  if (meeting.project_id) body.project_id = meeting.project_id;
  body.source = meeting.source;
  return recordOf(await apiPost(endpoints.meetings, body, newMutationId()));
}

export async function getMeeting(id: string): Promise<MeetingDetail> {
  const answer = recordOf(await apiGet(endpoints.meeting(id)));
  return {
    meeting: recordOf(answer.meeting) as MeetingRecord,
    transcript: textOf(answer.transcript),
    raw_notes: textOf(answer.raw_notes),
    note_path: textOf(answer.note_path),
  };
}

/**
 * Posts segments to the meeting's transcript; an empty list sends nothing. A
 * caller that sends the same segments again (a retry) passes the id of the
 * first attempt, so the service keeps them once.
 */
export async function appendTranscript(id: string, segments: TranscriptSegment[], mutationId: string = newMutationId()): Promise<void> {
  if (!segments.length) return;
  await apiPost(endpoints.meetingTranscript(id), { segments }, mutationId);
}

export async function saveMeetingNotes(id: string, text: string): Promise<void> {
  await apiPut(endpoints.meetingNotes(id), text, DEFAULT_PUT_CONTENT_TYPE, newMutationId());
}

export async function stopMeeting(id: string, minutes: number): Promise<void> {
  const whole = Number.isFinite(minutes) ? Math.max(0, Math.round(minutes)) : 0;
  await apiPost(endpoints.meetingStop(id), { duration_min: whole }, newMutationId());
}

/** Has the service write the enhanced meeting note; `llmId` is sent as given ("" when none). */
export async function enhanceMeeting(id: string, template: string, llmId?: string): Promise<void> {
  await apiPost(endpoints.meetingEnhance(id), { template, llm_id: llmId ?? '' }, newMutationId());
}

/** Adds action items to the plan; only their texts are sent. */
export async function commitMeetingActions(id: string, items: string[]): Promise<void> {
  await apiPost(endpoints.meetingCommitActions(id), { items, target: '' }, newMutationId());
}

export async function summarizeMeeting(id: string, options: SummarizeOptions = {}): Promise<MeetingSummary> {
  const body = { llm_id: modelOf(options.llm_id), template: options.template ?? '', use_notes: options.use_notes !== false };
  return recordOf(await apiPost(endpoints.meetingSummarize(id), body)) as MeetingSummary;
}

export async function getMeetingSummary(id: string): Promise<StoredSummary> {
  const answer = recordOf(await apiGet(endpoints.meetingSummary(id)));
  return {
    summary: isRecord(answer.summary) ? (answer.summary as MeetingSummary) : null,
    diagrams: recordsOf<StoredDiagram>(answer.diagrams),
  };
}

export async function generateDiagram(id: string, request: DiagramRequest): Promise<MeetingDiagram> {
  const body = { kind: request.kind, llm_id: modelOf(request.llm_id), focus: request.focus ?? '' };
  return recordOf(await apiPost(endpoints.meetingDiagram(id), body)) as MeetingDiagram;
}

export async function consolidateMeeting(id: string): Promise<AnswerRecord> {
  return recordOf(await apiPost(endpoints.meetingConsolidate(id), {}));
}

/** Asks across meetings, or about one; every field is sent, an absent one as "". */
export async function askMeetings(request: AskRequest): Promise<AnswerRecord> {
  const body = {
    prompt: request.prompt,
    llm_id: modelOf(request.llm_id),
    project_id: request.project_id || projectScope.value || '',
    person: request.person || personScope.value || '',
    meeting_id: request.meeting_id || '',
  };
  return recordOf(await apiPost(endpoints.meetingsAsk, body));
}

/** The roll-up query: window, project and person, in this order, each only when not empty ("" or "?…"). */
export function rollupQuery(options: RollupOptions = {}): string {
  const query = new URLSearchParams();
  if (options.window !== undefined && options.window !== null && String(options.window) !== '') query.set('window', String(options.window));
  const project = options.project || projectScope.value;
  if (project) query.set('project', project);
  const person = options.person || personScope.value;
  if (person) query.set('person', person);
  const text = query.toString();
  return text ? '?' + text : '';
}

export async function loadMeetingsRollup(options: RollupOptions = {}): Promise<MeetingsRollup> {
  const answer = recordOf(await apiGet(endpoints.meetingsRollup(rollupQuery(options))));
  const rollup = recordOf(answer.rollup);
  const out: MeetingsRollup = {
    top_topics: textsOf(rollup.top_topics),
    decisions: textsOf(rollup.decisions),
    open_actions: textsOf(rollup.open_actions),
    risks: textsOf(rollup.risks),
  };
  const days = answer.window === undefined || answer.window === null ? NaN : Number(answer.window);
  if (Number.isFinite(days)) out.window = days;
  if (typeof rollup.sentiment_note === 'string') out.sentiment_note = rollup.sentiment_note;
  if (answer.meetings !== undefined) out.meetings_considered = answer.meetings;
  return out;
}

/**
 * Reloads `meetingList`; never throws. A service without meetings (404, 501)
 * empties the list; any other failure keeps the list shown and is logged.
 */
export async function refreshMeetings(): Promise<void> {
  meetingsLoading.value = true;
  try {
    meetingList.value = await listMeetings();
  } catch (err) {
    if (err instanceof ApiError && (err.status === 404 || err.status === 501)) meetingList.value = [];
    else console.warn('loadMeetings failed:', err);
  } finally {
    meetingsLoading.value = false;
  }
}
