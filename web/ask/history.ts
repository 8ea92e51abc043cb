// Ask's conversation history as this device shows it: the service's list of
// conversations, with the titles the user gave and the entries the user
// removed kept in local storage (nothing of that is sent to the service), the
// search over the shown titles, each row's line and the relative times.

import { readStoredJson, writeStoredJson } from '../foundation/stored-json';
import { asText } from './ask-stream';
import { newTurnId, type AskTurn } from './turns';

export const HIST_KEY = 'lyrvan.desk.ask.hist';
export const UNTITLED = 'Untitled chat';

export interface ChatHistoryEntry {
  chat_id: string;
  title: string;
  llm_label: string;
  llm_id: string;
  turn_count: number;
  updated_at: string;
}

export interface HistoryOverrides {
  renames: Record<string, string>;
  hidden: string[];
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** The stored overrides; anything unreadable counts as no renames and nothing hidden. */
export function readOverrides(): HistoryOverrides {
  const v = readStoredJson(HIST_KEY);
  const renames: Record<string, string> = {};
  const hidden: string[] = [];
  if (isObject(v)) {
    if (isObject(v.renames)) for (const [id, title] of Object.entries(v.renames)) if (typeof title === 'string') renames[id] = title;
    if (Array.isArray(v.hidden)) for (const id of v.hidden) if (typeof id === 'string' && !hidden.includes(id)) hidden.push(id);
  }
  return { renames, hidden };
}

// Each change is laid over what is stored now (another window may have added
// to it), so the overrides only ever grow.
export function renameEntry(chatId: string, title: string): HistoryOverrides {
  const o = readOverrides();
  o.renames[chatId] = title;
  writeStoredJson(HIST_KEY, o);
  return o;
}

export function hideEntry(chatId: string): HistoryOverrides {
  const o = readOverrides();
  if (!o.hidden.includes(chatId)) o.hidden.push(chatId);
  writeStoredJson(HIST_KEY, o);
  return o;
}

/** The service's entries as the drawer reads them: those with a text id, every field as its type. */
export function takeEntries(answer: unknown): ChatHistoryEntry[] {
  const list = isObject(answer) && Array.isArray(answer.sessions) ? answer.sessions : [];
  const out: ChatHistoryEntry[] = [];
  for (const raw of list) {
    if (!isObject(raw) || typeof raw.chat_id !== 'string' || raw.chat_id === '') continue;
    const count = typeof raw.turn_count === 'number' && Number.isFinite(raw.turn_count) ? raw.turn_count : 0;
    out.push({
      chat_id: raw.chat_id,
      title: asText(raw.title),
      llm_label: asText(raw.llm_label),
      llm_id: asText(raw.llm_id),
      turn_count: count,
      updated_at: asText(raw.updated_at),
    });
  }
  return out;
}

export function shownTitle(entry: ChatHistoryEntry, o: HistoryOverrides): string {
  const rename = o.renames[entry.chat_id];
  if (typeof rename === 'string' && rename !== '' && Object.prototype.hasOwnProperty.call(o.renames, entry.chat_id)) return rename;
  return entry.title || UNTITLED;
}

export interface HistoryRow {
  entry: ChatHistoryEntry;
  title: string;
}

/** The rows shown: hidden entries dropped, titles as shown, those containing the search text. */
export function visibleRows(entries: readonly ChatHistoryEntry[], o: HistoryOverrides, search: string): HistoryRow[] {
  const hidden = new Set(o.hidden);
  const needle = search.trim().toLowerCase();
  const rows: HistoryRow[] = [];
  for (const entry of entries) {
    if (hidden.has(entry.chat_id)) continue;
    const title = shownTitle(entry, o);
    if (needle && !title.toLowerCase().includes(needle)) continue;
    rows.push({ entry, title });
  }
  return rows;
}

/** "just now", "5m ago", "3h ago", "2d ago", or the locale's date from a week on; empty when unreadable. */
export function relativeTime(when: string, now: number = Date.now()): string {
  if (!when) return '';
  const at = Date.parse(when);
  if (Number.isNaN(at)) return '';
  const s = Math.max(0, (now - at) / 1000);
  if (s < 60) return 'just now';
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86_400) return `${Math.floor(s / 3600)}h ago`;
  if (s < 604_800) return `${Math.floor(s / 86_400)}d ago`;
  return new Date(at).toLocaleDateString();
}

/** The row's line: the model, the number of turns and when, joined with " · ". */
export function rowLine(entry: ChatHistoryEntry, now: number = Date.now()): string {
  let line = '';
  if (entry.llm_label) line += entry.llm_label + ' · ';
  if (entry.turn_count) line += `${entry.turn_count} ${entry.turn_count === 1 ? 'turn' : 'turns'} · `;
  line += relativeTime(entry.updated_at, now);
  return line.endsWith(' · ') ? line.slice(0, -3) : line;
}

export interface ReopenedConversation {
  turns: AskTurn[];
  llmId: string;
}

/** A conversation's messages as turns: users' and the assistant's with text content, in order. */
export function conversationTurns(answer: unknown): ReopenedConversation {
  const turns: AskTurn[] = [];
  const o = isObject(answer) ? answer : {};
  for (const m of Array.isArray(o.messages) ? o.messages : []) {
    if (!isObject(m) || (m.role !== 'user' && m.role !== 'assistant') || typeof m.content !== 'string') continue;
    const turn: AskTurn = { id: newTurnId(), role: m.role, text: m.content };
    const label = asText(m.llm_label);
    if (label) turn.llmLabel = label;
    turns.push(turn);
  }
  return { turns, llmId: asText(o.llm_id) };
}
